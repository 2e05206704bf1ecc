// launchwright-cli's list and remove, and deploy --from-launcher, run as a
// real process on a temporary home where the engine deployed two
// applications beside a launcher written by hand and a look-alike.

#include "deploy/launcher/launcher_text.h"
#include "deployed_world.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::DeployedWorld;
using launchwright::testing::TempHome;

namespace {

// Run adds line splitting to the result that finish_program returns. Empty parts are dropped, so
// the final newline adds no entry, and a blank line in the output goes unseen by comparisons that
// use out_lines.
struct Run : testing::ProgramRun {
    QStringList out_lines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

// Binds a test to one deployed world under its temporary home. A test builds it, checks failure,
// then starts the program through run and compares output and files, with "@" in arguments and
// expected texts expanded by at. Because the home's path differs from run to run, expected texts
// have to go through at or the world's own paths.
class Fixture {
  public:
    // A constructor has no result to return and QVERIFY2 works only inside a test function, so a
    // setup error is kept as text in failure. An empty text means the world is complete; the tests
    // check it before they run the program.
    explicit Fixture(const TempHome &home) : failure(testing::make_deployed_world(home.path(), world)) {}

    // "@" stands for the home.
    QString at(QString text) const { return text.replace(u'@', world.home); }

    // `tools` goes first on PATH; `standard_output` is a file to write to.
    Run run(const QStringList &args, const QString &tools = {}, const QString &standard_output = {}) const
    {
        // Starts empty instead of copying the test's own environment, so settings of the user,
        // such as XDG directories, cannot lead the program out of the temporary home.
        QProcessEnvironment env;
        env.insert(u"HOME"_s, world.home);
        // The colon is added only together with tools. A PATH that began with a bare colon would
        // make the shell rules search the current directory first. With tools "/h/tools" the value
        // is "/h/tools:/usr/local/bin:/usr/bin:/bin".
        env.insert(u"PATH"_s, (tools.isEmpty() ? QString() : tools + u':') + u"/usr/local/bin:/usr/bin:/bin"_s);
        // Keeps system messages untranslated, so they can be compared word for word, while the
        // UTF-8 character set still lets names such as Größe through.
        env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        testing::pass_sanitizer_options(env);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(world.home);
        // Once redirected to a file, the output is no longer captured by QProcess, so out stays
        // empty and a test can judge only the exit code and standard error.
        if (!standard_output.isEmpty())
            process.setStandardOutputFile(standard_output);
        QStringList expanded;
        for (const QString &arg : args)
            expanded << at(arg);
        // The arguments go to the program as a list with no shell between, so "My Tool" arrives as
        // one argument without quoting.
        process.start(QStringLiteral(LAUNCHWRIGHT_CLI), expanded);
        return Run{testing::finish_program(process)};
    }

    QStringList snapshot() const { return testing::tree_snapshot(world.home); }

