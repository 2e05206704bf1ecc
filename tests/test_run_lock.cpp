#include "deploy/deploy_error.h"
#include "deploy/system/run_lock.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <optional>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::ScopedEnv;
using launchwright::testing::TempHome;

namespace {

// The text a call ends with, or an empty one when it passed.
template <typename Call> QString failure_of(Call call)
{
    try {
        call();
    } catch (const DeployError &error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestRunLock : public QObject {
    Q_OBJECT

  private slots:
    void where_the_lock_file_lies_data()
    {
        // "@" stands for the temporary home, "~" for the runtime folder the
        // home came with, "-" for an unset variable.
        QTest::addColumn<QByteArray>("runtime");
        QTest::addColumn<QString>("lock_file");

        QTest::newRow("runtime folder") << QByteArray("~") << u"~/launchwright/My-Tool.lock"_s;
        QTest::newRow("no runtime folder: the launcher folder")
            << QByteArray("-") << u"@/.local/share/applications/.My-Tool.lock"_s;
        QTest::newRow("empty") << QByteArray("") << u"@/.local/share/applications/.My-Tool.lock"_s;
        QTest::newRow("relative is ignored") << QByteArray("run") << u"@/.local/share/applications/.My-Tool.lock"_s;
        QTest::newRow("a folder that does not exist")
            << QByteArray("@/gone") << u"@/.local/share/applications/.My-Tool.lock"_s;
    }

    // The lock file lies where the run may write and the user does not look:
    // never in the deployment folder. Without a runtime folder the launcher
    // folder is made for it, as the run would make it anyway.
    void where_the_lock_file_lies()
    {
        QFETCH(QByteArray, runtime);
        QFETCH(QString, lock_file);

        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        const auto expand = [&](QString text) {
            return text.replace(u'~', home.runtime_path()).replace(u'@', home.path());
        };
        ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(expand(QString::fromUtf8(runtime))), runtime == "-");
        testing::ScopedCurrentDir cwd(home.path());
        const Path launcher_dir(home.filePath(u".local/share/applications"_s));

        QCOMPARE(run_lock_path(u"My-Tool"_s, launcher_dir).text(), expand(lock_file));
        {
            const RunLock lock = lock_run(u"My-Tool"_s, launcher_dir);
            QVERIFY(lock.held());
            QVERIFY(QFileInfo(expand(lock_file)).isFile());
            QCOMPARE(failure_of([&] { lock_run(u"My-Tool"_s, launcher_dir); }), run_lock_text(u"My-Tool"_s));
            QCOMPARE(failure_of([&] { check_run_unlocked(u"My-Tool"_s, launcher_dir); }), run_lock_text(u"My-Tool"_s));
            // Another application is another lock.
            QVERIFY(lock_run(u"Other"_s, launcher_dir).held());
        }
        // Let go with its holder; the file stays for the next run.
        QCOMPARE(failure_of([&] { check_run_unlocked(u"My-Tool"_s, launcher_dir); }), QString());
        QVERIFY(lock_run(u"My-Tool"_s, launcher_dir).held());
        QVERIFY(QFileInfo(expand(lock_file)).isFile());
    }

    // Looking creates nothing: no lock file, no folder for one.
    void check_creates_nothing()
    {
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        ScopedEnv env("XDG_RUNTIME_DIR", {}, true);
        const Path launcher_dir(home.filePath(u".local/share/applications"_s));
        QCOMPARE(failure_of([&] { check_run_unlocked(u"My-Tool"_s, launcher_dir); }), QString());
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // The system lets the lock go when its holder dies, whatever the cause:
    // a run killed with SIGKILL never blocks the next one. The holder here
    // is util-linux's flock(1), so the lock is the system's own.
    void released_when_the_holder_dies()
    {
        const QString flock = QStandardPaths::findExecutable(u"flock"_s);
        if (flock.isEmpty())
            QSKIP("flock(1) of util-linux is not installed");
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        const Path launcher_dir(home.filePath(u".local/share/applications"_s));
        const QString lock_file = run_lock_path(u"My-Tool"_s, launcher_dir).text();
        QVERIFY(QDir().mkpath(QFileInfo(lock_file).path()));

        QProcess holder;
        // The shell takes the lock on its own descriptor and becomes the
        // sleep, so the holder is one process, with no child to outlive it.
        holder.start(u"/bin/sh"_s, {u"-c"_s, u"exec 9>>\"$1\" && \"$2\" --exclusive 9 && echo held && exec sleep 600"_s,
                                    u"sh"_s, lock_file, flock});
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readAllStandardOutput(), QByteArray("held\n"));
        QCOMPARE(failure_of([&] { lock_run(u"My-Tool"_s, launcher_dir); }),
                 u"Another deployment of My-Tool is running."_s);

        holder.kill();
        QVERIFY(holder.waitForFinished(20000));
        QCOMPARE(failure_of([&] { lock_run(u"My-Tool"_s, launcher_dir); }), QString());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestRunLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_run_lock.moc"
