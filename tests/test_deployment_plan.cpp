/*
 * Checks how a deployment request is validated and turned into target paths, and what a whole
 * deployment does when its launcher cannot be written. Most tests lay out entries in a temporary
 * home, adjust a base request, call check_and_plan() with a recording reporter, and compare the
 * plan or the DeployError text. The tests for things at the launcher path and for long names call
 * run_deployment() instead, which hands back the failure text, empty on success. Snapshots taken
 * before and after show that a refused request changed nothing on disk. Layout has to come before
 * the snapshot, and the snapshot before the call under test.
 */
#include "deploy/plan/deployment_plan.h"
#include "deploy/run/deployment.h"
#include "deploy/system/deploy_error.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::empty_tools_folder;
using launchwright::testing::RecordingReporter;
using launchwright::testing::run_deployment;
using launchwright::testing::ScopedEnv;
using launchwright::testing::snapshot;
using launchwright::testing::TempHome;

namespace {

// Builds a request whose binary, icon and parent folder lie under the given root. It creates no
// files, so a test makes src/tool, src/icon.png and Apps itself or replaces the fields that name
// them.
GeneratorConfig base_config(const QString &home)
{
    return testing::my_tool_request(home + u"/src/tool"_s, home + u"/src/icon.png"_s, home + u"/Apps"_s);
}

} // namespace