    // Has to stay declared before failure: members are initialised in this order, and the
    // initialiser of failure is what fills world. The other way round, the world would be filled
    // before it was constructed.
    DeployedWorld world;
    QString failure;
};

// "Größe" as earlier versions deployed it, when names kept only ASCII
// letters: folder Apps/Gr-e and launcher Gr-e.desktop, byte for byte as they
// wrote them. Returns the launcher's path, or an empty text.
QString make_old_rule_deployment(const launchwright::testing::DeployedWorld &world)
{
    // The two letters "öß" between "Gr" and "e" became a single hyphen under the old rule, hence
    // Gr-e.
    const QString folder = world.apps + u"/Gr-e"_s;
    if (!testing::write_file(folder + u"/groesse"_s, "#!/bin/sh\nexit 0\n", 0755) ||
        !testing::write_file(folder + u"/groesse.png"_s, "png"))
        return {};
    // Only the entry of this request is used. The fields not set below keep what my_tool_request
    // puts there.
    GeneratorConfig config = testing::my_tool_request(QString(), QString(), QString());
    config.entry.name = u"Größe"_s;
    config.entry.generic_name = u"Größenrechner"_s;
    config.entry.comment = u"Misst Größen."_s;
    const QString launcher = world.launcher_dir + u"/Gr-e.desktop"_s;
    // The paths handed over lie in the old folder, so the launcher points at the program and icon
    // written above and not at a folder named by the present rule.
    const QString text = launcher_text(config.entry, Path(folder + u"/groesse"_s), Path(folder + u"/groesse.png"_s));
    return testing::write_file(launcher, text.toUtf8(), 0755) ? launcher : QString();
}

// Gives the last log line a removal should end with, which depends on whether the machine has the
// tool. The lookup uses the PATH of the test process while run sets one of its own, so both must
// agree on whether the tool is there.
QString refresh_line()
{
    return QStandardPaths::findExecutable(u"update-desktop-database"_s).isEmpty()
               ? u"update-desktop-database not found; menu refresh skipped."_s
               : u"Application menu database refreshed."_s;
}

} // namespace

// Each private slot is a test that Qt Test finds by itself, except that init and cleanup run
// around every test and every data row, and a slot ending in _data supplies the rows for the slot
// of the same name. Each row therefore starts from a fresh home, and what one removes or deploys
// is never seen by the next.
class TestCliApplications : public QObject {
    Q_OBJECT

  private slots:
    // A failure here makes Qt Test skip the test function, so no Fixture is built on a home that
    // did not start.
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void list_shows_exactly_its_own()
    {
        Fixture fx(home_);
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        Run run = fx.run({u"list"_s});
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.err, QString());
        const QString game_line = fx.at(u"Game Box\t@/Apps/Game-Box\t@/.local/share/applications/Game-Box.desktop"_s);
        const QString tool_line = fx.at(u"My Tool\t@/Apps/My-Tool\t@/.local/share/applications/My-Tool.desktop"_s);
        // The whole output is compared, in order, so the launcher written by hand or the
        // look-alike would show up as an extra line and fail the test.
        QCOMPARE(run.out_lines(), QStringList({game_line, tool_line}));

        // What is gone is marked, once.
        QVERIFY(QFile::remove(fx.world.game_program()));
        // Game Box loses only its program, My Tool its whole folder. The program of My Tool is
        // gone as well, yet its line carries the folder mark alone.
        QVERIFY(QDir(fx.world.tool_folder()).removeRecursively());
        run = fx.run({u"list"_s});
        // An incomplete deployment is something to report, not an error of list, so the exit code
        // stays 0.
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out_lines(),
                 QStringList({game_line + u"\tprogram missing"_s, tool_line + u"\tdeployment folder missing"_s}));

