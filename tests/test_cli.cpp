// launchwright-cli run as a real process, the way a script runs it: a
// temporary HOME, PATH limited to the system folders plus a folder for fake
// tools, and only its exit status and output to judge it by.

#include "appimage_fixture.h"
#include "deploy/appimage/appimage_profile.h"
#include "deploy/system/process.h"
#include "deploy/system/reporter.h"
#include "test_support.h"
#include "tmpfs_mount.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    explicit Fixture(const TempHome &home_of_test) : home(home_of_test), base(QDir(home.path()).canonicalPath())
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
        if (!runtime.isEmpty())
            env.insert(u"XDG_RUNTIME_DIR"_s, at(runtime));
        testing::pass_sanitizer_options(env);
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

    const TempHome &home;
    QString base;
    bool ok = false;
    // XDG_RUNTIME_DIR of the runs, "@" for the home; none when empty.
    QString runtime = home.runtime_path();
};

// The log of a typical run that deploys "My Tool" with one support folder.
QStringList typical_lines(const Fixture &fx, bool launch)
{
    return testing::typical_log(fx.at(u"@/Apps/My-Tool"_s), fx.at(u"@/.local/share/applications/My-Tool.desktop"_s),
                                launch);
}

bool has_desktop_file_utils()
{
    return find_program(u"desktop-file-validate"_s).has_value() &&
           find_program(u"update-desktop-database"_s).has_value();
}

