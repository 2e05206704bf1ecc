#include "deploy/deploy_error.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/naming.h"
#include "deploy/system/permissions.h"
#include "deploy/system/text.h"
#include "test_support.h"

#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::TempHome;

class TestNaming : public QObject {
    Q_OBJECT

  private slots:
    void slugify_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::newRow("blanks and punctuation") << "  My Cool App!  "
                                                << "My-Cool-App";
        QTest::newRow("one blank") << "My Tool"
                                   << "My-Tool";
        QTest::newRow("two blanks are one run") << "a  b"
                                                << "a-b";
        QTest::newRow("dots stripped at the ends") << "..hidden.."
                                                   << "hidden";
        QTest::newRow("allowed characters kept") << "tool_1.2"
                                                 << "tool_1.2";
        QTest::newRow("ampersand run") << "Tools & Utils"
                                       << "Tools-Utils";
        QTest::newRow("nothing left") << "***"
                                      << "Application";
        QTest::newRow("empty") << ""
                               << "Application";
        QTest::newRow("non-ASCII letters are separate runs") << u"Ünïcode"_s << "n-code";
        QTest::newRow("run of non-ASCII letters") << u"Määdchen"_s << "M-dchen";
        QTest::newRow("dashes never merged") << "a - b"
                                             << "a---b";
        QTest::newRow("Unicode space trimmed first") << u"\u3000Tool\u00A0"_s << "Tool";
        QTest::newRow("slash and tilde") << "../~x/y"
                                         << "x-y";
    }
    void slugify()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QCOMPARE(launchwright::slugify(name), slug);
    }

    void desktop_escape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("backslash doubled") << "A\\B"
                                           << "A\\\\B";
        QTest::newRow("line feed becomes a space") << "one\ntwo"
                                                   << "one two";
        QTest::newRow("ends trimmed") << " \t name \r\n"
                                      << "name";
        QTest::newRow("inner tab, CR and semicolon kept") << "a\tb\rc;d"
                                                          << "a\tb\rc;d";
        QTest::newRow("trailing line feed trimmed") << "text\n"
                                                    << "text";
    }
    void desktop_escape()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(launchwright::desktop_escape(text), escaped);
    }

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

    void ensure_executable_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("result");
        QTest::newRow("644 becomes 755") << 0644 << true << 0755;
        QTest::newRow("744 left alone") << 0744 << false << 0744;
        QTest::newRow("700 left alone") << 0700 << false << 0700;
        QTest::newRow("set-uid kept") << 04644 << true << 04755;
        QTest::newRow("sticky and set-gid kept") << 03600 << true << 03711;
    }
    void ensure_executable()
    {
        QFETCH(int, mode);
        QFETCH(bool, changed);
        QFETCH(int, result);
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        const QString file = home.filePath(u"tool"_s);
        QVERIFY(testing::write_file(file, "#!/bin/sh\n", mode));
        // Through a link, the file it points to is changed.
        const QString link = home.filePath(u"link"_s);
        QVERIFY(QFile::link(file, link));
        QCOMPARE(launchwright::ensure_executable(Path(link)), changed);
        QCOMPARE(testing::mode_of(file), result);
    }

    void ensure_executable_missing_file()
    {
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        const QString missing = home.filePath(u"missing"_s);
        try {
            launchwright::ensure_executable(Path(missing));
            QFAIL("a missing file was made executable");
        } catch (const DeployError &error) {
            QVERIFY2(error.message().contains(missing), qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestNaming)
#include "test_naming.moc"
