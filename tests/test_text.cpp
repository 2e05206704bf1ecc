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
            const QString text = QString(QChar(c)) + u"x"_s + QChar(c);
            QVERIFY2(trim_text(text) == u"x"_s, qPrintable(u"U+%1"_s.arg(int(c), 4, 16, QChar(u'0'))));
        }
        const QList<char16_t> kept = {0x180E, 0x200B, 0xFEFF, 0x00AD};
        for (char16_t c : kept) {
            const QString text = QString(QChar(c)) + u"x"_s;
            QVERIFY2(trim_text(text) == text, qPrintable(u"U+%1"_s.arg(int(c), 4, 16, QChar(u'0'))));
        }
        QCOMPARE(trim_text(u" \u2003 "_s), QString());
        QCOMPARE(trim_text(u" a b "_s), u"a b"_s);
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
