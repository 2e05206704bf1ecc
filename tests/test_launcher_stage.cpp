#include "deploy/launcher/launcher_check.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/launcher/menu_refresh.h"
#include "deploy/run/deployment.h"
#include "deploy/run/launcher_stage.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/process.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::empty_tools_folder;
using launchwright::testing::RecordingReporter;
using launchwright::testing::run_deployment;
using launchwright::testing::ScopedCurrentDir;
using launchwright::testing::ScopedEnv;
using launchwright::testing::snapshot;
using launchwright::testing::TempHome;

namespace {

GeneratorConfig base_config()
{
    GeneratorConfig config = testing::my_tool_request(u"/src/tool"_s, u"/src/icon.png"_s, u"/apps"_s);
    config.entry.generic_name = u"Tool"_s;
    return config;
}

// The plan of a deployment of `binary_target` with its launcher in the
// temporary home; the launcher folder is made, as the pipeline would.
DeploymentPlan plan_for(const TempHome &home, const Path &binary_target, const QString &launcher_name = u"My-Tool"_s)
{
    DeploymentPlan plan;
    plan.app_folder_name = launcher_name;
    plan.target_dir = binary_target.parent();
    plan.launcher_dir = Path(home.filePath(u".local/share/applications"_s));
    plan.launcher_path = plan.launcher_dir.joined(launcher_name + u".desktop"_s);
    plan.binary_target = binary_target;
    plan.icon_target = plan.target_dir.joined(u"icon.png"_s);
    QDir().mkpath(plan.launcher_dir.text());
    return plan;
}

// The text and message of a stage run; the message is empty on success.
struct StageRun {
    QStringList lines;
    std::vector<int> percents;
    QString failure;
};

StageRun run_stage(const GeneratorConfig &config, const DeploymentPlan &plan)
{
    RecordingReporter recorder;
    StageRun run;
    try {
        run_launcher_stage(config, plan, recorder.reporter());
    } catch (const DeployError &error) {
        run.failure = error.message();
    }
    run.lines = recorder.lines;
    run.percents = recorder.percents;
    return run;
}

// The ids and values of every key of a key file as GLib's own reader sees
// them, in file order, as JSON: [[group, [[key, value], ...]], ...].
const QString glib_reader = uR"(import json, sys, gi
gi.require_version('GLib', '2.0')
from gi.repository import GLib
k = GLib.KeyFile()
k.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
print(json.dumps([[g, [[key, k.get_string(g, key)] for key in k.get_keys(g)[0]]] for g in k.get_groups()[0]]))
)"_s;

// A Python that has GLib's bindings: the one on PATH, else Debian's own,
// where python3-gi installs them.
std::optional<Path> glib_python()
{
    std::vector<Path> candidates;
    if (const auto found = find_program(u"python3"_s))
        candidates.push_back(*found);
    candidates.push_back(Path(u"/usr/bin/python3"_s));
    for (const Path &python : candidates) {
        try {
            if (run_captured(python, {u"-c"_s, u"import gi"_s}).exit_status == 0)
                return python;
        } catch (const DeployError &) {
        }
    }
    return std::nullopt;
}

} // namespace

