// launchwright-cli run as a real process, the way a script runs it: a
// temporary HOME, PATH limited to the system folders plus a folder for fake
// tools, and only its exit status and output to judge it by.

#include "deploy/reporter.h"
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::TempHome;

namespace {

const QString cli_program = QStringLiteral(LAUNCHWRIGHT_CLI);

struct Run {
    int exit_code = -1;
    QProcess::ExitStatus exit_status = QProcess::CrashExit;
    QString out;
    QString err;

    QStringList out_lines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

// A temporary home with a program, an icon, a support folder and a parent
// folder; "@" in arguments and texts stands for it.
class Fixture {
  public:
    Fixture() : base(QDir(home.path()).canonicalPath())
    {
        // The deployed program writes down that it ran, so a launch can be seen.
        ok = home.isValid() &&
             testing::write_file(base + u"/build/mytool"_s, "#!/bin/sh\necho ran >>\"$HOME/ran.txt\"\n", 0644) &&
             testing::write_file(base + u"/art/mytool.png"_s, "\x89PNG fake") &&
             testing::write_file(base + u"/build/assets/sprites/a.png"_s, "sprite") &&
             QDir().mkpath(base + u"/Apps"_s) && QDir().mkpath(base + u"/fakebin"_s);
    }

    QString at(QString text) const { return text.replace(u'@', base); }

    // "deploy" with the name, program, icon and parent of "My Tool", then
    // `extra`; an option in `extra` takes the place of the one given here.
    QStringList deploy_args(const QStringList &extra = {}) const
    {
        const QStringList defaults = {u"--name"_s, u"My Tool"_s,          u"--binary"_s, u"@/build/mytool"_s,
                                      u"--icon"_s, u"@/art/mytool.png"_s, u"--parent"_s, u"@/Apps"_s};
        QStringList args = {u"deploy"_s};
        for (qsizetype k = 0; k < defaults.size(); k += 2) {
            if (!extra.contains(defaults.at(k)))
                args << defaults.at(k) << at(defaults.at(k + 1));
        }
        for (const QString &arg : extra)
            args << at(arg);
        return args;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        env.insert(u"HOME"_s, base);
        env.insert(u"PATH"_s, base + u"/fakebin:/usr/local/bin:/usr/bin:/bin"_s);
        env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        // A sanitizer build's settings (its suppressions) reach the program too.
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
            if (qEnvironmentVariableIsSet(name))
                env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        }
        return env;
    }

    void start(QProcess &process, const QStringList &args) const
    {
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(base);
        process.start(cli_program, args);
    }

