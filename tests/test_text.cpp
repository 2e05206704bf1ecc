/*
 * Checks the text helpers: trim_text() strips a fixed set of spaces at the ends, while
 * shown_text() and shown_line() make control and direction characters visible as escapes. The two
 * shown functions run over the same rows and differ only in the line feed, which shown_text()
 * keeps. A last test sends all of U+0000..U+00FF through shown_line() to check its ranges as a
 * whole.
 */
#include "deploy/system/text.h"

#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;

class TestText : public QObject {
    Q_OBJECT

  private slots:
    void trim_set()
    {
        // Every character of the set is removed at the ends; characters that
        // QString::trimmed() also knows but that are not in the set stay.
        const QList<char16_t> removed = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,
                                         0x1E,   0x1F,   0x20,   0x85,   0xA0,   0x1680, 0x2000,
                                         0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
        for (char16_t c : removed) {
            // The character stands at both ends, so trimming one side only would fail. The message
            // names the culprit in four digits, 0x85 as U+0085.
            const QString text = QString(QChar(c)) + u"x"_s + QChar(c);
            QVERIFY2(trim_text(text) == u"x"_s, qPrintable(u"U+%1"_s.arg(int(c), 4, 16, QChar(u'0'))));
        }
        const QList<char16_t> kept = {0x180E, 0x200B, 0xFEFF, 0x00AD};
        for (char16_t c : kept) {
            const QString text = QString(QChar(c)) + u"x"_s;
            QVERIFY2(trim_text(text) == text, qPrintable(u"U+%1"_s.arg(int(c), 4, 16, QChar(u'0'))));
        }
        // A text of nothing but spaces becomes empty; spaces between words stay.
        QCOMPARE(trim_text(u" \u2003 "_s), QString());
        QCOMPARE(trim_text(u" a b "_s), u"a b"_s);
    }

    void shown_escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("as_text");
        QTest::addColumn<QString>("as_line");

        // What a plain deployment shows is shown as it was, backslashes and
        // all, the very same text.
        QTest::newRow("plain path") << u"/home/me/Apps/My Tool\\x/tool"_s << u"/home/me/Apps/My Tool\\x/tool"_s
                                    << u"/home/me/Apps/My Tool\\x/tool"_s;
        QTest::newRow("letters beyond ASCII")
            << u"café Ωμέγα 日本 ‐ …"_s << u"café Ωμέγα 日本 ‐ …"_s << u"café Ωμέγα 日本 ‐ …"_s;
        QTest::newRow("terminal title") << u"a\x1b]0;owned\ab"_s << u"a\\x1b]0;owned\\x07b"_s
                                        << u"a\\x1b]0;owned\\x07b"_s;
        QTest::newRow("colour and erase")
            << u"\x1b[31mred\x1b[2J"_s << u"\\x1b[31mred\\x1b[2J"_s << u"\\x1b[31mred\\x1b[2J"_s;
        // The _s literal carries its length, so the NUL does not cut the text short.
        QTest::newRow("NUL, tab, CR, DEL")
            << u"a\0b\tc\rd\x7f"_s << u"a\\x00b\\x09c\\x0dd\\x7f"_s << u"a\\x00b\\x09c\\x0dd\\x7f"_s;
        QTest::newRow("C1: CSI, NEL, APC")
            << u"\u009b31m\u0085\u009f"_s << u"\\x9b31m\\x85\\x9f"_s << u"\\x9b31m\\x85\\x9f"_s;
        QTest::newRow("bidi override and isolate")
            << u"txt.\u202Eexe\u2066\u2069\u200F\u061C"_s << u"txt.\\u202eexe\\u2066\\u2069\\u200f\\u061c"_s
            << u"txt.\\u202eexe\\u2066\\u2069\\u200f\\u061c"_s;
        QTest::newRow("line separators") << u"a\u2028b\u2029c"_s << u"a\\u2028b\\u2029c"_s << u"a\\u2028b\\u2029c"_s;
        // A message keeps its lines; a line cannot make a second one.
        QTest::newRow("line feed") << u"Refused: a\nUse --overwrite."_s << u"Refused: a\nUse --overwrite."_s
                                   << u"Refused: a\\x0aUse --overwrite."_s;
        // These lie right beside escaped characters and catch a range drawn too wide: U+00A0
        // follows U+009F, U+202F follows U+202E, and U+2065 and U+206A enclose U+2066..U+2069.
        QTest::newRow("neighbours stay") << u"\u00a0\u200d\u2030\u202f\u2065\u206a"_s
                                         << u"\u00a0\u200d\u2030\u202f\u2065\u206a"_s
                                         << u"\u00a0\u200d\u2030\u202f\u2065\u206a"_s;
    }

    void shown_escapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, as_text);
        QFETCH(QString, as_line);
        QCOMPARE(shown_text(text), as_text);
        QCOMPARE(shown_line(text), as_line);
        // The escapes are themselves made of plain characters, so nothing in a shown line would
        // need escaping again.
        for (const QChar c : shown_line(text))
            QVERIFY(!is_shown_escaped(c.unicode()));
    }

    void every_control_escaped()
    {
        // Nothing below U+0020, nor U+007F..U+009F, leaves shown_line raw.
        QString all;
        for (char16_t c = 0; c < 0x100; ++c)
            all += QChar(c);
        const QString line = shown_line(all);
        for (const QChar c : line)
            QVERIFY2(c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F),
                     qPrintable(u"U+%1"_s.arg(uint(c.unicode()), 4, 16, QChar(u'0'))));
        // 0x20 + 0x21 = 65 controls each grow from one character to four, as in \x1b, so 256
        // becomes 256 + 195 = 451. A backslash that was doubled, or a letter escaped needlessly,
        // would break the sum.
        QCOMPARE(line.size(), 0x100 + 3 * (0x20 + 0x21));
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