class TestLauncherStage : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    // The file holds the launcher's text as UTF-8, with one final line feed
    // and no byte-order mark.
    void file_holds_the_launcher_text()
    {
        ScopedEnv path("PATH", QFile::encodeName(empty_tools_folder(home_)));
        GeneratorConfig config = base_config();
        config.entry.name = u"Café 日本語"_s;
        const DeploymentPlan plan = plan_for(home_, Path(u"/opt/My-Tool/tool"_s));

        QCOMPARE(run_stage(config, plan).failure, QString());

        const QByteArray bytes = testing::read_file(plan.launcher_path.text());
        QVERIFY2(bytes.endsWith('\n') && !bytes.startsWith("\xEF\xBB\xBF"), "one final line feed and no BOM");
        QCOMPARE(bytes, launchwright::launcher_text(config.entry, plan.binary_target, plan.icon_target).toUtf8());
    }

    void stage_reports_and_tools_data()
    {
        // Fake tools are shell scripts in a folder that is the whole PATH; a
        // null script means the tool is absent. Each records its argument.
        QTest::addColumn<QByteArray>("validator");
        QTest::addColumn<QByteArray>("refresher");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("failure");

        const QString writing = u"Writing desktop launcher..."_s;
        const QString passed = u"Desktop launcher validation passed."_s;
        const QString refreshed = u"Application menu database refreshed."_s;
        QTest::newRow("neither tool on PATH")
            << QByteArray() << QByteArray()
            << QStringList{writing, u"desktop-file-validate not found; validation skipped."_s,
                           u"update-desktop-database not found; menu refresh skipped."_s}
            << QString();
        // What a passing validator says (hints, warnings) is shown, each line
        // as its own.
        QTest::newRow("validator warns and exits 0")
            << QByteArray("echo 'warning: noisy out'\necho 'warning: noisy err' >&2\nexit 0\n")
            << QByteArray("exit 0\n")
            << QStringList{writing, passed, u"desktop-file-validate says: warning: noisy out"_s,
                           u"desktop-file-validate says: warning: noisy err"_s, refreshed}
            << QString();
        QTest::newRow("validator fails with output on both streams")
            << QByteArray("printf '\\n error: from out\\r\\n'\nprintf '  error: from err \\n\\n' >&2\nexit 1\n")
            << QByteArray("exit 0\n") << QStringList{writing}
            << u"Desktop launcher validation failed:\nerror: from out\n  error: from err"_s;
        QTest::newRow("validator fails without output")
            << QByteArray("exit 2\n") << QByteArray("exit 0\n") << QStringList{writing}
            << u"Desktop launcher validation failed:\n"_s;
        QTest::newRow("validator fails with blank output only")
            << QByteArray("printf ' \\n\\t' >&2\nexit 1\n") << QByteArray("exit 0\n") << QStringList{writing}
            << u"Desktop launcher validation failed:\n"_s;
        QTest::newRow("menu refresh exits 1")
            << QByteArray("exit 0\n") << QByteArray("echo busy >&2\nexit 1\n")
            << QStringList{writing, passed, u"Menu refresh returned a warning; launcher was still created."_s}
            << QString();
        QTest::newRow("only the menu tool installed")
            << QByteArray() << QByteArray("exit 0\n")
            << QStringList{writing, u"desktop-file-validate not found; validation skipped."_s, refreshed} << QString();
        // Output only explains a failure: bytes that are not text never
        // fail a run, and a flood is cut to its first 64 KiB.
        QTest::newRow("validator prints bytes that are not text and passes")
            << QByteArray("printf 'bad \\377'\nexit 0\n") << QByteArray("exit 0\n")
            << QStringList{writing, passed, u"desktop-file-validate says: bad \uFFFD"_s, refreshed} << QString();
        QTest::newRow("menu refresh prints bytes that are not text")
            << QByteArray("exit 0\n") << QByteArray("printf '\\377' >&2\nexit 0\n")
            << QStringList{writing, passed, refreshed} << QString();
        QTest::newRow("validator fails with bytes that are not text")
            << QByteArray("printf 'error: \\303(\\n'\nexit 1\n") << QByteArray("exit 0\n") << QStringList{writing}
            << u"Desktop launcher validation failed:\nerror: \uFFFD("_s;
        QTest::newRow("validator floods and fails")
            << QByteArray("s=e\nfor i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17; do s=$s$s; done\n"
                          "printf %s \"$s\"\nexit 1\n")
            << QByteArray("exit 0\n") << QStringList{writing}
            << u"Desktop launcher validation failed:\n"_s + u"e"_s.repeated(65536) + u"\n"_s + output_cut_text();
    }

    void stage_reports_and_tools()
    {
        QFETCH(QByteArray, validator);
        QFETCH(QByteArray, refresher);
        QFETCH(QStringList, lines);
        QFETCH(QString, failure);

        const QString tools = empty_tools_folder(home_);
        const QString args_log = home_.filePath(u"tool-arguments"_s);
        const auto install = [&](const QString &name, const QByteArray &body) {
            if (body.isNull())
                return true;
            const QByteArray record =
                "printf '%s %s\\n' '" + name.toUtf8() + "' \"$*\" >> '" + QFile::encodeName(args_log) + "'\n";
            return testing::write_file(tools + u'/' + name, "#!/bin/sh\n" + record + body, 0755);
        };
        QVERIFY(install(u"desktop-file-validate"_s, validator));
        QVERIFY(install(u"update-desktop-database"_s, refresher));
        ScopedEnv path("PATH", QFile::encodeName(tools));
        const DeploymentPlan plan = plan_for(home_, Path(u"/opt/My-Tool/tool"_s));

        const StageRun run = run_stage(base_config(), plan);
        QCOMPARE(run.failure, QString(failure).replace(u"{tools}"_s, tools));
        QCOMPARE(run.lines, lines);
        QCOMPARE(run.percents, std::vector<int>{78});

        // The launcher stays written and executable whatever the tools said.
        QVERIFY(QFile::exists(plan.launcher_path.text()));
        QVERIFY(testing::mode_of(plan.launcher_path.text()) & S_IXUSR);

        // Each tool gets its one argument; a failed validation stops before
        // the menu refresh.
        QStringList calls;
        if (!validator.isNull())
            calls << u"desktop-file-validate "_s + plan.launcher_path.text();
        if (!refresher.isNull() && !failure.startsWith(u"Desktop launcher validation failed"_s) &&
            !failure.contains(u"desktop-file-validate"_s))
            calls << u"update-desktop-database "_s + plan.launcher_dir.text();
        const QString recorded = QString::fromUtf8(testing::read_file(args_log));
        QCOMPARE(recorded.split(u'\n', Qt::SkipEmptyParts), calls);
    }

    void real_tools_data()
    {
        QTest::addColumn<QString>("categories");
        QTest::addColumn<QString>("failure_start");
        QTest::addColumn<QString>("hint"); // the start of the validator's hint in the log

        QTest::newRow("passing launcher") << u"Utility;"_s << QString() << QString();
        // Two main categories pass with a hint, which the log shows when the
        // user chose them; the default categories name two as well, and
        // their hint is nothing the user chose or could act on.
        QTest::newRow("chosen categories pass with a hint")
            << u"Development;Graphics;"_s << QString()
            << u"desktop-file-validate says: hint: value \"Development;Graphics;\" for key \"Categories\""_s;
        QTest::newRow("default categories pass without one") << u"Utility;Development;"_s << QString() << QString();
        QTest::newRow("unregistered category refused")
            << u"NotACategory"_s << u"Desktop launcher validation failed:\n{launcher}: error: "_s << QString();
    }

    void real_tools()
    {
        QFETCH(QString, categories);
        QFETCH(QString, failure_start);
        QFETCH(QString, hint);

        if (!find_program(u"desktop-file-validate"_s) || !find_program(u"update-desktop-database"_s))
            QSKIP("desktop-file-utils is not installed (scripts/install-deps test)");
        GeneratorConfig config = base_config();
        config.entry.categories = categories;
        const DeploymentPlan plan = plan_for(home_, Path(u"/opt/My-Tool/tool"_s));

        const StageRun run = run_stage(config, plan);
        if (failure_start.isEmpty()) {
            QCOMPARE(run.failure, QString());
            QStringList lines = run.lines;
            if (!hint.isEmpty()) {
                QVERIFY2(lines.size() == 4 && lines.at(2).startsWith(hint), qPrintable(lines.join(u'\n')));
                lines.removeAt(2);
            }
            QCOMPARE(lines, QStringList({u"Writing desktop launcher..."_s, u"Desktop launcher validation passed."_s,
                                         u"Application menu database refreshed."_s}));
        } else {
            const QString start = failure_start.replace(u"{launcher}"_s, plan.launcher_path.text());
            QVERIFY2(run.failure.startsWith(start), qPrintable(run.failure));
            QCOMPARE(run.lines, QStringList{u"Writing desktop launcher..."_s});
        }
    }

    // The launcher is written beside its name and renamed over it: nothing
    // that stands there is written through. An earlier launcher of ours is
    // simply replaced; a link (as a link), or a launcher someone else made,
    // goes to the Trash first, with a log line, where the user can get it
    // back.
    void rewrite_replaces_by_name_data()
    {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<bool>("trashed");
        QTest::newRow("earlier launcher of ours") << u"ours"_s << false;
        // The checks let this through only with overwrite: it names another
        // folder, so it goes to the Trash rather than vanish.
        QTest::newRow("launcher of ours for another folder") << u"ours in another folder"_s << true;
        QTest::newRow("launcher made by hand") << u"hand-made"_s << true;
        QTest::newRow("launcher of ours with a key added") << u"ours plus a key"_s << true;
        // Same thirteen lines, but its program line is the user's now.
        QTest::newRow("launcher of ours with its command edited") << u"ours with an argument"_s << true;
        QTest::newRow("launcher name is a link to a file") << u"link"_s << true;
    }

    void rewrite_replaces_by_name()
    {
        QFETCH(QString, earlier);
        QFETCH(bool, trashed);

        ScopedEnv path("PATH", QFile::encodeName(empty_tools_folder(home_)));
        const DeploymentPlan plan = plan_for(home_, Path(u"/opt/My-Tool/tool"_s));
        const QString launcher = plan.launcher_path.text();
        // A second name of the earlier file, or the file the link names:
        // whatever happens, it keeps its content.
        const QString other = home_.filePath(u"elsewhere.desktop"_s);
        QByteArray old_content = "[Desktop Entry]\nName=Mine\nExec=mine\n";
        if (earlier.startsWith(u"ours")) {
            const GeneratorConfig first = base_config();
            QCOMPARE(
                run_stage(first, earlier.endsWith(u"folder") ? plan_for(home_, Path(u"/srv/My-Tool/tool"_s)) : plan)
                    .failure,
                QString());
            if (earlier.endsWith(u"key"))
                QVERIFY(testing::write_file(launcher, testing::read_file(launcher) + "X-Mine=1\n", 0755));
            if (earlier.endsWith(u"argument")) {
                QByteArray edited = testing::read_file(launcher);
                const qsizetype exec_end = edited.indexOf('\n', edited.indexOf("\nExec=") + 1);
                QVERIFY(exec_end > 0);
                edited.insert(exec_end, " --verbose");
                QVERIFY(testing::write_file(launcher, edited, 0755));
            }
            old_content = testing::read_file(launcher);
        } else {
            QVERIFY(testing::write_file(earlier == u"link" ? other : launcher, old_content, 0600));
        }
        if (earlier == u"link")
            QVERIFY(QFile::link(other, launcher));
        else
            QCOMPARE(::link(QFile::encodeName(launcher).constData(), QFile::encodeName(other).constData()), 0);
        const int other_mode = testing::mode_of(other);

        GeneratorConfig config = base_config();
        config.entry.name = u"Second"_s;
        const StageRun run = run_stage(config, plan);
        QCOMPARE(run.failure, QString());

        QCOMPARE(testing::read_file(other), old_content);
        QCOMPARE(testing::mode_of(other), other_mode);
        QVERIFY(!QFileInfo(launcher).isSymLink());
        const QByteArray bytes = testing::read_file(launcher);
        QVERIFY2(bytes.startsWith("[Desktop Entry]\n") && bytes.contains("\nName=Second\n"), bytes.constData());
        QVERIFY(testing::mode_of(launcher) & 0100);

        const QString in_trash = home_.filePath(u".local/share/Trash/files/My-Tool.desktop"_s);
        const QString moved_line = u"Moved previous launcher to the Trash: My-Tool.desktop"_s;
        QCOMPARE(run.lines.contains(moved_line), trashed);
        QCOMPARE(QFileInfo(in_trash).exists() || QFileInfo(in_trash).isSymLink(), trashed);
        if (trashed) {
            QCOMPARE(QFileInfo(in_trash).isSymLink(), earlier == u"link");
            QCOMPARE(testing::read_file(in_trash), old_content);
        }
        // Nothing is left beside the launcher.
        QCOMPARE(QDir(plan.launcher_dir.text()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"My-Tool.desktop"_s});
    }

    void new_launcher_mode_follows_umask()
    {
        ScopedEnv path("PATH", QFile::encodeName(empty_tools_folder(home_)));
        const DeploymentPlan plan = plan_for(home_, Path(u"/opt/My-Tool/tool"_s));
        const mode_t old_mask = ::umask(027);
        const StageRun run = run_stage(base_config(), plan);
        ::umask(old_mask);
        QCOMPARE(run.failure, QString());
        QCOMPARE(testing::mode_of(plan.launcher_path.text()), 0751);
    }

    void unwritable_launcher_fails_with_system_error()
    {
        ScopedEnv path("PATH", QFile::encodeName(empty_tools_folder(home_)));
        DeploymentPlan plan = plan_for(home_, Path(u"/opt/My-Tool/tool"_s));
        plan.launcher_path = Path(home_.filePath(u"missing/My-Tool.desktop"_s));
        const StageRun run = run_stage(base_config(), plan);
        QCOMPARE(run.failure, testing::system_text(ENOENT) + u": "_s + plan.launcher_path.text());
        QCOMPARE(run.lines, QStringList{u"Writing desktop launcher..."_s});
        QVERIFY(run.percents.empty());
    }

    // What matters about Exec is that a desktop starts the right program, so
    // this reads the launcher the way GLib's own launcher does.
    void desktops_start_the_deployed_program_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");

        QTest::newRow("plain") << u"apps"_s << u"tool"_s;
        QTest::newRow("space in the folder") << u"My Apps"_s << u"tool"_s;
        QTest::newRow("space in the program") << u"apps"_s << u"My Game.x86_64"_s;
        QTest::newRow("double quotes") << u"say \"hi\""_s << u"\"q\""_s;
        QTest::newRow("single quotes") << u"it's"_s << u"'q'"_s;
        QTest::newRow("dollar") << u"$HOME"_s << u"price$5"_s;
        QTest::newRow("backslash") << u"back\\slash"_s << u"a\\\\b\\"_s;
        QTest::newRow("backtick") << u"tick`id`"_s << u"`x`"_s;
        QTest::newRow("ampersand") << u"A&B"_s << u"tool&"_s;
        QTest::newRow("semicolon") << u"a;b"_s << u"tool;"_s;
        QTest::newRow("hash") << u"#1"_s << u"tool#"_s;
        QTest::newRow("parentheses") << u"apps (copy)"_s << u"tool(1)"_s;
        QTest::newRow("tilde inside a name") << u"a~b"_s << u"tool~"_s;
        QTest::newRow("globs, pipes and redirections") << u"a*b?c"_s << u"<d>|e"_s;
        QTest::newRow("percent") << u"100% done"_s << u"run%f"_s;
        QTest::newRow("percent alone") << u"apps"_s << u"%%u"_s;
        QTest::newRow("equals sign") << u"x=y"_s << u"tool"_s;
        QTest::newRow("percent and equals sign") << u"a=b"_s << u"50%"_s;
        QTest::newRow("non-ASCII letters") << u"Programme für Anwendungen"_s << u"café-日本語"_s;
        QTest::newRow("tab, line feed and carriage return") << u"a\tb\nc"_s << u"d\re"_s;
        QTest::newRow("everything at once") << u"My \"$HOME\" & 'you'; #1 (x) ~ 50% `\\`"_s << u"a=b%c d"_s;
    }

    void desktops_start_the_deployed_program()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);

        const std::optional<Path> gio = find_program(u"gio"_s);
        if (!gio || !find_program(u"desktop-file-validate"_s))
            QSKIP("gio (libglib2.0-bin) or desktop-file-utils is not installed (scripts/install-deps test)");
        // The launcher must be judged by itself, not found through another data folder.
        ScopedEnv data_home("XDG_DATA_HOME", {}, true);
        const QString marker = home_.filePath(u"started-as"_s);
        const Path binary = Path(home_.filePath(u"deploy"_s)).joined(folder).joined(file);
        QVERIFY(QDir().mkpath(binary.parent().text()));
        // The program writes how it was started; $0 is the path it was run by.
        QVERIFY(testing::write_file(binary.text(),
                                    "#!/bin/sh\nprintf '%s' \"$0\" > '" + QFile::encodeName(marker) + "'\n", 0755));
        const DeploymentPlan plan = plan_for(home_, binary, u"Awkward"_s);

        const StageRun run = run_stage(base_config(), plan);
        QCOMPARE(run.failure, QString());
        QVERIFY2(run.lines.contains(u"Desktop launcher validation passed."_s), qPrintable(run.lines.join(u'\n')));
        const QByteArray launcher = testing::read_file(plan.launcher_path.text());
        QCOMPARE(launcher.count('\n'), 13);

        const ProcessResult launch = run_captured(*gio, {u"launch"_s, plan.launcher_path.text()});
        QVERIFY2(launch.exit_status == 0, qPrintable(launch.standard_error + u"\n"_s + QString::fromUtf8(launcher)));
        QTRY_COMPARE_WITH_TIMEOUT(testing::read_file(marker), binary.native(), 20000);
    }

    // Whatever is typed or pasted into a text field, the launcher keeps its
    // thirteen lines, and GLib's own reader of key files sees the same keys.
    void hostile_values_stay_on_their_line_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("read_back");
        QTest::addColumn<bool>("valid");

        QTest::newRow("name: line feed before a key")
            << u"Name"_s << u"Tool\nExec=/bin/false"_s << u"Tool Exec=/bin/false"_s << true;
        QTest::newRow("name: CR, VT, FF") << u"Name"_s << u"A\rB\vC\fD"_s << u"A B C D"_s << true;
        QTest::newRow("name: NEL, U+2028, U+2029") << u"Name"_s << u"A\u0085B\u2028C\u2029D"_s << u"A B C D"_s << true;
        QTest::newRow("name: other controls and DEL dropped")
            << u"Name"_s << u"\u0001A\u001BB\u007FC\tD\u0000"_s << u"ABCD"_s << true;
        QTest::newRow("name: a new group")
            << u"Name"_s << u"\n[Desktop Action x]\nExec=evil"_s << u"[Desktop Action x] Exec=evil"_s << true;
        QTest::newRow("generic name: CR LF before a key")
            << u"GenericName"_s << u"Editor\r\nIcon=/tmp/evil.png"_s << u"Editor  Icon=/tmp/evil.png"_s << true;
        QTest::newRow("comment: line separator and a backslash")
            << u"Comment"_s << u"One\u2028Two\\nThree"_s << u"One Two\\nThree"_s << true;
        QTest::newRow("comment: breaks at both ends")
            << u"Comment"_s << u"\u0085\u2029 lead and trail \v\r"_s << u"lead and trail"_s << true;
        QTest::newRow("categories: breaks at both ends")
            << u"Categories"_s << u"\nUtility;\r\n"_s << u"Utility;"_s << true;
        QTest::newRow("categories: controls dropped")
            << u"Categories"_s << u"Utility;\u0001Development;\u007F"_s << u"Utility;Development;"_s << true;
        // The category list itself is then wrong, which the validator says,
        // but it stays one value.
        QTest::newRow("categories: line feed before a key")
            << u"Categories"_s << u"Utility;\nExec=/bin/false"_s << u"Utility; Exec=/bin/false;"_s << false;
        QTest::newRow("keywords: line feed before a key")
            << u"Keywords"_s << u"edit\nExec=/bin/false"_s << u"edit Exec=/bin/false;"_s << true;
        QTest::newRow("keywords: U+2028 and FF") << u"Keywords"_s << u"a\u2028b\fc"_s << u"a b c;"_s << true;
    }

    void hostile_values_stay_on_their_line()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, read_back);
        QFETCH(bool, valid);

        if (!find_program(u"desktop-file-validate"_s))
            QSKIP("desktop-file-utils is not installed (scripts/install-deps test)");
        const std::optional<Path> python = glib_python();
        if (!python)
            QSKIP("python3-gi, GLib's key-file reader for Python, is not installed (scripts/install-deps test)");
        GeneratorConfig config = base_config();
        QString *field = key == u"Name"_s          ? &config.entry.name
                         : key == u"GenericName"_s ? &config.entry.generic_name
                         : key == u"Comment"_s     ? &config.entry.comment
                         : key == u"Categories"_s  ? &config.entry.categories
                                                   : &config.entry.keywords;
        *field = value;
        const DeploymentPlan plan = plan_for(home_, Path(u"/opt/My-Tool/tool"_s));

        const StageRun run = run_stage(config, plan);
        if (valid) {
            QCOMPARE(run.failure, QString());
        } else {
            QVERIFY2(run.failure.startsWith(u"Desktop launcher validation failed:\n"_s), qPrintable(run.failure));
        }

        // Thirteen lines, whichever characters a reader splits lines on.
        const QString text = QString::fromUtf8(testing::read_file(plan.launcher_path.text()));
        static const QRegularExpression breaks(u"\r\n|[\n\v\f\r\u0085\u2028\u2029]"_s);
        QCOMPARE(text.split(breaks).size(), 14);

        const ProcessResult read = run_captured(*python, {u"-c"_s, glib_reader, plan.launcher_path.text()});
        QVERIFY2(read.exit_status == 0, qPrintable(read.standard_error));
        const QJsonArray groups = QJsonDocument::fromJson(read.standard_output.toUtf8()).array();
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.at(0).toArray().at(0).toString(), u"Desktop Entry"_s);
        QStringList keys;
        QMap<QString, QString> values;
        for (const QJsonValue &pair : groups.at(0).toArray().at(1).toArray()) {
            keys << pair.toArray().at(0).toString();
            values.insert(keys.last(), pair.toArray().at(1).toString());
        }
        QCOMPARE(keys, QStringList({u"Version"_s, u"Name"_s, u"GenericName"_s, u"Comment"_s, u"Exec"_s, u"TryExec"_s,
                                    u"Icon"_s, u"Terminal"_s, u"Type"_s, u"Categories"_s, u"Keywords"_s,
                                    u"StartupNotify"_s}));
        QCOMPARE(values.value(key), read_back);
        QCOMPARE(values.value(u"Exec"_s), u"/opt/My-Tool/tool"_s);
        QCOMPARE(values.value(u"Icon"_s), u"/opt/My-Tool/icon.png"_s);
    }

    // A launcher text the validator refuses fails the run in its checks,
    // before anything is created, with the message the written launcher
    // gives, naming the launcher's path.
    void invalid_launcher_fails_before_anything_is_made_data()
    {
        // A field changed from the plain request; "program" and "parent" are
        // the final names of the program and of the parent folder.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");

        QTest::newRow("unregistered category") << u"categories"_s << u"Games;"_s;
        QTest::newRow("DEL in the program's name") << u"program"_s << u"my\u007Ftool"_s;
        QTest::newRow("escape character in the parent folder") << u"parent"_s << u"Apps\u001B[1m"_s;
        QTest::newRow("trailing backslash in the categories") << u"categories"_s << u"Utility\\"_s;
    }

    void invalid_launcher_fails_before_anything_is_made()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);

        if (!find_program(u"desktop-file-validate"_s) || !find_program(u"update-desktop-database"_s))
            QSKIP("desktop-file-utils is not installed (scripts/install-deps test)");
        const TempHome &home = home_;
        const QString program = field == u"program"_s ? value : u"tool"_s;
        const QString parent = field == u"parent"_s ? value : u"Apps"_s;
        QVERIFY(testing::make_entries(home.path(), {u"x:src/"_s + program, u"f:src/icon.png"_s, u"d:"_s + parent,
                                                    u"d:.local/share/applications"_s}));
        GeneratorConfig config = testing::my_tool_request(home.filePath(u"src/"_s + program),
                                                          home.filePath(u"src/icon.png"_s), home.filePath(parent));
        if (field == u"categories"_s)
            config.entry.categories = value;
        const QMap<QByteArray, QByteArray> before = snapshot(home.path());

        const QString message = run_deployment(config);
        QCOMPARE(snapshot(home.path()), before);
        // Nothing is left of the check itself either.
        QCOMPARE(QDir(home.runtime_path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{u"launchwright"_s});

        // The same launcher, written and then validated by the stage.
        RecordingReporter recorder;
        const DeploymentPlan plan = plan_deployment(config, recorder.reporter());
        const StageRun written = run_stage(config, plan);
        const QString launcher = home.filePath(u".local/share/applications/My-Tool.desktop"_s);
        QVERIFY2(written.failure.startsWith(u"Desktop launcher validation failed:\n%1: error: "_s.arg(launcher)),
                 qPrintable(written.failure));
        QCOMPARE(message, written.failure);
    }

    // A validator that hangs in the checks ends there at its time limit,
    // with nothing made and no process left.
    void hung_validator_in_the_checks()
    {
        const TempHome &home = home_;
        const QString tools = empty_tools_folder(home);
        const QString pid_file = home.filePath(u"validator.pid"_s);
        QVERIFY(testing::write_file(tools + u"/desktop-file-validate"_s,
                                    "#!/bin/sh\necho $$ > '" + QFile::encodeName(pid_file) + "'\nexec sleep 600\n",
                                    0755));
        ScopedEnv path("PATH", QFile::encodeName(tools) + ":/usr/bin:/bin");
        QVERIFY(testing::make_entries(home.path(), {u"x:src/tool"_s, u"f:src/icon.png"_s, u"d:Apps"_s}));
        const GeneratorConfig config = testing::my_tool_request(
            home.filePath(u"src/tool"_s), home.filePath(u"src/icon.png"_s), home.filePath(u"Apps"_s));
        RecordingReporter recorder;
        const DeploymentPlan plan = plan_deployment(config, recorder.reporter());
        const QMap<QByteArray, QByteArray> before = snapshot(home.path());

        QString message;
        try {
            check_launcher_text(launcher_text(config.entry, plan.binary_target, plan.icon_target), plan.launcher_path,
                                recorder.reporter(), RunLimits{std::chrono::milliseconds(300)});
        } catch (const DeployError &error) {
            message = error.message();
        }
        QCOMPARE(message, time_limit_text(Path(tools + u"/desktop-file-validate"_s), std::chrono::milliseconds(300)));
        const int group = testing::read_file(pid_file).trimmed().toInt();
        QVERIFY(group > 0);
        QTRY_COMPARE_WITH_TIMEOUT(testing::group_members(group), QList<int>(), 2000);
        QFile::remove(pid_file);
        QCOMPARE(snapshot(home.path()), before);
        // The temporary launcher is gone with its folder.
        QCOMPARE(QDir(home.runtime_path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    // Once the launcher is written and valid, a menu refresh that hangs is
    // ended at its time limit and only logged: the run succeeds. A stop asked
    // for while it hangs ends the wait at once.
    void hung_refresher_is_a_warning_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("time limit") << false;
        QTest::newRow("stopped") << true;
    }
    void hung_refresher_is_a_warning()
    {
        QFETCH(bool, stop);
        const QString tools = empty_tools_folder(home_);
        QVERIFY(testing::write_file(tools + u"/update-desktop-database"_s, "#!/bin/sh\nexec sleep 600\n", 0755));
        ScopedEnv path("PATH", QFile::encodeName(tools) + ":/usr/bin:/bin");
        const DeploymentPlan plan = plan_for(home_, Path(u"/opt/My-Tool/tool"_s));
        const std::chrono::milliseconds limit = stop ? std::chrono::seconds(60) : std::chrono::milliseconds(300);

        std::stop_source source;
        RecordingReporter recorder;
        Reporter reporter = recorder.reporter();
        reporter.stop = source.get_token();
        std::thread stopper;
        if (stop)
            stopper = std::thread([&source] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                source.request_stop();
            });
        QElapsedTimer timer;
        timer.start();
        QString failure;
        try {
            run_launcher_stage(base_config(), plan, reporter, RunLimits{limit});
        } catch (const DeployError &error) {
            failure = error.message();
        }
        if (stopper.joinable())
            stopper.join();
        QVERIFY2(timer.elapsed() < 10000, "the refresh was waited out");
        QVERIFY(QFile::exists(plan.launcher_path.text()));
        if (stop) {
            QCOMPARE(failure, stopped_text());
        } else {
            QCOMPARE(failure, QString());
            QCOMPARE(recorder.lines.last(), u"Menu refresh failed; launcher was still created: "_s +
                                                time_limit_text(Path(tools + u"/update-desktop-database"_s), limit));
        }
    }

    // The launcher folder is where the menu reads the user's launchers:
    // XDG_DATA_HOME's when that holds an absolute path.
    void launcher_folder_follows_xdg_data_home_data()
    {
        // "@" stands for the temporary home; "-" for an unset variable.
        // A launcher folder that cannot be made is refused in the checks.
        QTest::addColumn<QByteArray>("data_home");
        QTest::addColumn<QString>("launcher_dir");
        QTest::addColumn<QString>("failure");

        QTest::newRow("unset") << QByteArray("-") << u"@/.local/share/applications"_s << QString();
        QTest::newRow("empty") << QByteArray("") << u"@/.local/share/applications"_s << QString();
        QTest::newRow("relative is ignored") << QByteArray("data") << u"@/.local/share/applications"_s << QString();
        QTest::newRow("absolute") << QByteArray("@/data") << u"@/data/applications"_s << QString();
        QTest::newRow("absolute, not yet made")
            << QByteArray("@/new/data") << u"@/new/data/applications"_s << QString();
        QTest::newRow("a file in the way")
            << QByteArray("@/src/icon.png/data") << QString()
            << u"Cannot make the launcher folder: @/src/icon.png is in the way and is not a folder."_s;
    }

    void launcher_folder_follows_xdg_data_home()
    {
        QFETCH(QByteArray, data_home);
        QFETCH(QString, launcher_dir);
        QFETCH(QString, failure);

        const TempHome &home = home_;
        ScopedEnv path("PATH", QFile::encodeName(empty_tools_folder(home)));
        QVERIFY(testing::make_entries(home.path(), {u"x:src/tool"_s, u"f:src/icon.png"_s, u"d:Apps"_s, u"d:data"_s}));
        const QByteArray base = QFile::encodeName(home.path());
        ScopedEnv xdg("XDG_DATA_HOME", QByteArray(data_home).replace('@', base), data_home == "-");
        ScopedCurrentDir cwd(home.path());
        const GeneratorConfig config = testing::my_tool_request(
            home.filePath(u"src/tool"_s), home.filePath(u"src/icon.png"_s), home.filePath(u"Apps"_s));
        const QString folder = QString(launcher_dir).replace(u'@', home.path());
        const QString launcher = folder + u"/My-Tool.desktop"_s;

        RecordingReporter recorder;
        QString message;
        if (!failure.isEmpty()) {
            const QMap<QByteArray, QByteArray> before = snapshot(home.path());
            QCOMPARE(run_deployment(config), failure.replace(u'@', home.path()));
            QCOMPARE(snapshot(home.path()), before);
            return;
        }
        try {
            message = execute_plan(config, check_and_plan(config, recorder.reporter()), recorder.reporter());
        } catch (const DeployError &error) {
            QFAIL(qPrintable(error.message()));
        }
        QVERIFY(recorder.lines.contains(u"Desktop launcher: "_s + launcher));
        QVERIFY(message.endsWith(u"\nLauncher: "_s + launcher));
        QVERIFY(testing::read_file(launcher).startsWith("[Desktop Entry]\n"));
        // No launcher anywhere else in the home.
        QDirIterator it(home.path(), {u"*.desktop"_s}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext())
            found << it.next();
        QCOMPARE(found, QStringList{launcher});
    }

    // The launcher's file name must fit in one directory entry (255 bytes);
    // a longer one is refused before anything is created.
    // The launcher folder needs a real home folder; expanding "~" in the
    // form's paths is another matter and is left as it is.
  private:
    testing::HomeFixture home_;
};

int main(int argc, char *argv[])
{
    // Launchers are UTF-8 and the tools we start must read them, and the
    // non-ASCII paths, that way; system error texts are then in English.
    qputenv("LC_ALL", "C.UTF-8");
    QCoreApplication app(argc, argv);
    TestLauncherStage test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_launcher_stage.moc"