    Run run(const QStringList &args) const
    {
        QProcess process;
        start(process, args);
        Run result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exit_code = process.exitCode();
        result.exit_status = process.exitStatus();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    TempHome home;
    QString base;
    bool ok = false;
};

// The log of a typical run that deploys "My Tool" with one support folder.
QStringList typical_lines(const Fixture &fx, bool launch)
{
    return testing::typical_log(fx.at(u"@/Apps/My-Tool"_s), fx.at(u"@/.local/share/applications/My-Tool.desktop"_s),
                                launch);
}

bool has_desktop_file_utils()
{
    return !QStandardPaths::findExecutable(u"desktop-file-validate"_s).isEmpty() &&
           !QStandardPaths::findExecutable(u"update-desktop-database"_s).isEmpty();
}

// Every entry under `root`, identities too: a refused or dry run must not
// even replace a file by an equal copy.
QMap<QByteArray, QByteArray> snapshot(const QString &root)
{
    return testing::snapshot(root, {}, testing::Look::Identity);
}

bool process_exists(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

  private slots:
    void typical_run()
    {
        Fixture fx;
        QVERIFY2(fx.ok, "fixture");
        if (!has_desktop_file_utils())
            QSKIP("desktop-file-utils is not installed (scripts/install-deps test)");

        const Run run = fx.run(fx.deploy_args({u"--support"_s, u"@/build/assets"_s, u"--launch"_s}));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out_lines(), typical_lines(fx, true));

        const QString target = fx.at(u"@/Apps/My-Tool"_s);
        QCOMPARE(testing::mode_of(target + u"/mytool"_s), 0755);
        QCOMPARE(testing::mode_of(fx.at(u"@/build/mytool"_s)), 0644);
        QCOMPARE(testing::read_file(target + u"/assets/sprites/a.png"_s), QByteArray("sprite"));
        QCOMPARE(testing::read_file(target + u"/mytool.png"_s), QByteArray("\x89PNG fake"));
        QTRY_COMPARE_WITH_TIMEOUT(testing::read_file(fx.at(u"@/ran.txt"_s)), QByteArray("ran\n"), 20000);

        // The window's defaults, filled in by the same engine function.
        const QString launcher = fx.at(u"@/.local/share/applications/My-Tool.desktop"_s);
        const QStringList keys = QString::fromUtf8(testing::read_file(launcher)).split(u'\n');
        QVERIFY(keys.contains(u"GenericName=My Tool"_s));
        QVERIFY(keys.contains(u"Comment=Launch My Tool."_s));
        QVERIFY(keys.contains(u"Categories=Utility;Development;"_s));

        // The desktop's own reader starts the program from the launcher.
        const QString gio = QStandardPaths::findExecutable(u"gio"_s);
        if (gio.isEmpty())
            QSKIP("gio (libglib2.0-bin) is not installed (scripts/install-deps test)");
        QProcess launch;
        QProcessEnvironment env = fx.environment();
        launch.setProcessEnvironment(env);
        launch.start(gio, {u"launch"_s, launcher});
        QVERIFY(launch.waitForFinished(20000));
        QCOMPARE(launch.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(testing::read_file(fx.at(u"@/ran.txt"_s)), QByteArray("ran\nran\n"), 20000);
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("message");

        const QStringList none;
        QTest::newRow("blank name") << QStringList{u"--name"_s, u" \t "_s} << none
                                    << u"Application name is required."_s;
        QTest::newRow("missing binary") << QStringList{u"--binary"_s, u"@/build/nope"_s} << none
                                        << u"Binary not found: @/build/nope"_s;
        QTest::newRow("missing icon") << QStringList{u"--icon"_s, u"@/art/nope.png"_s} << none
                                      << u"Icon not found: @/art/nope.png"_s;
        QTest::newRow("icon of another kind")
            << QStringList{u"--icon"_s, u"@/art/pic.jpg"_s} << QStringList{u"f:art/pic.jpg"_s}
            << u"Icon must be PNG, SVG, XPM, or ICO."_s;
        QTest::newRow("missing support folder")
            << QStringList{u"--support"_s, u"@/gone"_s} << none << u"Support folder not found: @/gone"_s;
        QTest::newRow("two support folders with one name")
            << QStringList{u"--support"_s, u"@/a/assets"_s, u"--support"_s, u"@/b/assets"_s}
            << QStringList{u"d:a/assets"_s, u"d:b/assets"_s}
            << u"Multiple support folders use the same directory name: assets"_s;
        QTest::newRow("target not empty") << none << QStringList{u"f:Apps/My-Tool/old"_s}
                                          << u"Target directory is not empty: @/Apps/My-Tool\n"
                                             u"Enable overwrite to replace matching files."_s;
        QTest::newRow("home of an unknown user")
            << QStringList{u"--binary"_s, u"~no-such-user-here/mytool"_s} << none
            << u"Could not determine the home directory of user \"no-such-user-here\"."_s;
    }

    // A refused run ends with the engine's text on stderr and status 1, and
    // creates nothing, with or without --dry-run.
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, setup);
        QFETCH(QString, message);
        for (const bool dry : {false, true}) {
            Fixture fx;
            QVERIFY2(fx.ok, "fixture");
            QVERIFY(testing::make_entries(fx.base, setup));
            QStringList all = fx.deploy_args(args);
            if (dry)
                all << u"--dry-run"_s;
            const auto before = snapshot(fx.base);
            const Run run = fx.run(all);
            QCOMPARE(run.exit_status, QProcess::NormalExit);
            QCOMPARE(run.err, fx.at(message) + u'\n');
            QCOMPARE(run.exit_code, 1);
            QCOMPARE(snapshot(fx.base), before);
        }
    }

