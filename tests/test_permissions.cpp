/*
 * Checks how files are made executable, directly and beneath a folder, by writing files with known
 * modes in a temporary home and reading the modes back. Success is judged by the return value and
 * the new mode, refusal by a DeployError and by the untouched mode of the link's target. The free
 * functions are called with their namespace, because test methods of the same name would hide them
 * inside the class.
 */
#include "deploy/system/deploy_error.h"
#include "deploy/system/permissions.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;

class TestPermissions : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void ensure_executable_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("result");
        // The owner lacks execute permission, so it is added for owner, group and others: 0644 |
        // 0111 is 0755.
        QTest::newRow("644 becomes 755") << 0644 << true << 0755;
        // The owner can already run the file, and that is enough: group and others gain nothing,
        // and the call reports no change.
        QTest::newRow("744 left alone") << 0744 << false << 0744;
        QTest::newRow("700 left alone") << 0700 << false << 0700;
        QTest::newRow("set-uid kept") << 04644 << true << 04755;
        // The bits above 0777 must survive the change: 03600 | 0111 is 03711.
        QTest::newRow("sticky and set-gid kept") << 03600 << true << 03711;
    }
    void ensure_executable()
    {
        QFETCH(int, mode);
        QFETCH(bool, changed);
        QFETCH(int, result);
        const QString file = home_.filePath(u"tool"_s);
        QVERIFY(testing::write_file(file, "#!/bin/sh\n", mode));
        QCOMPARE(launchwright::ensure_executable(Path(file)), changed);
        QCOMPARE(testing::mode_of(file), result);
    }

    // A link is never followed: whatever it leads to keeps its mode.
    void a_link_is_refused()
    {
        const QString file = home_.filePath(u"tool"_s);
        QVERIFY(testing::write_file(file, "#!/bin/sh\n", 0644));
        const QString link = home_.filePath(u"link"_s);
        QVERIFY(QFile::link(file, link));
        try {
            launchwright::ensure_executable(Path(link));
            QFAIL("a link was followed");
        } catch (const DeployError &error) {
            QVERIFY2(error.message().contains(link), qPrintable(error.message()));
        }
        // Read from the target itself, since a call that followed the link and then threw would
        // still pass the check on the message.
        QCOMPARE(testing::mode_of(file), 0644);
    }

    // Inside a folder, links are followed while they stay in it; one that
    // leads out is refused and its target keeps its mode. "@" stands for
    // the home, which holds the folder "app" and the file "outside".
    void ensure_executable_beneath_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a file") << QStringList{u"f:app/bin/tool"_s} << u"bin/tool"_s << false;
        QTest::newRow("a link inside the folder")
            << QStringList{u"f:app/lib/tool"_s, u"l:../lib/tool>app/bin/tool"_s} << u"bin/tool"_s << false;
        // "bin" is a link to its sibling "lib", so bin/tool is really app/lib/tool, still within
        // the folder.
        QTest::newRow("a folder link inside the folder")
            << QStringList{u"f:app/lib/tool"_s, u"l:lib>app/bin"_s} << u"bin/tool"_s << false;
        // The link sits in app/bin, so "../.." climbs past app to the home, where "outside" lies.
        QTest::newRow("a relative link that climbs out")
            << QStringList{u"l:../../outside>app/bin/tool"_s} << u"bin/tool"_s << true;
        QTest::newRow("an absolute link out") << QStringList{u"l:@/outside>app/bin/tool"_s} << u"bin/tool"_s << true;
        // The last component is an ordinary file here; it is the folder on the way to it that
        // leaves app.
        QTest::newRow("a folder link out") << QStringList{u"l:@>app/bin"_s} << u"bin/outside"_s << true;
    }
    void ensure_executable_beneath()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, relative);
        QFETCH(bool, refused);
        const QString outside = home_.filePath(u"outside"_s);
        QVERIFY(testing::write_file(outside, "#!/bin/sh\n", 0644));
        for (QString &entry : entries)
            entry.replace(u'@', home_.path());
        QVERIFY(testing::make_entries(home_.path(), entries));
        const QString folder = home_.filePath(u"app"_s);
        // Worked out before the call, so the mode is later read from the file at the end of the
        // links.
        const QString target = QFileInfo(folder + u'/' + relative).canonicalFilePath();
        try {
            QVERIFY(launchwright::ensure_executable_beneath(Path(folder), relative, Path(folder + u'/' + relative)));
            // Reaching this line means nothing was thrown, which is wrong for a row that expects a
            // refusal. The catch below checks the opposite case.
            QVERIFY(!refused);
            QCOMPARE(testing::mode_of(target), 0755);
        } catch (const DeployError &error) {
            QVERIFY2(refused, qPrintable(error.message()));
        }
        // Checked in every row, whether the call succeeded or threw.
        QCOMPARE(testing::mode_of(outside), 0644);
    }

    void ensure_executable_missing_file()
    {
        // Nothing creates this file, and the error must say which path was missing.
        const QString missing = home_.filePath(u"missing"_s);
        try {
            launchwright::ensure_executable(Path(missing));
            QFAIL("a missing file was made executable");
        } catch (const DeployError &error) {
            QVERIFY2(error.message().contains(missing), qPrintable(error.message()));
        }
    }

  private:
    testing::HomeFixture home_;
};

QTEST_GUILESS_MAIN(TestPermissions)
#include "test_permissions.moc"
