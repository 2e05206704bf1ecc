// The verification launch: the program is started detached, in a session of
// its own, and the caller learns the process id of the program itself, not
// of the child that started it.

#include "deploy/system/detached_launch.h"
#include "test_support.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace launchwright;
using namespace Qt::StringLiterals;

class DetachedLaunchTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void reports_the_program_pid()
    {
        // The shell's own process id, and the session it leads, read from
        // the system's view of it.
        const QString program = home_.filePath(u"tool"_s);
        const QString report = home_.filePath(u"report"_s);
        QVERIFY(testing::write_file(program,
                                    "#!/bin/sh\nset -- $(sed 's/.*) //' /proc/$$/stat)\n"
                                    "echo \"$$ $4\" > report.part && mv report.part report\n",
                                    0755));
        pid_t started = 0;
        const auto failure = start_detached(Path(program), Path(home_.path()), &started);
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QVERIFY(started > 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(report), 20000);
        QCOMPARE(QString::fromUtf8(testing::read_file(report)).trimmed(), u"%1 %1"_s.arg(started));
    }

    void a_failed_start_reports_no_pid()
    {
        pid_t started = 0;
        const auto failure = start_detached(Path(home_.filePath(u"missing"_s)), Path(home_.path()), &started);
        QVERIFY(failure);
        QVERIFY2(failure->contains(QString::fromLocal8Bit(std::strerror(ENOENT))), qPrintable(*failure));
        QCOMPARE(started, pid_t(0));
    }

  private:
    testing::HomeFixture home_;
};

QTEST_GUILESS_MAIN(DetachedLaunchTest)
#include "test_detached_launch.moc"