    void usage_errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{u"install"_s, u"--name"_s, u"x"_s};
        QTest::newRow("unknown option") << QStringList{u"deploy"_s, u"--colour"_s};
        QTest::newRow("missing name") << QStringList{u"deploy"_s, u"--binary"_s, u"@/build/mytool"_s, u"--icon"_s,
                                                     u"@/art/mytool.png"_s};
        QTest::newRow("missing icon") << QStringList{u"deploy"_s, u"--name"_s, u"My Tool"_s, u"--binary"_s,
                                                     u"@/build/mytool"_s};
        QTest::newRow("option without its value") << QStringList{u"deploy"_s, u"--name"_s};
        QTest::newRow("name given twice")
            << QStringList{u"deploy"_s,   u"--name"_s,         u"A"_s,      u"--name"_s,          u"B"_s,
                           u"--binary"_s, u"@/build/mytool"_s, u"--icon"_s, u"@/art/mytool.png"_s};
        QTest::newRow("extra argument") << QStringList{
            u"deploy"_s,         u"now"_s,    u"--name"_s,          u"My Tool"_s, u"--binary"_s,
            u"@/build/mytool"_s, u"--icon"_s, u"@/art/mytool.png"_s};
    }

    void usage_errors()
    {
        QFETCH(QStringList, args);
        Fixture fx;
        QVERIFY2(fx.ok, "fixture");
        QStringList all;
        for (const QString &arg : args)
            all << fx.at(arg);
        const auto before = snapshot(fx.base);
        const Run run = fx.run(all);
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith(u"launchwright-cli: "_s), qPrintable(run.err));
        QVERIFY2(run.err.endsWith(u"Try 'launchwright-cli --help' for more information.\n"_s), qPrintable(run.err));
        QCOMPARE(snapshot(fx.base), before);
    }

    void help_and_version()
    {
        Fixture fx;
        QVERIFY2(fx.ok, "fixture");
        const Run version = fx.run({u"--version"_s});
        QCOMPARE(version.exit_code, 0);
        QCOMPARE(version.out, u"launchwright-cli %1\n"_s.arg(QStringLiteral(LAUNCHWRIGHT_VERSION)));
        const Run help = fx.run({u"--help"_s});
        QCOMPARE(help.exit_code, 0);
        for (const QString &option : {u"--name"_s, u"--support"_s, u"--dry-run"_s, u"--json"_s, u"--quiet"_s})
            QVERIFY2(help.out.contains(option), qPrintable(option));
    }

    // The checks and the plan only: the same first log lines as a run, each
    // copy and what would be replaced, and not one change on disk.
    void dry_run_changes_nothing()
    {
        Fixture fx;
        QVERIFY2(fx.ok, "fixture");
        const QStringList args = fx.deploy_args({u"--support"_s, u"@/build/assets"_s, u"--dry-run"_s});
        const QStringList copies = {
            fx.at(u"Would copy: @/build/mytool -> @/Apps/My-Tool/mytool"_s),
            fx.at(u"Would copy: @/art/mytool.png -> @/Apps/My-Tool/mytool.png"_s),
            fx.at(u"Would copy: @/build/assets -> @/Apps/My-Tool/assets"_s),
        };

        auto before = snapshot(fx.base);
        Run run = fx.run(args);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out_lines(),
                 typical_lines(fx, false).mid(0, 3) + copies + QStringList{u"Dry run: nothing was changed."_s});
        QCOMPARE(snapshot(fx.base), before);

        // A program inside a support folder arrives with that folder.
        run = fx.run(fx.deploy_args({u"--support"_s, u"@/build"_s, u"--dry-run"_s}));
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out_lines().mid(3, 3), QStringList({
                                                fx.at(u"Would copy: @/art/mytool.png -> @/Apps/My-Tool/mytool.png"_s),
                                                fx.at(u"Would copy: @/build -> @/Apps/My-Tool/build"_s),
                                                u"Dry run: nothing was changed."_s,
                                            }));
        QCOMPARE(snapshot(fx.base), before);

        // Over an earlier deployment, with overwrite: what is there is named.
        QCOMPARE(fx.run(fx.deploy_args({u"--support"_s, u"@/build/assets"_s})).exit_code, 0);
        before = snapshot(fx.base);
        run = fx.run(args + QStringList{u"--overwrite"_s});
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out_lines().mid(6, 4), QStringList({
                                                fx.at(u"Would replace: @/Apps/My-Tool/mytool"_s),
                                                fx.at(u"Would replace: @/Apps/My-Tool/mytool.png"_s),
                                                fx.at(u"Would replace: @/Apps/My-Tool/assets"_s),
                                                fx.at(u"Would replace: @/.local/share/applications/My-Tool.desktop"_s),
                                            }));
        QCOMPARE(snapshot(fx.base), before);
    }

    void json_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("located");

        QTest::newRow("success") << QStringList{u"--support"_s, u"@/build/assets"_s} << QStringList{} << 0
                                 << u"success"_s
                                 << u"Shortcut generated successfully.\n\nApplication: @/Apps/My-Tool\n"
                                    u"Launcher: @/.local/share/applications/My-Tool.desktop"_s
                                 << true;
        QTest::newRow("refused, location known")
            << QStringList{} << QStringList{u"f:Apps/My-Tool/old"_s} << 1 << u"failure"_s
            << u"Target directory is not empty: @/Apps/My-Tool\nEnable overwrite to replace matching files."_s << true;
        QTest::newRow("refused before the plan") << QStringList{u"--name"_s, u" "_s} << QStringList{} << 1
                                                 << u"failure"_s << u"Application name is required."_s << false;
    }

    // One JSON object on stdout, read back as a script would read it.
    void json()
    {
        QFETCH(QStringList, extra);
        QFETCH(QStringList, setup);
        QFETCH(int, exit_code);
        QFETCH(QString, outcome);
        QFETCH(QString, message);
        QFETCH(bool, located);
        Fixture fx;
        QVERIFY2(fx.ok, "fixture");
        if (exit_code == 0 && !has_desktop_file_utils())
            QSKIP("desktop-file-utils is not installed (scripts/install-deps test)");
        QVERIFY(testing::make_entries(fx.base, setup));

        const Run run = fx.run(fx.deploy_args(extra + QStringList{u"--json"_s}));
        QCOMPARE(run.exit_code, exit_code);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + u'\n' + run.out));
        const QJsonObject result = document.object();
        QCOMPARE(result.value(u"outcome"_s).toString(), outcome);
        QCOMPARE(result.value(u"message"_s).toString(), fx.at(message));
        if (located) {
            QCOMPARE(result.value(u"target_directory"_s).toString(), fx.at(u"@/Apps/My-Tool"_s));
            QCOMPARE(result.value(u"launcher"_s).toString(), fx.at(u"@/.local/share/applications/My-Tool.desktop"_s));
        } else {
            QVERIFY(result.value(u"target_directory"_s).isNull());
            QVERIFY(result.value(u"launcher"_s).isNull());
        }
        QStringList log;
        for (const QJsonValue &line : result.value(u"log"_s).toArray())
            log << line.toString();
        if (exit_code == 0)
            QCOMPARE(log, typical_lines(fx, false));
        else
            QCOMPARE(log.value(0), u"Validating project configuration..."_s);
        // The failure's text reaches stderr as without --json.
        QCOMPARE(run.err, exit_code == 0 ? QString() : fx.at(message) + u'\n');
    }

    void interrupt_data()
    {
        QTest::addColumn<int>("interrupts");
        QTest::addColumn<int>("validator_seconds");
        QTest::newRow("one Ctrl+C ends the running tool") << 1 << 60;
        QTest::newRow("a second Ctrl+C ends it at once") << 2 << 60;
    }

    // Ctrl+C while the launcher is being validated: the stop reaches the
    // engine, which ends the validator and stops there, and the program
    // exits 130.
    // The validator is a slow fake that writes its process id first.
    void interrupt()
    {
        QFETCH(int, interrupts);
        QFETCH(int, validator_seconds);
        if (testing::thread_sanitizer && interrupts == 2)
            QSKIP("ThreadSanitizer runs signal handlers late and slows the exit, so a repeated Ctrl+C can arrive after "
                  "the program gave SIGINT its default action back");
        Fixture fx;
        QVERIFY2(fx.ok, "fixture");
        const QString pid_file = fx.at(u"@/validator.pid"_s);
        QVERIFY(testing::write_file(fx.at(u"@/fakebin/desktop-file-validate"_s),
                                    u"#!/bin/sh\necho $$ >'%1.tmp'\nmv '%1.tmp' '%1'\nexec sleep %2\n"_s.arg(pid_file)
                                        .arg(validator_seconds)
                                        .toUtf8(),
                                    0755));

        QProcess process;
        fx.start(process, fx.deploy_args({u"--launch"_s}));
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pid_file), 30000);
        const qint64 validator = testing::read_file(pid_file).trimmed().toLongLong();
        QVERIFY(validator > 0);
        // A failing check must not leave the slow validator behind either.
        const auto stop_validator = qScopeGuard([validator] {
            if (testing::read_file(u"/proc/%1/cmdline"_s.arg(validator)).startsWith("sleep"))
                ::kill(static_cast<pid_t>(validator), SIGKILL);
        });

        const auto pid = static_cast<pid_t>(process.processId());
        QCOMPARE(::kill(pid, SIGINT), 0);
        if (interrupts == 2) {
            // Signals of one kind do not queue: a second one sent while the
            // first is pending merges with it. Pressing again until the
            // program ends is what an impatient user does; it must end long
            // before the validator does.
            QElapsedTimer clock;
            clock.start();
            while (!process.waitForFinished(100) && clock.elapsed() < 20000)
                ::kill(pid, SIGINT);
        }
        QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(30000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        // What was done stays done.
        QCOMPARE(testing::mode_of(fx.at(u"@/Apps/My-Tool/mytool"_s)), 0755);

        if (interrupts == 1) {
            // The running validator is ended and the run stops there, before
            // the menu refresh and the launch.
            QCOMPARE(err, stopped_text() + u'\n');
            const QStringList lines =
                QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.value(lines.size() - 1), u"Writing desktop launcher..."_s);
            QVERIFY2(!process_exists(validator), "the validator outlived the program");
        }
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestCli test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_cli.moc"
