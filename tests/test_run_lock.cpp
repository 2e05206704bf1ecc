#include "deploy/system/deploy_error.h"
#include "deploy/system/run_lock.h"
#include "test_support.h"
#include "tmpfs_mount.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <optional>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::failure_of;
using launchwright::testing::ScopedEnv;
using launchwright::testing::TempHome;

class TestRunLock : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void where_the_lock_file_lies_data()
    {
        // "@" stands for the temporary home, "~" for the runtime folder the
        // home came with, "-" for an unset variable; "ro" mounts a read-only
        // tmpfs over the runtime folder.
        QTest::addColumn<QByteArray>("runtime");
        QTest::addColumn<QByteArray>("cache");
        QTest::addColumn<QString>("lock_file");

        const QByteArray unset("-");
        QTest::newRow("runtime folder") << QByteArray("~") << unset << u"~/launchwright/My-Tool.lock"_s;
        QTest::newRow("no runtime folder: the cache folder")
            << unset << unset << u"@/.cache/launchwright/locks/My-Tool.lock"_s;
        QTest::newRow("no runtime folder: XDG_CACHE_HOME")
            << unset << QByteArray("@/cached") << u"@/cached/launchwright/locks/My-Tool.lock"_s;
        QTest::newRow("a relative XDG_CACHE_HOME is ignored")
            << unset << QByteArray("cached") << u"@/.cache/launchwright/locks/My-Tool.lock"_s;
        QTest::newRow("empty") << QByteArray("") << unset << u"@/.cache/launchwright/locks/My-Tool.lock"_s;
        QTest::newRow("relative is ignored")
            << QByteArray("run") << unset << u"@/.cache/launchwright/locks/My-Tool.lock"_s;
        QTest::newRow("a folder that does not exist")
            << QByteArray("@/gone") << unset << u"@/.cache/launchwright/locks/My-Tool.lock"_s;
        QTest::newRow("a runtime folder that cannot be written")
            << QByteArray("ro") << unset << u"@/.cache/launchwright/locks/My-Tool.lock"_s;
    }

    // The lock file lies where the run may write and the user does not look:
    // never in the deployment folder nor in the launcher folder, where the
    // menu reads. Without a runtime folder the user can write into, the
    // cache folder is made for it.
    void where_the_lock_file_lies()
    {
        QFETCH(QByteArray, runtime);
        QFETCH(QByteArray, cache);
        QFETCH(QString, lock_file);

        const TempHome &home = home_;
        const auto expand = [&](QString text) {
            return text.replace(u'~', home.runtime_path()).replace(u'@', home.path());
        };
        std::optional<testing::TmpfsMount> read_only;
        if (runtime == "ro") {
            read_only.emplace(home.runtime_path(), "size=64k,mode=0700");
            if (!read_only->mounted())
                QSKIP(qPrintable(u"cannot mount a tmpfs: "_s + read_only->error()));
            QVERIFY(read_only->make_read_only());
            runtime = "~";
        }
        ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(expand(QString::fromUtf8(runtime))), runtime == "-");
        ScopedEnv cache_env("XDG_CACHE_HOME", QFile::encodeName(expand(QString::fromUtf8(cache))), cache == "-");
        testing::ScopedCurrentDir cwd(home.path());
        const QString launcher_dir = home.filePath(u".local/share/applications"_s);

        QCOMPARE(run_lock_path(u"My-Tool"_s).text(), expand(lock_file));
        {
            const RunLock lock = lock_run(u"My-Tool"_s);
            QVERIFY(lock.held());
            QVERIFY(QFileInfo(expand(lock_file)).isFile());
            // The folder of the locks is the user's alone.
            QCOMPARE(testing::mode_of(QFileInfo(expand(lock_file)).path()), 0700);
            QCOMPARE(failure_of([&] { lock_run(u"My-Tool"_s); }), run_lock_text(u"My-Tool"_s));
            QCOMPARE(failure_of([&] { check_run_unlocked(u"My-Tool"_s); }), run_lock_text(u"My-Tool"_s));
            // Another application is another lock.
            QVERIFY(lock_run(u"Other"_s).held());
        }
        // Let go with its holder; the file stays for the next run.
        QCOMPARE(failure_of([&] { check_run_unlocked(u"My-Tool"_s); }), QString());
        QVERIFY(lock_run(u"My-Tool"_s).held());
        QVERIFY(QFileInfo(expand(lock_file)).isFile());
        // Nothing of the lock reaches the launcher folder.
        QVERIFY(!QFileInfo::exists(launcher_dir));
    }

    // Looking creates nothing: no lock file, no folder for one.
    void check_creates_nothing()
    {
        const TempHome &home = home_;
        ScopedEnv env("XDG_RUNTIME_DIR", {}, true);
        QCOMPARE(failure_of([&] { check_run_unlocked(u"My-Tool"_s); }), QString());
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
        const QString lock_file = run_lock_path(u"My-Tool"_s).text();
        QVERIFY(QDir().mkpath(QFileInfo(lock_file).path()));

        QProcess holder;
        // The shell takes the lock on its own descriptor and becomes the
        // sleep, so the holder is one process, with no child to outlive it.
        holder.start(u"/bin/sh"_s, {u"-c"_s, u"exec 9>>\"$1\" && \"$2\" --exclusive 9 && echo held && exec sleep 600"_s,
                                    u"sh"_s, lock_file, flock});
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readAllStandardOutput(), QByteArray("held\n"));
        QCOMPARE(failure_of([&] { lock_run(u"My-Tool"_s); }), u"Another deployment of My-Tool is running."_s);

        holder.kill();
        QVERIFY(holder.waitForFinished(20000));
        QCOMPARE(failure_of([&] { lock_run(u"My-Tool"_s); }), QString());
    }

  private:
    testing::HomeFixture home_;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestRunLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_run_lock.moc"
