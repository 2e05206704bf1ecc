#include "deploy/deploy_error.h"
#include "deploy/system/permissions.h"
#include "test_support.h"

#include <QFile>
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
        const QString file = home_.filePath(u"tool"_s);
        QVERIFY(testing::write_file(file, "#!/bin/sh\n", mode));
        // Through a link, the file it points to is changed.
        const QString link = home_.filePath(u"link"_s);
        QVERIFY(QFile::link(file, link));
        QCOMPARE(launchwright::ensure_executable(Path(link)), changed);
        QCOMPARE(testing::mode_of(file), result);
    }

    void ensure_executable_missing_file()
    {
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