// Every entry under `root`, identities too: a refused or dry run must not
// even replace a file by an equal copy.
QMap<QByteArray, QByteArray> snapshot(const QString &root)
{
    return testing::snapshot(root, {}, testing::Look::Identity);
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void typical_run()
    {
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        if (!has_desktop_file_utils())
            QSKIP("desktop-file-utils is not installed (scripts/install-deps test)");

        const Run run = fx.run(fx.deploy_args({u"--support"_s, u"@/build/assets"_s, u"--launch"_s}));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 0);
        // Exactly the typical log: the default categories draw a hint from
        // the validator, which is not the user's to act on.
        QCOMPARE(run.out_lines(), typical_lines(fx, true) << u"Shortcut generated successfully."_s);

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
        const std::optional<Path> gio_program = find_program(u"gio"_s);
        if (!gio_program)
            QSKIP("gio (libglib2.0-bin) is not installed (scripts/install-deps test)");
        const QString gio = gio_program->text();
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
        // The engine's text names the window's check box; here it is the option.
        QTest::newRow("target not empty") << none << QStringList{u"f:Apps/My-Tool/old"_s}
                                          << u"Target directory is not empty: @/Apps/My-Tool\n"
                                             u"Use --overwrite to replace matching files."_s;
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
            Fixture fx(home_);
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

    // One wording for every usage error: a sentence after the program's
    // name, a hint for a likely typo, then the pointer to --help.
    void usage_errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QStringList my_tool{u"--name"_s,         u"My Tool"_s, u"--binary"_s,
                                  u"@/build/mytool"_s, u"--icon"_s,  u"@/art/mytool.png"_s};
        QTest::newRow("no command") << QStringList{} << u"Missing command; the commands are: deploy, list, remove."_s;
        QTest::newRow("unknown command") << QStringList{u"install"_s, u"--name"_s, u"x"_s}
                                         << u"Unknown command 'install'."_s;
        QTest::newRow("mistyped command")
            << QStringList{u"depoly"_s} + my_tool << u"Unknown command 'depoly'.\nDid you mean deploy?"_s;
        QTest::newRow("unknown option") << QStringList{u"deploy"_s, u"--colour"_s} << u"Unknown option 'colour'."_s;
        QTest::newRow("option with a letter left out") << QStringList{u"deploy"_s, u"--overwite"_s} + my_tool
                                                       << u"Unknown option 'overwite'.\nDid you mean --overwrite?"_s;
        QTest::newRow("option with two letters swapped")
            << QStringList{u"deploy"_s, u"--supprot"_s, u"@/build/assets"_s} + my_tool
            << u"Unknown option 'supprot'.\nDid you mean --support?"_s;
        QTest::newRow("option without its hyphen") << QStringList{u"deploy"_s, u"--dryrun"_s} + my_tool
                                                   << u"Unknown option 'dryrun'.\nDid you mean --dry-run?"_s;
        QTest::newRow("option in capitals")
            << QStringList{u"deploy"_s, u"--VERSOIN"_s} << u"Unknown option 'VERSOIN'.\nDid you mean --version?"_s;
        QTest::newRow("two mistyped options")
            << QStringList{u"deploy"_s, u"--overwrite"_s, u"--lanch"_s, u"--quite"_s} + my_tool
            << u"Unknown options: lanch, quite.\nDid you mean --launch?\nDid you mean --quiet?"_s;
        QTest::newRow("short unknown option is not guessed")
            << QStringList{u"deploy"_s, u"-x"_s} + my_tool << u"Unknown option 'x'."_s;
        QTest::newRow("missing name") << QStringList{u"deploy"_s, u"--binary"_s, u"@/build/mytool"_s, u"--icon"_s,
                                                     u"@/art/mytool.png"_s}
                                      << u"Missing option --name."_s;
        QTest::newRow("missing icon") << QStringList{u"deploy"_s, u"--name"_s, u"My Tool"_s, u"--binary"_s,
                                                     u"@/build/mytool"_s}
                                      << u"Missing option --icon."_s;
        // Every missing option is said in one message, not one per try.
        QTest::newRow("missing name and icon") << QStringList{u"deploy"_s, u"--binary"_s, u"@/build/mytool"_s}
                                               << u"Missing option --name.\nMissing option --icon."_s;
        QTest::newRow("missing everything")
            << QStringList{u"deploy"_s, u"--overwrite"_s}
            << u"Missing option --binary.\nMissing option --name.\nMissing option --icon."_s;
        QTest::newRow("option without its value")
            << QStringList{u"deploy"_s, u"--name"_s} << u"Missing value after '--name'."_s;
        QTest::newRow("name given twice")
            << QStringList{u"deploy"_s,   u"--name"_s,         u"A"_s,      u"--name"_s,          u"B"_s,
                           u"--binary"_s, u"@/build/mytool"_s, u"--icon"_s, u"@/art/mytool.png"_s}
            << u"Option --name given twice."_s;
        QTest::newRow("extra argument") << QStringList{u"deploy"_s,   u"now"_s,
                                                       u"--name"_s,   u"My Tool"_s,
                                                       u"--binary"_s, u"@/build/mytool"_s,
                                                       u"--icon"_s,   u"@/art/mytool.png"_s}
                                        << u"Unexpected argument 'now'."_s;
    }

    void usage_errors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        QStringList all;
        for (const QString &arg : args)
            all << fx.at(arg);
        const auto before = snapshot(fx.base);
        const Run run = fx.run(all);
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 2);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err,
                 u"launchwright-cli: %1\nTry 'launchwright-cli --help' for more information.\n"_s.arg(message));
        QCOMPARE(snapshot(fx.base), before);
    }

    // An AppImage as --binary stands in for --name and --icon and fills
    // every option left out from its own desktop entry; options given win.
    void appimage_fills_what_the_options_leave_data()
    {
        QTest::addColumn<QString>("defect"); // "", "two entries", "no icon"
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QStringList>("launcher"); // Name, Comment, Categories
        QTest::addColumn<QString>("error");
        QTest::newRow("only --binary") << QString() << QStringList() << 0
                                       << QStringList{u"My Tool"_s, u"Shows pictures"_s, u"Graphics;Viewer;"_s}
                                       << QString();
        QTest::newRow("given options win")
            << QString() << QStringList{u"--name"_s, u"Viewer"_s, u"--categories"_s, u"Office;"_s} << 0
            << QStringList{u"Viewer"_s, u"Shows pictures"_s, u"Office;"_s} << QString();
        QTest::newRow("damaged, name left out")
            << u"two entries"_s << QStringList() << 1 << QStringList()
            << u"Cannot read the AppImage @/dl/My_Tool-x86_64.AppImage: its top folder holds 2 desktop entries"_s;
        QTest::newRow("no icon inside, --icon left out")
            << u"no icon"_s << QStringList() << 2 << QStringList()
            << u"Missing option --icon (the AppImage gives none: the icon my-tool is not in the image)."_s;
        QTest::newRow("no icon inside, --icon given")
            << u"no icon"_s << QStringList{u"--icon"_s, u"@/art/mytool.png"_s} << 0
            << QStringList{u"My Tool"_s, u"Shows pictures"_s, u"Graphics;Viewer;"_s} << QString();
    }
    void appimage_fills_what_the_options_leave()
    {
        QFETCH(QString, defect);
        QFETCH(QStringList, extra);
        QFETCH(int, exit_code);
        QFETCH(QStringList, launcher);
        QFETCH(QString, error);
        if (const QString why = testing::appimage_tests_unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        const QString app = fx.at(u"@/app"_s);
        QVERIFY(testing::make_app_folder(app));
        if (defect == u"two entries")
            QVERIFY(testing::write_file(app + u"/second.desktop"_s, testing::my_tool_entry()));
        if (defect == u"no icon")
            QVERIFY(QFile::remove(app + u"/my-tool.png"_s) && QFile::remove(app + u"/.DirIcon"_s));
        const QString file = fx.at(u"@/dl/My_Tool-x86_64.AppImage"_s);
        QVERIFY(QDir().mkpath(fx.at(u"@/dl"_s)));
        QCOMPARE(testing::make_appimage(file, app), QString());

        QStringList args{u"deploy"_s, u"--binary"_s, file, u"--parent"_s, fx.at(u"@/Apps"_s)};
        for (const QString &arg : extra)
            args << fx.at(arg);
        const Run run = fx.run(args);
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, exit_code);
        if (exit_code != 0) {
            QVERIFY2(run.err.contains(fx.at(error)), qPrintable(run.err));
            QVERIFY(!QFileInfo::exists(fx.at(u"@/Apps/My-Tool"_s)));
            return;
        }
        const QStringList lines = run.out_lines();
        QCOMPARE(lines.value(0), u"Validating project configuration..."_s);
        QCOMPARE(lines.value(1), u"Profile filled from AppImage: %1"_s.arg(file));
        const QString slug = launcher.first() == u"Viewer" ? u"Viewer"_s : u"My-Tool"_s;
        QSettings entry(fx.at(u"@/.local/share/applications/%1.desktop"_s.arg(slug)), QSettings::IniFormat);
        entry.beginGroup(u"Desktop Entry"_s);
        QCOMPARE(entry.value(u"Name"_s).toString(), launcher.at(0));
        QCOMPARE(entry.value(u"Comment"_s).toString(), launcher.at(1));
        QVERIFY2(testing::read_file(entry.fileName()).contains("\nCategories=" + launcher.at(2).toUtf8() + '\n'),
                 testing::read_file(entry.fileName()).constData());
        QCOMPARE(testing::read_file(fx.at(u"@/Apps/%1/My_Tool-x86_64.AppImage"_s.arg(slug))), testing::read_file(file));
    }

    // A dry run with an AppImage plans the icon from the cache folder but
    // writes nothing, the cache included: the home is as it was.
    void appimage_dry_run_writes_nothing()
    {
        if (const QString why = testing::appimage_tests_unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        QVERIFY(testing::make_app_folder(fx.at(u"@/app"_s)));
        const QString file = fx.at(u"@/dl/My_Tool-x86_64.AppImage"_s);
        QVERIFY(QDir().mkpath(fx.at(u"@/dl"_s)));
        QCOMPARE(testing::make_appimage(file, fx.at(u"@/app"_s)), QString());
        const auto before = snapshot(fx.base);

        const Run run = fx.run({u"deploy"_s, u"--dry-run"_s, u"--binary"_s, file, u"--parent"_s, fx.at(u"@/Apps"_s)});
        QCOMPARE(run.exit_code, 0);
        const QString icon =
            QString::fromLatin1(QCryptographicHash::hash(testing::tiny_png(), QCryptographicHash::Sha256).toHex()) +
            u".png"_s;
        QVERIFY2(
            run.out_lines().contains(fx.at(u"Would copy: @/.cache/launchwright/%1 -> @/Apps/My-Tool/%1"_s.arg(icon))),
            qPrintable(run.out));
        QVERIFY2(run.out_lines().contains(u"Dry run: nothing was changed."_s), qPrintable(run.out));
        QCOMPARE(snapshot(fx.base), before);
    }

    void help_and_version()
    {
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        const Run version = fx.run({u"--version"_s});
        QCOMPARE(version.exit_code, 0);
        QCOMPARE(version.out, u"launchwright-cli %1\n"_s.arg(QStringLiteral(LAUNCHWRIGHT_VERSION)));
        const Run help = fx.run({u"--help"_s});
        QCOMPARE(help.exit_code, 0);
        for (const QString &option : {u"--name"_s, u"--support"_s, u"--dry-run"_s, u"--json"_s, u"--quiet"_s})
            QVERIFY2(help.out.contains(option), qPrintable(option));
        // What --overwrite does with a support folder that is there already.
        // The option texts are wrapped to the terminal's width.
        QVERIFY2(help.out.simplified().contains(u"a support folder that is replaced goes to the Trash"_s),
                 qPrintable(help.out));
        // After the options: every exit status, an example, the manual.
        const QString epilogue = help.out.mid(help.out.indexOf(u"\nExit status:\n"_s));
        QVERIFY2(!epilogue.isEmpty(), qPrintable(help.out));
        for (const QString &status : {u"  0 "_s, u"  1 "_s, u"  2 "_s, u"  130 "_s})
            QVERIFY2(epilogue.contains(u'\n' + status), qPrintable(status));
        // The statuses of a stop by the other signals, as the stop tests see
        // them: 128 + SIGHUP when the terminal was closed, 128 + SIGTERM.
        QVERIFY2(epilogue.contains(u"(129 for SIGHUP, 143 for SIGTERM)"_s), qPrintable(epilogue));
        QVERIFY2(epilogue.contains(u"\nExample:\n  launchwright-cli deploy --name"_s), qPrintable(epilogue));
        QVERIFY2(help.out.endsWith(u"\nSee man launchwright-cli.\n"_s), qPrintable(help.out));
        // --help alone is the default command's, and names every command and
        // what this build reads; each command word runs its own command.
        const QString commands = help.out.mid(help.out.indexOf(u"\nCommands:\n"_s));
        QVERIFY2(commands.contains(u"\n  deploy       Deploy a program"_s) &&
                     commands.contains(u"\n  list         List the applications"_s) &&
                     commands.contains(u"\n  remove NAME  Move a deployed"_s),
                 qPrintable(commands));
        QVERIFY2(commands.contains(u"\nThis build:\n  reads and unpacks archives"_s) &&
                     commands.contains(u"\n  reads an AppImage's own desktop entry and icon.\n"_s),
                 qPrintable(commands));
        for (const QString &word : {u"list"_s, u"remove"_s}) {
            const Run own = fx.run({word, u"--help"_s});
            QCOMPARE(own.exit_code, 0);
            QVERIFY2(own.out.contains(u"--json"_s) && !own.out.contains(u"Commands:"_s), qPrintable(own.out));
        }
    }

    // A successful run closes with its headline, after the last stage's
    // line; --quiet prints nothing at all and --json nothing but the object.
    void closing_line_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("last_line");
        QTest::newRow("plain") << QStringList{} << u"Shortcut generated successfully."_s;
        QTest::newRow("quiet") << QStringList{u"--quiet"_s} << QString();
        QTest::newRow("json") << QStringList{u"--json"_s} << u"}"_s;
        QTest::newRow("dry run") << QStringList{u"--dry-run"_s} << u"Dry run: nothing was changed."_s;
    }
    void closing_line()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, last_line);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        if (!has_desktop_file_utils())
            QSKIP("desktop-file-utils is not installed (scripts/install-deps test)");
        const Run run = fx.run(fx.deploy_args(extra));
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out_lines().value(run.out_lines().size() - 1), last_line);
        QCOMPARE(run.out_lines().count(u"Shortcut generated successfully."_s), extra.isEmpty() ? 1 : 0);
    }

    // The checks and the plan only: the same first log lines as a run, each
    // copy and what would be replaced, and not one change on disk.
    void dry_run_changes_nothing()
    {
        Fixture fx(home_);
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
                                                // Not overwritten: moved to the Trash first.
                                                fx.at(u"Would replace: @/Apps/My-Tool/assets "
                                                      u"(the one there goes to the Trash)"_s),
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
            << u"Target directory is not empty: @/Apps/My-Tool\nUse --overwrite to replace matching files."_s << true;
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
        Fixture fx(home_);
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
        QTest::addColumn<int>("signal_number");
        QTest::addColumn<int>("signals_sent");
        QTest::addColumn<bool>("ignores_term");
        QTest::newRow("one Ctrl+C ends the running tool") << SIGINT << 1 << false;
        QTest::newRow("a second Ctrl+C ends it at once") << SIGINT << 2 << false;
        QTest::newRow("one Ctrl+C, the tool and its child ignoring SIGTERM") << SIGINT << 1 << true;
        QTest::newRow("a second Ctrl+C, the tool and its child ignoring SIGTERM") << SIGINT << 2 << true;
        QTest::newRow("SIGHUP, the terminal closed, as SIGTERM") << SIGHUP << 1 << true;
        QTest::newRow("SIGTERM") << SIGTERM << 1 << false;
    }

    // A signal while the written launcher is being validated: the stop
    // reaches the engine, which ends the validator and stops there, and the
    // program exits with 128 + the signal's number. A second signal ends the
    // program at once, and the validator's process group with it.
    // The validator is a slow fake that writes its process id first; the
    // check of the launcher's text before anything is made passes at once.
    void interrupt()
    {
        QFETCH(int, signal_number);
        QFETCH(int, signals_sent);
        QFETCH(bool, ignores_term);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        const QString pid_file = fx.at(u"@/validator.pid"_s);
        const QString hang =
            ignores_term ? u"trap '' TERM\nsleep 600 &\nwhile :; do wait; done\n"_s : u"exec sleep 600\n"_s;
        QVERIFY(testing::write_file(fx.at(u"@/fakebin/desktop-file-validate"_s),
                                    (u"#!/bin/sh\n"_s + QString::fromLatin1(testing::written_launcher_only) +
                                     u"echo $$ >'%1.tmp'\nmv '%1.tmp' '%1'\n"_s.arg(pid_file) + hang)
                                        .toUtf8(),
                                    0755));

        QProcess process;
        fx.start(process, fx.deploy_args({u"--launch"_s}));
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pid_file), 30000);
        const int validator = testing::read_file(pid_file).trimmed().toInt();
        QVERIFY(validator > 0);
        // A failing check must not leave the slow validator behind either.
        const auto stop_validator = qScopeGuard([validator] {
            if (!testing::group_members(validator).isEmpty())
                ::kill(-validator, SIGKILL);
        });

        const auto pid = static_cast<pid_t>(process.processId());
        QCOMPARE(::kill(pid, signal_number), 0);
        if (signals_sent == 2) {
            // Signals of one kind do not queue: a second one sent while the
            // first is pending merges with it. Pressing again until the
            // program ends is what an impatient user does; it must end long
            // before the validator does.
            QElapsedTimer clock;
            clock.start();
            while (!process.waitForFinished(100) && clock.elapsed() < 20000)
                ::kill(pid, signal_number);
        }
        QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(30000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 128 + signal_number);
        // What was done stays done.
        QCOMPARE(testing::mode_of(fx.at(u"@/Apps/My-Tool/mytool"_s)), 0755);
        // Nothing of the validator's group outlives the program.
        QTRY_COMPARE_WITH_TIMEOUT(testing::group_members(validator), QList<int>(), 2000);

        if (signals_sent == 1) {
            // The running validator is ended and the run stops there, before
            // the menu refresh and the launch.
            QCOMPARE(err, stopped_text() + u'\n');
            const QStringList lines =
                QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.value(lines.size() - 1), u"Writing desktop launcher..."_s);
        }
    }

    void interrupted_dry_run_data()
    {
        QTest::addColumn<int>("signal_number");
        QTest::newRow("Ctrl+C") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    // A dry run validates the launcher's text too; a signal while it does
    // ends the validator with the program, and nothing is changed.
    void interrupted_dry_run()
    {
        QFETCH(int, signal_number);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        const QString pid_file = fx.at(u"@/validator.pid"_s);
        QVERIFY(testing::write_file(
            fx.at(u"@/fakebin/desktop-file-validate"_s),
            u"#!/bin/sh\necho $$ >'%1.tmp'\nmv '%1.tmp' '%1'\nexec sleep 600\n"_s.arg(pid_file).toUtf8(), 0755));
        QProcess process;
        fx.start(process, fx.deploy_args({u"--dry-run"_s}));
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pid_file), 30000);
        const int validator = testing::read_file(pid_file).trimmed().toInt();
        QVERIFY(validator > 0);
        const auto stop_validator = qScopeGuard([validator] {
            if (!testing::group_members(validator).isEmpty())
                ::kill(-validator, SIGKILL);
        });
        const auto before = snapshot(fx.base);

        QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal_number), 0);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 128 + signal_number);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), stopped_text() + u'\n');
        QTRY_COMPARE_WITH_TIMEOUT(testing::group_members(validator), QList<int>(), 2000);
        QCOMPARE(snapshot(fx.base), before);
    }

    void closed_reader_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("err");

        QTest::newRow("log lines") << QStringList{u"--support"_s, u"@/build/assets"_s} << 0 << QString();
        QTest::newRow("JSON") << QStringList{u"--json"_s} << 0 << QString();
        QTest::newRow("a failing run")
            << QStringList{u"--categories"_s, u"Games;"_s} << 1
            << u"Desktop launcher validation failed:\n@/.local/share/applications/My-Tool.desktop: error: "_s;
    }

    // Standard output is a pipe whose reader is gone (`| head -1` after its
    // line): the program finishes the deployment all the same and its exit
    // status says how it went.
    void closed_reader()
    {
        QFETCH(QStringList, extra);
        QFETCH(int, exit_code);
        QFETCH(QString, err);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        if (!has_desktop_file_utils())
            QSKIP("desktop-file-utils is not installed (scripts/install-deps test)");

        int fds[2];
        QCOMPARE(::pipe2(fds, O_CLOEXEC), 0);
        ::close(fds[0]);
        const int write_end = fds[1];
        const auto close_write_end = qScopeGuard([write_end] { ::close(write_end); });
        QProcess process;
        process.setChildProcessModifier([write_end] { ::dup2(write_end, STDOUT_FILENO); });
        fx.start(process, fx.deploy_args(extra));
        QVERIFY(process.waitForFinished(60000));
        const QString error_text = QString::fromUtf8(process.readAllStandardError());

        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exit_code);
        const QString launcher = fx.at(u"@/.local/share/applications/My-Tool.desktop"_s);
        if (exit_code == 0) {
            QCOMPARE(error_text, QString());
            QVERIFY(testing::read_file(launcher).startsWith("[Desktop Entry]\n"));
            QCOMPARE(testing::mode_of(fx.at(u"@/Apps/My-Tool/mytool"_s)), 0755);
        } else {
            QVERIFY2(error_text.startsWith(fx.at(err)), qPrintable(error_text));
            QVERIFY(!QFileInfo::exists(launcher));
        }
    }

    // Standard output on a full device: what it was to show is lost, so the
    // program says so on standard error and exits 1, though the deployment
    // itself is whole; a dry run too. "list" is in test_cli_applications.
    void full_standard_output_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<bool>("deploys");
        QTest::newRow("log lines") << QStringList() << true;
        QTest::newRow("JSON") << QStringList{u"--json"_s} << true;
        QTest::newRow("dry run") << QStringList{u"--dry-run"_s} << false;
    }
    void full_standard_output()
    {
        QFETCH(QStringList, extra);
        QFETCH(bool, deploys);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        if (!QFileInfo::exists(u"/dev/full"_s))
            QSKIP("this system has no /dev/full");
        QProcess process;
        process.setStandardOutputFile(u"/dev/full"_s);
        fx.start(process, fx.deploy_args(extra));
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 u"launchwright-cli: cannot write to standard output: "_s + testing::c_system_text(ENOSPC) + u'\n');
        QCOMPARE(QFileInfo::exists(fx.at(u"@/.local/share/applications/My-Tool.desktop"_s)), deploys);
    }

    void two_runs_at_once_data()
    {
        // "~" stands for the runtime folder of the home, "" for no
        // XDG_RUNTIME_DIR; "@" for the home.
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("lock_file");
        QTest::newRow("runtime folder") << u"~"_s << u"~/launchwright/My-Tool.lock"_s;
        QTest::newRow("no runtime folder: the cache folder")
            << QString() << u"@/.cache/launchwright/locks/My-Tool.lock"_s;
        QTest::newRow("a runtime folder that does not exist")
            << u"@/gone"_s << u"@/.cache/launchwright/locks/My-Tool.lock"_s;
    }

    // Two runs for one application started together: one deploys, the
    // other fails at once, and the deployment is whole, wherever the lock
    // lies: without a usable runtime folder the runs meet in the cache
    // folder instead. The validator holds the first run in its launcher
    // stage until the second has ended.
    void two_runs_at_once()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, lock_file);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        fx.runtime = runtime.replace(u'~', fx.home.runtime_path());
        lock_file = fx.at(lock_file.replace(u'~', fx.home.runtime_path()));
        const QString go = fx.at(u"@/go"_s);
        QVERIFY(testing::write_file(
            fx.at(u"@/fakebin/desktop-file-validate"_s),
            (u"#!/bin/sh\n"_s + QString::fromLatin1(testing::written_launcher_only) +
             u"n=0\nwhile [ ! -e '%1' ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n"_s.arg(go))
                .toUtf8(),
            0755));
        const QStringList args = fx.deploy_args({u"--support"_s, u"@/build/assets"_s});

        QProcess first;
        QProcess second;
        fx.start(first, args);
        fx.start(second, args);
        QVERIFY(first.waitForStarted() && second.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        while (first.state() != QProcess::NotRunning && second.state() != QProcess::NotRunning &&
               clock.elapsed() < 30000) {
            first.waitForFinished(20);
            second.waitForFinished(20);
        }
        QProcess &loser = first.state() == QProcess::NotRunning ? first : second;
        QProcess &winner = &loser == &first ? second : first;
        QCOMPARE(loser.state(), QProcess::NotRunning);
        QCOMPARE(QString::fromUtf8(loser.readAllStandardError()), u"Another deployment of My-Tool is running.\n"_s);
        QCOMPARE(loser.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(loser.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                 typical_lines(fx, false).mid(0, 3));

        QVERIFY(testing::write_file(go, ""));
        QVERIFY(winner.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(winner.readAllStandardError()), QString());
        QCOMPARE(winner.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(winner.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).mid(0, 7),
                 typical_lines(fx, false).mid(0, 7));
        const QString target = fx.at(u"@/Apps/My-Tool"_s);
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({u"assets"_s, u"mytool"_s, u"mytool.png"_s}));
        QCOMPARE(testing::read_file(target + u"/assets/sprites/a.png"_s), QByteArray("sprite"));
        QVERIFY(testing::read_file(fx.at(u"@/.local/share/applications/My-Tool.desktop"_s))
                    .startsWith("[Desktop Entry]\n"));

        // The lock went with the run: the next one deploys.
        QCOMPARE(fx.run(args + QStringList{u"--overwrite"_s}).exit_code, 0);
        QVERIFY2(QFileInfo(lock_file).isFile(), qPrintable(lock_file));
    }

    void dry_run_finds_what_cannot_be_written_data()
    {
        // A read-only tmpfs is mounted at "mount"; "made" lists folders made
        // before it, "inside" the folders made in it before it turns
        // read-only. "@" stands for the temporary home.
        QTest::addColumn<QString>("mount");
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QString>("message");

        QTest::newRow("parent folder") << u"Apps"_s << QStringList{}
                                       << testing::c_system_text(EROFS) + u": @/Apps/My-Tool"_s;
        QTest::newRow("deployment folder") << u"Apps/My-Tool"_s << QStringList{u"d:Apps/My-Tool"_s}
                                           << testing::c_system_text(EROFS) + u": @/Apps/My-Tool/mytool"_s;
        QTest::newRow("above the launcher folder")
            << u".local/share"_s << QStringList{u"d:.local/share"_s}
            << testing::c_system_text(EROFS) + u": @/.local/share/applications"_s;
        QTest::newRow("launcher folder") << u".local/share/applications"_s
                                         << QStringList{u"d:.local/share/applications"_s}
                                         << testing::c_system_text(EROFS) +
                                                u": @/.local/share/applications/My-Tool.desktop"_s;
    }

    // A dry run fails where the run would fail first, with the same text,
    // and changes nothing. Root writes anywhere but on a read-only mount.
    void dry_run_finds_what_cannot_be_written()
    {
        QFETCH(QString, mount);
        QFETCH(QStringList, made);
        QFETCH(QString, message);
        Fixture fx(home_);
        QVERIFY2(fx.ok, "fixture");
        QVERIFY(testing::make_entries(fx.base, made));
        QVERIFY(QDir().mkpath(fx.at(u"@/"_s + mount)));
        const testing::TmpfsMount tmpfs(fx.at(u"@/"_s + mount), "size=1m,mode=0755");
        if (!tmpfs.mounted())
            QSKIP(qPrintable(u"a read-only folder needs a tmpfs mount, refused here: "_s + tmpfs.error()));
        QVERIFY(tmpfs.make_read_only());

        const auto before = snapshot(fx.base);
        const Run dry = fx.run(fx.deploy_args({u"--dry-run"_s}));
        QCOMPARE(dry.err, fx.at(message) + u'\n');
        QCOMPARE(dry.exit_code, 1);
        QCOMPARE(snapshot(fx.base), before);

        const Run real = fx.run(fx.deploy_args());
        QCOMPARE(real.err, fx.at(message) + u'\n');
        QCOMPARE(real.exit_code, 1);
    }

  private:
    testing::HomeFixture home_;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestCli test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_cli.moc"