// Qt Test pairs each test slot with the slot of the same name ending in _data and runs it once per
// row. Layout entries read as kind, colon, path: f for a file, x for an executable, d for a
// folder. A link is l:target>path, so l:bin/tool>dl/Game/run puts a link at dl/Game/run that
// points to bin/tool.
class TestDeploymentPlan : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before every data row, not once per slot, so rows cannot see each other's
    // files. When the check fails, the row's test body is not run.
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    // Runs after a row even when a failed check returned from it early, so the tests need no
    // removal code of their own for the home.
    void cleanup() { home_.stop(); }

    void checks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("binary");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QStringList>("support");
        QTest::addColumn<bool>("overwrite");
        // Entries made on top of the three that each row gets: src/tool, src/icon.png and the
        // folder Apps. Missing parents are made too, so f:Apps/My-Tool/old also brings My-Tool
        // into being.
        QTest::addColumn<QStringList>("setup");
        // "" when the checks pass; "@" stands for the temporary home.
        QTest::addColumn<QString>("failure");

        const QString bin = u"@/src/tool"_s;
        const QString icon = u"@/src/icon.png"_s;
        const QStringList none;
        QTest::newRow("valid request") << "My Tool" << bin << icon << none << false << none << "";
        // A name of nothing but white space counts as no name, so a plain test for an empty string
        // would not be enough.
        QTest::newRow("blank name") << " \t " << bin << icon << none << false << none
                                    << "Application name is required.";
        // Empty text becomes the path "." in the message. That path exists but is a folder, so it
        // is refused just like the folder in the next row.
        QTest::newRow("empty Binary field is the working directory")
            << "My Tool"
            << "" << icon << none << false << none << "Binary not found: .";
        QTest::newRow("binary is a folder") << "My Tool"
                                            << "@/src" << icon << none << false << none << "Binary not found: @/src";
        // src/a points to b and src/b points back to a, so following the link has no end. The
        // expected text is the one for a missing file, not the system's own error text.
        QTest::newRow("looping link as binary")
            << "My Tool"
            << "@/src/a" << icon << none << false << QStringList{u"l:b>src/a"_s, u"l:a>src/b"_s}
            << "Binary not found: @/src/a";
        QTest::newRow("dangling link as binary")
            << "My Tool"
            << "@/src/d" << icon << none << false << QStringList{u"l:nowhere>src/d"_s} << "Binary not found: @/src/d";
        // Any refusal other than "missing" ends the run with the system's text.
        const QString long_name = u"@/src/"_s + QString(300, u'x');
        // 300 characters exceed the 255 bytes Linux file systems commonly allow for one name, so
        // looking the file up fails with ENAMETOOLONG rather than with "no such file".
        QTest::newRow("name too long") << "My Tool" << long_name << icon << none << false << none
                                       << testing::system_text(ENAMETOOLONG) + u": "_s + long_name;
        // The icon is wrong in two ways here, and the expected text fixes the order: existence is
        // tested before the extension.
        QTest::newRow("missing icon with a wrong extension is reported missing")
            << "My Tool" << bin << "@/src/missing.jpg" << none << false << none << "Icon not found: @/src/missing.jpg";
        QTest::newRow("jpg icon refused") << "My Tool" << bin << "@/src/pic.jpg" << none << false
                                          << QStringList{u"f:src/pic.jpg"_s} << "Icon must be PNG, SVG, XPM, or ICO.";
        // A leading dot marks a hidden name and does not start a suffix, so a file called just
        // .png has no extension to accept.
        QTest::newRow("icon without suffix refused")
            << "My Tool" << bin << "@/src/.png" << none << false << QStringList{u"f:src/.png"_s}
            << "Icon must be PNG, SVG, XPM, or ICO.";
        QTest::newRow("upper-case PNG accepted")
            << "My Tool" << bin << "@/src/ICON.PNG" << none << false << QStringList{u"f:src/ICON.PNG"_s} << "";
        // nope does not exist, so the system could not walk through it to reach "..". The message
        // shows @/gone, which means the path was tidied as text before it was looked up.
        QTest::newRow("missing support folder") << "My Tool" << bin << icon << QStringList{u"@/nope/../gone"_s} << false
                                                << none << "Support folder not found: @/gone";
        QTest::newRow("support folder that is a file") << "My Tool" << bin << icon << QStringList{u"@/src/tool"_s}
                                                       << false << none << "Support folder not found: @/src/tool";
        // Both folders would be copied to Apps/My-Tool/assets, where their contents would mix.
        QTest::newRow("two support folders with the same name")
            << "My Tool" << bin << icon << QStringList{u"@/a/assets"_s, u"@/b/assets"_s} << false
            << QStringList{u"d:a/assets"_s, u"d:b/assets"_s}
            << "Multiple support folders use the same directory name: assets";
        // b/link leads to c/assets, and a copy is named after the resolved folder. Comparing the
        // entered names, assets and link, would miss the clash.
        QTest::newRow("same name reached through a link")
            << "My Tool" << bin << icon << QStringList{u"@/a/assets"_s, u"@/b/link"_s} << false
            << QStringList{u"d:a/assets"_s, u"d:c/assets"_s, u"d:b"_s, u"l:../c/assets>b/link"_s}
            << "Multiple support folders use the same directory name: assets";
        QTest::newRow("names differing in case are different")
            << "My Tool" << bin << icon << QStringList{u"@/a/assets"_s, u"@/b/Assets"_s} << false
            << QStringList{u"d:a/assets"_s, u"d:b/Assets"_s} << "";
        // The target Apps/My-Tool lies inside this folder, so copying it would copy the deployment
        // into itself.
        QTest::newRow("support folder is the parent folder")
            << "My Tool" << bin << icon << QStringList{u"@/Apps"_s} << false << none
            << "Support folders must be outside the deployment directory: @/Apps";
        QTest::newRow("support folder above the parent folder")
            << "My Tool" << bin << icon << QStringList{u"@"_s} << false << none
            << "Support folders must be outside the deployment directory: @";
        // With overwrite set, the non-empty target passes and the later test for overlapping
        // folders is the one that refuses. The next row has the same layout without overwrite and
        // stops at the earlier test.
        QTest::newRow("support folder inside an earlier deployment, overwrite set")
            << "My Tool" << bin << icon << QStringList{u"@/Apps/My-Tool/assets"_s} << true
            << QStringList{u"d:Apps/My-Tool/assets"_s}
            << "Support folders must be outside the deployment directory: @/Apps/My-Tool/assets";
        QTest::newRow("support folder inside an earlier deployment, no overwrite")
            << "My Tool" << bin << icon << QStringList{u"@/Apps/My-Tool/assets"_s} << false
            << QStringList{u"d:Apps/My-Tool/assets"_s}
            << "Target directory is not empty: @/Apps/My-Tool\nEnable overwrite to replace matching files.";
        // Apps/My-Tool2 begins with the text Apps/My-Tool but is not inside it. The test for
        // "inside" has to compare whole path components, not string prefixes.
        QTest::newRow("sibling with a longer name is outside")
            << "My Tool" << bin << icon << QStringList{u"@/Apps/My-Tool2"_s} << false
            << QStringList{u"d:Apps/My-Tool2"_s} << "";
        // An ordinary folder listing leaves out names that start with a dot, so the emptiness test
        // has to ask for hidden entries as well.
        QTest::newRow("hidden entry makes the target non-empty")
            << "My Tool" << bin << icon << none << false << QStringList{u"f:Apps/My-Tool/.keep"_s}
            << "Target directory is not empty: @/Apps/My-Tool\nEnable overwrite to replace matching files.";
        QTest::newRow("non-empty target accepted with overwrite")
            << "My Tool" << bin << icon << none << true << QStringList{u"f:Apps/My-Tool/old"_s} << "";
        QTest::newRow("existing empty target accepted")
            << "My Tool" << bin << icon << none << false << QStringList{u"d:Apps/My-Tool"_s} << "";
        // Overwrite permits replacing files inside the target folder, not a file standing where
        // that folder should be. The expected text is the system's ENOTDIR message followed by the
        // path.
        QTest::newRow("target exists as a file, even with overwrite")
            << "My Tool" << bin << icon << none << true << QStringList{u"f:Apps/My-Tool"_s}
            << testing::system_text(ENOTDIR) + u": @/Apps/My-Tool"_s;
        QTest::newRow("dangling link as target is not seen")
            << "My Tool" << bin << icon << none << false << QStringList{u"l:nowhere>Apps/My-Tool"_s} << "";
    }

    void checks()
    {
        QFETCH(QString, name);
        QFETCH(QString, binary);
        QFETCH(QString, icon);
        QFETCH(QStringList, support);
        QFETCH(bool, overwrite);
        QFETCH(QStringList, setup);
        QFETCH(QString, failure);

        // The temporary folder may itself be reached through a link. Planned paths can be resolved
        // ones, so the expected texts are built from the resolved base as well.
        const QString base = QDir(home_.path()).canonicalPath();
        QVERIFY(testing::make_entries(base, {u"f:src/tool"_s, u"f:src/icon.png"_s, u"d:Apps"_s}));
        QVERIFY(testing::make_entries(base, setup));

        GeneratorConfig config = base_config(base);
        config.entry.name = name;
        // QString::replace() changes the string in place, so it works on a copy. A text without
        // "@", such as the empty binary field, passes through as it is.
        config.binary_source = Path(QString(binary).replace(u'@', base));
        config.icon_source = Path(QString(icon).replace(u'@', base));
        config.overwrite = overwrite;
        for (const QString &folder : support)
            config.support_folders.emplace_back(QString(folder).replace(u'@', base));
        failure.replace(u'@', base);

        // check_and_plan() must only read. The snapshot is compared after refused and accepted
        // requests alike, so a plan that created its target folder early would fail even the valid
        // rows.
        const auto before = snapshot(base);
        RecordingReporter recorder;
        // Stays empty when nothing is thrown, which is why an empty failure column means that the
        // request passes.
        QString message;
        try {
            check_and_plan(config, recorder.reporter());
        } catch (const DeployError &error) {
            message = error.message();
        }
        QCOMPARE(message, failure);
        QCOMPARE(snapshot(base), before);

        const QStringList all_lines = {
            u"Validating project configuration..."_s,
            u"Target application directory: %1/Apps/My-Tool"_s.arg(base),
            u"Desktop launcher: %1/.local/share/applications/My-Tool.desktop"_s.arg(base),
        };
        // The checks before the plan log one line at 5%; the later ones all three.
        const bool planned = failure.isEmpty() || failure.startsWith(u"Target directory") ||
                             failure.startsWith(u"Support folders must") ||
                             failure.startsWith(testing::system_text(ENOTDIR));
        // A missing binary stops after the validating line with the percents {5}. A non-empty
        // target is found once the paths are known, so all three lines and {5, 15} are expected
        // although the request is refused.
        QCOMPARE(recorder.lines, planned ? all_lines : all_lines.mid(0, 1));
        QCOMPARE(recorder.percents, planned ? std::vector<int>({5, 15}) : std::vector<int>({5}));
    }

    // Checks each path of an accepted plan, using names that differ from what they resolve to, so
    // that a mix-up of entered and resolved names shows.
    void plan_values()
    {
        const QString base = QDir(home_.path()).canonicalPath();
        QVERIFY(testing::make_entries(base, {u"f:bin/tool.x86_64"_s, u"f:art/logo.svg"_s, u"d:data/assets"_s,
                                             u"l:data/assets>media"_s, u"l:art/logo.svg>icon-link.svg"_s}));
        // The launcher folder is derived from HOME. Setting it to the resolved base lets the paths
        // below be compared as plain text.
        testing::ScopedEnv home_env("HOME", QFile::encodeName(base));

        GeneratorConfig config = base_config(base);
        // The outer spaces are dropped and the inner one becomes a hyphen, giving My-Tool for the
        // folder and the launcher file.
        config.entry.name = u"  My Tool  "_s;
        config.binary_source = Path(base + u"/bin/tool.x86_64"_s);
        // The link is called icon-link.svg and its target logo.svg, so the plan shows which of the
        // two names was used.
        config.icon_source = Path(base + u"/icon-link.svg"_s);
        config.parent_directory = Path(base + u"/Apps"_s);
        config.support_folders = {Path(base + u"/media"_s)};
        RecordingReporter recorder;
        const DeploymentPlan plan = check_and_plan(config, recorder.reporter());

        QCOMPARE(plan.app_folder_name, u"My-Tool"_s);
        QCOMPARE(plan.target_dir.text(), base + u"/Apps/My-Tool"_s);
        QCOMPARE(plan.launcher_dir.text(), base + u"/.local/share/applications"_s);
        QCOMPARE(plan.launcher_path.text(), base + u"/.local/share/applications/My-Tool.desktop"_s);
        // The binary keeps its whole file name; .x86_64 is not cut off as if it were an extension.
        QCOMPARE(plan.binary_target.text(), base + u"/Apps/My-Tool/tool.x86_64"_s);
        // The icon keeps the link's own name; a support folder takes its target's.
        QCOMPARE(plan.icon_target.text(), base + u"/Apps/My-Tool/icon-link.svg"_s);
        QCOMPARE(plan.support_copies().size(), 1u);
        // The request names media, a link to data/assets. Both the source and the last part of the
        // destination come from the resolved folder.
        QCOMPARE(plan.support_copies().front().source.text(), base + u"/data/assets"_s);
        QCOMPARE(plan.support_copies().front().destination.text(), base + u"/Apps/My-Tool/assets"_s);
    }

    // A program that comes as a folder is started from inside that folder's
    // copy; the test is on the executable's folder resolved and its name as
    // entered.
    void binary_inside_a_support_folder_data()
    {
        QTest::addColumn<QString>("binary");
        QTest::addColumn<QString>("support");
        QTest::addColumn<QString>("target");   // relative to the deployment folder
        QTest::addColumn<QString>("relative"); // "" when it lies in no support folder

        QTest::newRow("executable at the top of the folder") << "dl/Game/Game.x86_64"
                                                             << "dl/Game"
                                                             << "Game/Game.x86_64"
                                                             << "Game.x86_64";
        QTest::newRow("executable in a sub-folder") << "dl/ide/bin/app.sh"
                                                    << "dl/ide"
                                                    << "ide/bin/app.sh"
                                                    << "bin/app.sh";
        // dl/current is a link to Game. Resolving the folder part gives dl/Game, and adding the
        // entered name gives Game.x86_64 inside the support folder.
        QTest::newRow("chosen through a link to the folder") << "dl/current/Game.x86_64"
                                                             << "dl/Game"
                                                             << "Game/Game.x86_64"
                                                             << "Game.x86_64";
        // run points to bin/tool in the same folder. Only its folder is resolved, so the launcher
        // target stays Game/run; resolving the whole path would give Game/bin/tool.
        QTest::newRow("a link inside the folder keeps its name") << "dl/Game/run"
                                                                 << "dl/Game"
                                                                 << "Game/run"
                                                                 << "run";
        QTest::newRow("beside the folder") << "dl/Game.x86_64"
                                           << "dl/Game"
                                           << "Game.x86_64"
                                           << "";
        // The text dl/Game starts with dl/Gam, but they are sibling folders, so the binary counts
        // as outside and is copied to the top of the deployment folder.
        QTest::newRow("a folder whose name starts the same") << "dl/Game/Game.x86_64"
                                                             << "dl/Gam"
                                                             << "Game.x86_64"
                                                             << "";
        // dl/launch leads to a file inside Game, but the link itself stands in dl. With only its
        // folder resolved it lies outside, and the copy takes the name launch.
        QTest::newRow("a link from outside into the folder") << "dl/launch"
                                                             << "dl/Game"
                                                             << "launch"
                                                             << "";
    }
    void binary_inside_a_support_folder()
    {
        QFETCH(QString, binary);
        QFETCH(QString, support);
        QFETCH(QString, target);
        QFETCH(QString, relative);
        const QString base = QDir(home_.path()).canonicalPath();
        // One layout serves all rows, including neighbours such as dl/Gam and dl/Game.x86_64 that
        // a careless match could confuse with dl/Game.
        QVERIFY(testing::make_entries(
            base, {u"f:src/icon.png"_s, u"d:Apps"_s, u"x:dl/Game/Game.x86_64"_s, u"f:dl/Game/Game.pck"_s,
                   u"x:dl/Game/bin/tool"_s, u"l:bin/tool>dl/Game/run"_s, u"l:Game>dl/current"_s, u"x:dl/Game.x86_64"_s,
                   u"d:dl/Gam"_s, u"x:dl/ide/bin/app.sh"_s, u"l:Game/Game.x86_64>dl/launch"_s}));
        GeneratorConfig config = base_config(base);
        config.binary_source = Path(base + u"/"_s + binary);
        config.support_folders = {Path(base + u"/"_s + support)};
        RecordingReporter recorder;
        // Declared outside the try block so that the comparisons can read it. QFAIL returns from
        // the test, so they are not reached with a plan that was not filled in.
        DeploymentPlan plan;
        try {
            plan = check_and_plan(config, recorder.reporter());
        } catch (const DeployError &error) {
            QFAIL(qPrintable(error.message()));
        }
        QCOMPARE(plan.binary_target.text(), base + u"/Apps/My-Tool/"_s + target);
        // Checked in both directions: an empty relative column demands that no support folder was
        // matched, not merely that the path is left unchecked.
        QCOMPARE(plan.binary_in_support.has_value(), !relative.isEmpty());
        if (plan.binary_in_support) {
            // The request has one support folder, so its index is 0.
            QCOMPARE(plan.binary_in_support->support, 0u);
            QCOMPARE(plan.binary_in_support->relative_path, relative);
        }
    }

    void empty_parent_is_the_working_directory()
    {
        const QString base = QDir(home_.path()).canonicalPath();
        QVERIFY(testing::make_entries(base, {u"f:src/tool"_s, u"f:src/icon.png"_s, u"d:work"_s}));
        GeneratorConfig config = base_config(base);
        config.parent_directory = Path(QString());
        // The working directory belongs to the whole process, so it has to be changed before
        // planning. The binary and icon paths start at the base and still resolve after the
        // change.
        const testing::ScopedCurrentDir cwd(base + u"/work"_s);
        QVERIFY(cwd.entered());
        RecordingReporter recorder;
        DeploymentPlan plan;
        try {
            plan = check_and_plan(config, recorder.reporter());
        } catch (const DeployError &error) {
            QFAIL(qPrintable(error.message()));
        }
        QCOMPARE(plan.target_dir.text(), base + u"/work/My-Tool"_s);
    }

    // What stands at the launcher path before a whole deployment: a link,
    // whatever it points to, goes to the Trash as a link and what it points
    // to is left alone; a folder, pipe, socket or device is refused before
    // anything is created.
    void things_at_the_launcher_path_data()
    {
        QTest::addColumn<QString>("thing");
        QTest::addColumn<QString>("failure");

        // An empty failure means the deployment goes through. In the other rows {launcher} is
        // replaced by the full launcher path, which is not known until the home exists.
        QTest::newRow("link to a regular file") << u"link-to-file"_s << QString();
        QTest::newRow("dangling link") << u"dangling-link"_s << QString();
        QTest::newRow("folder") << u"folder"_s << u"{launcher} is a folder, not a regular file."_s;
        QTest::newRow("link to a folder") << u"link-to-folder"_s << QString();
        QTest::newRow("named pipe") << u"pipe"_s << u"{launcher} is a named pipe, not a regular file."_s;
        QTest::newRow("socket") << u"socket"_s << u"{launcher} is a socket, not a regular file."_s;
        QTest::newRow("device") << u"device"_s << u"{launcher} is a character device, not a regular file."_s;
        QTest::newRow("link to a device") << u"link-to-device"_s << QString();
    }

    // Puts one thing at the launcher path, runs a whole deployment and compares the complete home
    // before and after, so side effects anywhere below it are caught.
    void things_at_the_launcher_path()
    {
        QFETCH(QString, thing);
        QFETCH(QString, failure);

        const TempHome &home = home_;
        // With PATH limited to this folder, programs installed on the machine are not found by
        // name and cannot affect the outcome.
        ScopedEnv path("PATH", QFile::encodeName(empty_tools_folder(home)));
        QVERIFY(testing::make_entries(home.path(), {u"x:src/tool"_s, u"f:src/icon.png"_s, u"d:Apps"_s,
                                                    u"d:.local/share/applications"_s, u"d:outside/folder"_s}));
        const QString launcher = home.filePath(u".local/share/applications/My-Tool.desktop"_s);
        const QString outside = home.filePath(u"outside"_s);
        const QByteArray launcher_native = QFile::encodeName(launcher);
        // A file with known content outside the deployment. Writing or deleting through the link
        // would change its snapshot entry.
        QVERIFY(testing::write_file(outside + u"/.bashrc"_s, "export KEPT=1\n", 0644));
        // Matches both device and link-to-device. For the first, the node made here is just a
        // trial: without the needed privilege the row is skipped before anything is placed at the
        // launcher path.
        if (thing.contains(u"device"_s) &&
            ::mknod(QFile::encodeName(outside + u"/null"_s).constData(), S_IFCHR | 0640, makedev(1, 3)) != 0)
            QSKIP("making a device node is refused here (needs CAP_MKNOD)");
        if (thing == u"link-to-file"_s)
            QVERIFY(QFile::link(outside + u"/.bashrc"_s, launcher));
        else if (thing == u"dangling-link"_s)
            QVERIFY(QFile::link(outside + u"/missing"_s, launcher));
        else if (thing == u"folder"_s)
            QVERIFY(QDir().mkdir(launcher));
        else if (thing == u"link-to-folder"_s)
            QVERIFY(QFile::link(outside + u"/folder"_s, launcher));
        else if (thing == u"pipe"_s)
            QCOMPARE(::mkfifo(launcher_native.constData(), 0644), 0);
        else if (thing == u"socket"_s)
            QVERIFY(testing::make_socket(launcher));
        else if (thing == u"device"_s)
            QCOMPARE(::mknod(launcher_native.constData(), S_IFCHR | 0640, makedev(1, 3)), 0);
        else if (thing == u"link-to-device"_s)
            QVERIFY(QFile::link(outside + u"/null"_s, launcher));
        // Taken after the thing is in place, so the thing itself is part of what must survive a
        // refusal.
        const QMap<QByteArray, QByteArray> before = snapshot(home.path());

        QElapsedTimer timer;
        timer.start();
        const QString message = run_deployment(testing::my_tool_request(
            home.filePath(u"src/tool"_s), home.filePath(u"src/icon.png"_s), home.filePath(u"Apps"_s)));
        // Opening a named pipe for reading blocks while nobody writes to it, so the thing's type
        // has to be found without opening it. The limit makes a run that stalls for a while fail.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(u"took %1 ms"_s.arg(timer.elapsed())));

        QMap<QByteArray, QByteArray> after = snapshot(home.path());
        if (failure.isEmpty()) {
            QCOMPARE(message, QString());
            // The link is in the Trash, as a link, and a launcher of our own
            // stands in its place; the rest of the change is the deployment
            // itself.
            const QByteArray written = testing::read_file(launcher);
            QVERIFY2(written.startsWith("[Desktop Entry]\n"), written.constData());
            QVERIFY(!QFileInfo(launcher).isSymLink());
            const QString trashed = home.filePath(u".local/share/Trash/files/My-Tool.desktop"_s);
            // The entry has to be the same under its new key. Since value() gives an empty result
            // for a missing key, two missing entries would also match; the link test below rules
            // that out.
            QCOMPARE(before.value(QByteArray(".local/share/applications/My-Tool.desktop")),
                     after.value(QByteArray(".local/share/Trash/files/My-Tool.desktop")));
            QVERIFY(QFileInfo(trashed).isSymLink());
            // Takes out what a deployment is expected to add. erase() returns the following
            // iterator, so the loop steps forward itself only when the entry stays. "Apps/" ends
            // in a slash, so the entry for Apps itself is still compared.
            for (auto it = after.begin(); it != after.end();) {
                const bool deployed = it.key().startsWith(QByteArray("Apps/")) ||
                                      it.key().startsWith(QByteArray(".local/share/Trash")) ||
                                      it.key() == QByteArray(".local/share/applications/My-Tool.desktop");
                it = deployed ? after.erase(it) : std::next(it);
            }
            QMap<QByteArray, QByteArray> unchanged = before;
            unchanged.remove(QByteArray(".local/share/applications/My-Tool.desktop"));
            // What remains includes the outside folder, so this is the proof that the link's
            // target was left alone.
            QCOMPARE(after, unchanged);
        } else {
            QCOMPARE(message,
                     u"Cannot write the desktop launcher: "_s + QString(failure).replace(u"{launcher}"_s, launcher));
            // Equality with the first snapshot shows that the refusal came before any folder or
            // copy was made.
            QCOMPARE(after, before);
        }
    }

    void long_names_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");

        // The suffix .desktop takes 8 bytes, so a name of 247 makes a launcher file name of
        // exactly 255, the longest accepted. One more byte is refused.
        QTest::newRow("launcher name of 255 bytes") << 255 - 8 << true;
        QTest::newRow("launcher name of 256 bytes") << 256 - 8 << false;
        // The name alone would fit into 255 bytes, but with the suffix it comes to 258. The limit
        // applies to the launcher's file name, not to the application name.
        QTest::newRow("250-character name") << 250 << false;
    }

    void long_names()
    {
        QFETCH(int, length);
        QFETCH(bool, accepted);

        const TempHome &home = home_;
        ScopedEnv path("PATH", QFile::encodeName(empty_tools_folder(home)));
        QVERIFY(testing::make_entries(home.path(), {u"x:src/tool"_s, u"f:src/icon.png"_s, u"d:Apps"_s}));
        GeneratorConfig config = testing::my_tool_request(home.filePath(u"src/tool"_s),
                                                          home.filePath(u"src/icon.png"_s), home.filePath(u"Apps"_s));
        // The letter n takes one byte in UTF-8, so length counts characters and bytes alike. It
        // also needs no replacing, so the launcher file carries the name unchanged.
        config.entry.name = u"n"_s.repeated(length);
        const QMap<QByteArray, QByteArray> before = snapshot(home.path());

        const QString message = run_deployment(config);
        if (accepted) {
            QCOMPARE(message, QString());
            QVERIFY(QFile::exists(home.filePath(u".local/share/applications/"_s + config.entry.name + u".desktop"_s)));
        } else {
            QCOMPARE(message, u"Application name is too long: its launcher file name would have %1 bytes, more than "
                              "the 255 a file name may have."_s.arg(length + 8));
            QCOMPARE(snapshot(home.path()), before);
        }
    }

    void unusable_home_folder_data()
    {
        // {t} stands for the temporary folder, which holds "entries".
        QTest::addColumn<QByteArray>("home_value");
        // Entries are made inside the temporary folder in addition to the binary and icon. The
        // home value is a byte array because one row holds bytes that no valid text would encode
        // to.
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("failure");

        QTest::newRow("empty") << QByteArray("") << QStringList()
                               << u"HOME is empty, so there is no home folder for the desktop launcher."_s;
        QTest::newRow("root") << QByteArray("/") << QStringList()
                              << u"The home folder \"/\" cannot hold the desktop launcher: it must be an absolute "
                                 "path other than \"/\"."_s;
        QTest::newRow("relative") << QByteArray("home") << QStringList()
                                  << u"The home folder \"home\" cannot hold the desktop launcher: it must be an "
                                     "absolute path other than \"/\"."_s;
        // Folders below the home may be created for the launcher, but the home itself has to exist
        // already.
        QTest::newRow("missing") << QByteArray("{t}/gone") << QStringList()
                                 << u"The home folder {t}/gone does not exist, so there is no place for the desktop "
                                    "launcher."_s;
        // The folder exists; its name only reaches the program changed.
        QTest::newRow("a name that is not UTF-8")
            << QByteArray("{t}/h\xff") << QStringList()
            << u"The home folder {t}/h\uFFFD cannot hold the desktop launcher: its name is not valid UTF-8."_s;
        QTest::newRow("a file where .local goes")
            << QByteArray("{t}") << QStringList{u"f:.local"_s}
            << u"Cannot make the launcher folder: {t}/.local is in the way and is not a folder."_s;
        // Nothing is found by following the link, yet its name is taken, so a folder cannot be
        // created there. It is reported as being in the way rather than as missing.
        QTest::newRow("a dangling link where the launcher folder goes")
            << QByteArray("{t}") << QStringList{u"l:gone>.local/share/applications"_s}
            << u"Cannot make the launcher folder: {t}/.local/share/applications is in the way and is not a folder."_s;
    }

    void unusable_home_folder()
    {
        QFETCH(QByteArray, home_value);
        QFETCH(QStringList, entries);
        QFETCH(QString, failure);

        const TempHome &home = home_;
        QVERIFY(testing::make_entries(home.path(), QStringList{u"x:src/tool"_s, u"f:src/icon.png"_s} + entries));
        const GeneratorConfig config = testing::my_tool_request(
            home.filePath(u"src/tool"_s), home.filePath(u"src/icon.png"_s), home.filePath(u"Apps"_s));
        const QByteArray t = QFile::encodeName(home.path());
        const QByteArray home_bytes = QByteArray(home_value).replace("{t}", t);
        ScopedEnv env("HOME", home_bytes);
        const bool undecodable = home_value.contains('\xff');
        // Made with the system call because the byte 0xff would not survive a trip through
        // QString. A failure returns before the guard below exists, when there is nothing to
        // remove.
        if (undecodable)
            QCOMPARE(::mkdir(home_bytes.constData(), 0700), 0);
        // Removes the folder on every way out, including the early return of a failed check. It
        // uses the raw bytes for the same reason as the mkdir above.
        const auto remove_undecodable = qScopeGuard([&] {
            if (undecodable)
                ::rmdir(home_bytes.constData());
        });

        // Only the checks run: they read and never create, so a failure
        // here cannot leave a folder at /.local.
        RecordingReporter recorder;
        try {
            check_and_plan(config, recorder.reporter());
            // Reached only when no error was thrown. Without it, a home that was wrongly accepted
            // would let the row pass without a single comparison.
            QFAIL("the plan was accepted");
        } catch (const DeployError &error) {
            QCOMPARE(error.message(), QString(failure).replace(u"{t}"_s, home.path()));
        }
    }

  private:
    // Shared by all tests but started and stopped around each row, so paths taken from it are
    // valid only within that row.
    testing::HomeFixture home_;
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestDeploymentPlan)
#include "test_deployment_plan.moc"