        run = fx.run({u"list"_s, u"--json"_s});
        QCOMPARE(run.exit_code, 0);
        // Output that is not valid JSON parses to a null document with an empty array, which the
        // size check below catches.
        const QJsonArray array = QJsonDocument::fromJson(run.out.toUtf8()).array();
        QCOMPARE(array.size(), 2);
        const QJsonObject game = array.at(0).toObject();
        QCOMPARE(game.value(u"name"_s).toString(), u"Game Box"_s);
        QCOMPARE(game.value(u"deployment_folder"_s).toString(), fx.world.game_folder());
        QCOMPARE(game.value(u"launcher"_s).toString(), fx.world.game_launcher());
        QCOMPARE(game.value(u"program"_s).toString(), fx.world.game_program());
        // The default given to toBool is the opposite of the expected value here and below. A key
        // that is absent or not a boolean then fails the comparison instead of passing by
        // accident.
        QCOMPARE(game.value(u"deployment_folder_missing"_s).toBool(true), false);
        QCOMPARE(game.value(u"program_missing"_s).toBool(false), true);
        QCOMPARE(array.at(1).toObject().value(u"deployment_folder_missing"_s).toBool(false), true);
    }

    void remove_dry_run_changes_nothing()
    {
        Fixture fx(home_);
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        // One snapshot serves both dry runs. It is compared after the second, so a change made by
        // either would show.
        const QStringList before = fx.snapshot();
        Run run = fx.run({u"remove"_s, u"--dry-run"_s, u"My Tool"_s});
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out_lines(),
                 QStringList({fx.at(u"Target application directory: @/Apps/My-Tool"_s),
                              fx.at(u"Desktop launcher: @/.local/share/applications/My-Tool.desktop"_s),
                              fx.at(u"Would move to the Trash: @/Apps/My-Tool"_s),
                              fx.at(u"Would move to the Trash: @/.local/share/applications/"
                                    "My-Tool.desktop"_s),
                              u"Dry run: nothing was changed."_s}));
        // The first run used the display name with its space; this one uses the folder form with
        // the hyphen. Both have to find the application.
        run = fx.run({u"remove"_s, u"--dry-run"_s, u"--json"_s, u"Game-Box"_s});
        QCOMPARE(run.exit_code, 0);
        const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(result.value(u"outcome"_s).toString(), u"success"_s);
        // Order counts in the comparison: the folder comes first, then the launcher.
        QCOMPARE(result.value(u"moves"_s).toArray(), QJsonArray({fx.world.game_folder(), fx.world.game_launcher()}));
        QCOMPARE(fx.snapshot(), before);
    }

    void remove_moves_one_application()
    {
        Fixture fx(home_);
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        Run run = fx.run({u"remove"_s, u"--json"_s, u"Game Box"_s});
        QCOMPARE(run.exit_code, 0);
        const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(result.value(u"outcome"_s).toString(), u"success"_s);
        // The message contains a blank line, which out_lines would drop, so the exact text is
        // checked through JSON.
        QCOMPARE(result.value(u"message"_s).toString(), u"Application removed: Game Box\n\nMoved to the Trash:\n"_s +
                                                            fx.world.game_folder() + u'\n' + fx.world.game_launcher());
        QCOMPARE(result.value(u"target_directory"_s).toString(), fx.world.game_folder());
        QCOMPARE(result.value(u"launcher"_s).toString(), fx.world.game_launcher());
        // The refresh has to be the last entry of the log, since it follows the moves.
        QCOMPARE(result.value(u"log"_s).toArray().last().toString(), refresh_line());
        // A Trash directory keeps the moved items under files and a .trashinfo record for each
        // under info. This line checks the content of the folder, the next the record of the
        // launcher.
        QVERIFY(QFileInfo(fx.world.trash + u"/files/Game-Box/GameBox/bin/game"_s).isFile());
        QVERIFY(QFileInfo(fx.world.trash + u"/info/Game-Box.desktop.trashinfo"_s).isFile());

        // Listing again shows that the removed application is no longer known and that the other
        // one was left whole, without any mark.
        run = fx.run({u"list"_s});
        QCOMPARE(run.out_lines(), QStringList({fx.at(u"My Tool\t@/Apps/My-Tool\t@/.local/share/applications/"
                                                     "My-Tool.desktop"_s)}));
    }

    // Once both are in the Trash, a menu refresh that cannot even start is
    // a warning: the removal succeeds and says so.
    void remove_with_a_broken_refresher()
    {
        Fixture fx(home_);
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        const QString tools = fx.at(u"@/tools"_s);
        // The file is executable, so a search of PATH finds it, but starting it fails because its
        // interpreter does not exist. That differs from a missing tool, which refresh_line covers
        // with another message. Being first on PATH, it also hides a real one.
        QVERIFY(testing::write_file(tools + u"/update-desktop-database"_s, "#!/nonexistent/interpreter\n", 0755));
        const Run run = fx.run({u"remove"_s, u"--json"_s, u"My Tool"_s}, tools);
        QCOMPARE(run.exit_code, 0);
        const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(result.value(u"outcome"_s).toString(), u"success"_s);
        // Only the beginning is fixed; the reason after the colon is left open and is printed with
        // the whole output if the check fails.
        QVERIFY2(result.value(u"log"_s).toArray().last().toString().startsWith(
                     u"Menu refresh failed; the launcher was still removed: "_s),
                 qPrintable(run.out));
        QVERIFY(!QFileInfo::exists(fx.world.tool_launcher()));
    }

    // Standard output on a full device: the listing or the result is lost,
    // so the program says so on standard error and exits 1.
    void full_standard_output_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("list") << QStringList{u"list"_s};
        QTest::newRow("list as JSON") << QStringList{u"list"_s, u"--json"_s};
        QTest::newRow("remove as JSON") << QStringList{u"remove"_s, u"--json"_s, u"My Tool"_s};
    }
    void full_standard_output()
    {
        QFETCH(QStringList, args);
        Fixture fx(home_);
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        if (!QFileInfo::exists(u"/dev/full"_s))
            QSKIP("this system has no /dev/full");
        // Opening /dev/full succeeds and every write to it fails with ENOSPC, so the error appears
        // only when the program really writes its output out.
        const Run run = fx.run(args, {}, u"/dev/full"_s);
        QCOMPARE(run.exit_code, 1);
        // The reason is taken from the C library through c_system_text, so the expected text
        // follows the wording of the system the test runs on.
        QCOMPARE(run.err,
                 u"launchwright-cli: cannot write to standard output: "_s + testing::c_system_text(ENOSPC) + u'\n');
    }

    // Exit code 1 stands for a request that was understood but refused because of what is in the
    // home, 2 for a wrong command line, which also brings the hint at --help. The error texts may
    // hold "@", expanded when they are compared.
    void remove_refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("error");
        QTest::newRow("an unknown name") << QStringList{u"remove"_s, u"Nothing"_s} << 1
                                         << u"No application named Nothing was deployed with Launchwright (looked in "
                                            "@/.local/share/applications).\n"_s;
        // Even with --json the refusal is expected as plain text on standard error.
        QTest::newRow("a launcher written by hand")
            << QStringList{u"remove"_s, u"--json"_s, u"Notes"_s} << 1
            << u"@/.local/share/applications/Notes.desktop was not written by Launchwright, so it is left alone.\n"_s;
        QTest::newRow("no name") << QStringList{u"remove"_s} << 2
                                 << u"launchwright-cli: Missing application name.\n"
                                    "Try 'launchwright-cli remove --help' for more information.\n"_s;
        // My Tool exists and could be removed, so together with the snapshot this row shows that
        // the whole command line is checked before anything moves.
        QTest::newRow("two names") << QStringList{u"remove"_s, u"My Tool"_s, u"Game Box"_s} << 2
                                   << u"launchwright-cli: Unexpected argument 'Game Box'.\n"
                                      "Try 'launchwright-cli remove --help' for more information.\n"_s;
        QTest::newRow("an option of deploy") << QStringList{u"remove"_s, u"--overwrite"_s, u"My Tool"_s} << 2
                                             << u"launchwright-cli: Unknown option 'overwrite'.\n"
                                                "Try 'launchwright-cli remove --help' for more information.\n"_s;
    }
    void remove_refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit_code);
        QFETCH(QString, error);
        Fixture fx(home_);
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        // Taken after the world is built and before the program runs, so the comparison at the end
        // shows changes made by the program alone.
        const QStringList before = fx.snapshot();
        const Run run = fx.run(args);
        QCOMPARE(run.exit_code, exit_code);
        QCOMPARE(run.err, fx.at(error));
        QCOMPARE(fx.snapshot(), before);
    }

    // A deployment made when names kept only ASCII letters is still listed,
    // redeployed from its launcher (into the folder the name has now, with
    // the log saying where the earlier one stays) and removed by its name.
    void old_rule_deployment_still_recognised()
    {
        Fixture fx(home_);
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        const QString launcher = make_old_rule_deployment(fx.world);
        QVERIFY(!launcher.isEmpty());
        const QString old_line = fx.at(u"Größe\t@/Apps/Gr-e\t@/.local/share/applications/Gr-e.desktop"_s);
        Run run = fx.run({u"list"_s});
        QCOMPARE(run.exit_code, 0);
        // The two applications of the fixture are listed too, so this looks for one line instead
        // of comparing the whole output.
        QVERIFY2(run.out_lines().contains(old_line), qPrintable(run.out));

        QVERIFY(testing::write_file(fx.at(u"@/src/groesse"_s), "#!/bin/sh\nexit 0\n", 0755));
        // There is no --overwrite, because the name now leads to Apps/Größe, which does not exist
        // yet. --binary is needed since a launcher of the program's own gives no program to
        // deploy.
        run = fx.run({u"deploy"_s, u"--from-launcher"_s, launcher, u"--binary"_s, u"@/src/groesse"_s, u"--icon"_s,
                      u"@/src/mytool.png"_s});
        QVERIFY2(run.exit_code == 0, qPrintable(run.err));
        QVERIFY2(run.out_lines().contains(
                     fx.at(u"An earlier deployment of Größe stays in @/Apps/Gr-e with its launcher "
                           "@/.local/share/applications/Gr-e.desktop: earlier versions kept only ASCII letters in "
                           "folder names. Remove it when it is no longer needed."_s)),
                 qPrintable(run.out));
        QVERIFY(QFileInfo(fx.at(u"@/Apps/Größe/groesse"_s)).isFile());
        const QString new_line = fx.at(u"Größe\t@/Apps/Größe\t@/.local/share/applications/Größe.desktop"_s);
        run = fx.run({u"list"_s});
        // Both deployments carry the same name and are listed side by side; the redeploy neither
        // replaces nor hides the earlier one.
        QVERIFY2(run.out_lines().contains(old_line) && run.out_lines().contains(new_line), qPrintable(run.out));

        // The name finds the launcher named as the rule names it now first,
        // then the earlier one.
        run = fx.run({u"remove"_s, u"Größe"_s});
        QVERIFY2(run.exit_code == 0, qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(fx.at(u"@/Apps/Größe"_s)));
        // The same command as before now reaches the earlier deployment, because the one with the
        // present folder name is gone.
        run = fx.run({u"remove"_s, u"Größe"_s});
        QVERIFY2(run.exit_code == 0, qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(fx.at(u"@/Apps/Gr-e"_s)));
        QVERIFY(!QFileInfo::exists(launcher));
        QVERIFY(QFileInfo(fx.world.trash + u"/files/Gr-e/groesse"_s).isFile());
        run = fx.run({u"list"_s});
        QVERIFY(!run.out.contains(u"Größe"_s));
    }

    // A redeploy started from the launcher writes the same launcher again,
    // except for what the options beside it change.
    void redeploy_from_its_launcher_data()
    {
        QTest::addColumn<QStringList>("extra");
        // A flat list of pairs: the text at an even position is expected in the launcher as it
        // stands, the one after it is what the redeploy should put in its place.
        QTest::addColumn<QStringList>("changes");
        // The leading "=" and the closing newline make the text match only where the program path
        // is the entire value of a key, not where it is part of a longer one.
        QTest::newRow("a new program") << QStringList{u"--binary"_s, u"@/src/newtool"_s}
                                       << QStringList{u"=@/Apps/My-Tool/mytool\n"_s, u"=@/Apps/My-Tool/newtool\n"_s};
        QTest::newRow("a new program and description")
            << QStringList{u"--binary"_s, u"@/src/newtool"_s, u"--comment"_s, u"Builds things."_s}
            << QStringList{u"=@/Apps/My-Tool/mytool\n"_s, u"=@/Apps/My-Tool/newtool\n"_s,
                           u"Comment=Launch My Tool.\n"_s, u"Comment=Builds things.\n"_s};
    }
    void redeploy_from_its_launcher()
    {
        QFETCH(QStringList, extra);
        QFETCH(QStringList, changes);
        Fixture fx(home_);
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        QVERIFY(testing::write_file(fx.at(u"@/src/newtool"_s), "#!/bin/sh\nexit 0\n", 0755));
        // Read before the deploy, which writes to this same file; read afterwards, it would be
        // compared with itself.
        QString expected = QString::fromUtf8(testing::read_file(fx.world.tool_launcher()));
        for (qsizetype k = 0; k < changes.size(); k += 2) {
            // replace does nothing when the text is absent. This check stops the test at a pair
            // that no longer fits the launcher, instead of leaving a puzzling difference at the
            // end.
            QVERIFY(expected.contains(fx.at(changes.at(k))));
            expected.replace(fx.at(changes.at(k)), fx.at(changes.at(k + 1)));
        }

        // --overwrite is needed because the launcher leads back to Apps/My-Tool, which already
        // exists.
        const Run run = fx.run(QStringList{u"deploy"_s, u"--from-launcher"_s, fx.world.tool_launcher(), u"--icon"_s,
                                           u"@/src/mytool.png"_s, u"--overwrite"_s} +
                               extra);
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out_lines().value(0), u"Profile filled from launcher: "_s + fx.world.tool_launcher());
        QCOMPARE(QString::fromUtf8(testing::read_file(fx.world.tool_launcher())), expected);
    }

    // A launcher written by hand gives its program from Exec; its theme icon
    // is no file, so the icon is asked for.
    // A launcher saved by an editor with CR LF line ends reads as one with
    // LF ends.
    void deploy_from_a_hand_made_launcher_data()
    {
        QTest::addColumn<bool>("crlf");
        QTest::newRow("LF line ends") << false;
        QTest::newRow("CR LF line ends") << true;
    }
    void deploy_from_a_hand_made_launcher()
    {
        QFETCH(bool, crlf);
        Fixture fx(home_);
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        // Rewrites the launcher in place before the program sees it; both rows then have to give
        // the same results.
        if (crlf)
            QVERIFY(testing::write_file(fx.world.notes_launcher(),
                                        testing::read_file(fx.world.notes_launcher()).replace("\n", "\r\n")));
        Run run = fx.run({u"deploy"_s, u"--from-launcher"_s, fx.world.notes_launcher(), u"--dry-run"_s});
        // Only --icon is reported missing although --binary was not given either, which shows that
        // the program was taken from the launcher.
        QCOMPARE(run.exit_code, 2);
        // Only the first line is compared; what follows it on standard error is left open.
        QCOMPARE(run.err.section(u'\n', 0, 0), u"launchwright-cli: Missing option --icon."_s);

        run = fx.run({u"deploy"_s, u"--from-launcher"_s, fx.world.notes_launcher(), u"--icon"_s, u"@/src/mytool.png"_s,
                      u"--parent"_s, u"@/NewApps"_s, u"--dry-run"_s});
        QVERIFY2(run.exit_code == 0, qPrintable(run.err));
        const QStringList lines = run.out_lines();
        QCOMPARE(lines.value(0), u"Profile filled from launcher: "_s + fx.world.notes_launcher());
        // The folder My Notes has a space in its name, so the path comes out whole only if the
        // Exec value is split correctly. The target combines --parent with the launcher's name.
        QVERIFY2(lines.contains(fx.at(u"Would copy: @/My Notes/notes -> @/NewApps/Notes/notes"_s)),
                 qPrintable(run.out));
    }

    // The completion offers the commands, and after remove the names list
    // knows, as bash-completion would call it.
    void bash_completion_offers_the_deployed_names_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("offered");
        // An empty last word stands for a cursor after a space, with nothing typed yet.
        QTest::newRow("the commands") << QStringList{QString()} << QStringList{u"deploy"_s, u"list"_s, u"remove"_s};
        QTest::newRow("a command begun") << QStringList{u"re"_s} << QStringList{u"remove"_s};
        // The names are offered in the folder form with hyphens, so each stays a single word on
        // the command line; remove accepts that form too.
        QTest::newRow("the names to remove")
            << QStringList{u"remove"_s, QString()} << QStringList{u"Game-Box"_s, u"My-Tool"_s};
        QTest::newRow("a name begun") << QStringList{u"remove"_s, u"--dry-run"_s, u"M"_s} << QStringList{u"My-Tool"_s};
        QTest::newRow("options of remove") << QStringList{u"remove"_s, u"--d"_s} << QStringList{u"--dry-run"_s};
        QTest::newRow("options of list") << QStringList{u"list"_s, u"--"_s} << QStringList{u"--json"_s, u"--help"_s};
    }
    void bash_completion_offers_the_deployed_names()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        Fixture fx(home_);
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        // The command itself comes first, as in bash's own COMP_WORDS. Single quotes keep an empty
        // word as an element of its own, which would vanish otherwise; a word in the rows must not
        // contain a single quote itself.
        QStringList quoted{u"'"_s + QStringLiteral(LAUNCHWRIGHT_CLI) + u"'"_s};
        for (const QString &word : words)
            quoted << u"'"_s + word + u"'"_s;
        // COMP_CWORD is the index of the word being completed. For remove, --dry-run, M the array
        // has four elements with the command at 0, so words.size(), 3, points at M.
        const QString script =
            u"source '%1'\nCOMP_WORDS=(%2)\nCOMP_CWORD=%3\n_launchwright_cli\n"
            "printf '%s\\n' \"${COMPREPLY[@]}\"\n"_s.arg(QStringLiteral(LAUNCHWRIGHT_COMPLETION), quoted.join(u' '))
                .arg(words.size());
        QProcessEnvironment env;
        // The home decides which names are offered: the completion has to find the fixture's
        // applications, not those of the user running the test.
        env.insert(u"HOME"_s, fx.world.home);
        env.insert(u"PATH"_s, u"/usr/bin:/bin"_s);
        env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        testing::pass_sanitizer_options(env);
        QProcess bash;
        bash.setProcessEnvironment(env);
        bash.start(u"bash"_s, {u"--norc"_s, u"-c"_s, script});
        // False after thirty seconds without an end, and also when bash could not be started.
        QVERIFY(bash.waitForFinished(30000));
        QCOMPARE(bash.exitCode(), 0);
        // With nothing to offer, printf still prints one blank line; skipping empty parts turns
        // that into an empty list. The order of the offers is compared as well.
        QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), offered);
    }

    void from_launcher_refusals_data()
    {
        QTest::addColumn<QString>("launcher");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("error");
        // An existing file that does not parse, as opposed to the missing file of the next row;
        // the error names the line that stopped the reading.
        QTest::newRow("not a desktop entry")
            << u"@/src/mytool.png"_s << QStringList() << 1
            << u"Not a desktop entry: @/src/mytool.png\nLine 2: it is neither a key, a group header nor a comment.\n"_s;
        QTest::newRow("a missing file") << u"@/gone.desktop"_s << QStringList() << 1
                                        << testing::c_system_text(ENOENT) + u": @/gone.desktop\n"_s;
        // The icon is given so that the program is the only thing missing and the message concerns
        // --binary alone.
        QTest::newRow("its own launcher gives no program")
            << u"@/.local/share/applications/My-Tool.desktop"_s << QStringList{u"--icon"_s, u"@/src/mytool.png"_s} << 2
            << u"launchwright-cli: Missing option --binary: the launcher names the deployed copy, not a program to "
               "deploy; --binary gives the new program.\nTry 'launchwright-cli --help' for more information.\n"_s;
    }
    void from_launcher_refusals()
    {
        QFETCH(QString, launcher);
        QFETCH(QStringList, extra);
        QFETCH(int, exit_code);
        QFETCH(QString, error);
        Fixture fx(home_);
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        const QStringList before = fx.snapshot();
        const Run run = fx.run(QStringList{u"deploy"_s, u"--from-launcher"_s, launcher} + extra);
        QCOMPARE(run.exit_code, exit_code);
        QCOMPARE(run.err, fx.at(error));
        // A refused deploy must leave no trace either, such as a folder begun or a launcher
        // touched.
        QCOMPARE(fx.snapshot(), before);
    }

  private:
    // Lives as long as the test object, while init and cleanup start and stop the home for each
    // row. A Fixture is local to a test and so is gone before its home is.
    testing::HomeFixture home_;
};

// Runs the tests with a QCoreApplication and no GUI, so no display is needed. The .moc file has to
// be included after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCliApplications)
#include "test_cli_applications.moc"
