// Removing a deployed application: its folder and launcher go to the real
// Trash of a temporary home and nothing else changes; every refusal moves
// nothing at all. The home lies one folder down in the temporary folder, so
// that "a folder above the home" is one the test owns.

#include "deploy/launcher/launcher_folder.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/launcher/naming.h"
#include "deploy/remove/removal.h"
#include "deploy/system/deploy_error.h"
#include "deployed_world.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <stop_token>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::DeployedWorld;
using launchwright::testing::ScopedEnv;
using launchwright::testing::TempHome;

namespace {

// The snapshot without what the menu refresh rewrites on every run.
QStringList snapshot(const QString &root)
{
    QStringList entries = testing::tree_snapshot(root);
    entries.removeIf([](const QString &entry) { return entry.contains(u"/mimeinfo.cache "_s); });
    return entries;
}

QStringList inside(const QStringList &entries, const QString &folder)
{
    QStringList found;
    for (const QString &entry : entries) {
        if (entry.startsWith(folder + u'/') || entry.startsWith(folder + u' '))
            found << entry;
    }
    return found;
}

QString refresh_line()
{
    return QStandardPaths::findExecutable(u"update-desktop-database"_s).isEmpty()
               ? u"update-desktop-database not found; menu refresh skipped."_s
               : u"Application menu database refreshed."_s;
}

// The home of the test (a HomeFixture) holding the home "outer/home", with
// HOME pointing at the inner one.
struct NestedHome {
    const TempHome &temp;
    QString outer = QDir(temp.path()).canonicalPath() + u"/outer"_s;
    QString home = outer + u"/home"_s;
    bool made = temp.isValid() && QDir().mkpath(home);
    ScopedEnv home_env{"HOME", QFile::encodeName(home)};
};

} // namespace

class TestRemoval : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void moves_folder_and_launcher_to_the_trash_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("game");
        QTest::newRow("by its name") << u"My Tool"_s << false;
        QTest::newRow("by its slug") << u"My-Tool"_s << false;
        QTest::newRow("with blanks around") << u"  My Tool "_s << false;
        QTest::newRow("a program that came as a folder") << u"Game Box"_s << true;
    }
    void moves_folder_and_launcher_to_the_trash()
    {
        QFETCH(QString, name);
        QFETCH(bool, game);
        NestedHome nested{home_};
        QVERIFY2(nested.made, "temporary home");
        DeployedWorld world;
        const QString failure = testing::make_deployed_world(nested.home, world);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString folder = game ? world.game_folder() : world.tool_folder();
        const QString launcher = game ? world.game_launcher() : world.tool_launcher();
        const QString app_name = game ? u"Game Box"_s : u"My Tool"_s;
        const QByteArray launcher_text = testing::read_file(launcher);
        const QStringList before = snapshot(nested.temp.path());

        testing::RecordingReporter recorder;
        QString message;
        try {
            const Removal removal = plan_removal(name, recorder.reporter());
            message = execute_removal(removal, recorder.reporter());
        } catch (const DeployError &error) {
            QFAIL(qPrintable(error.message()));
        }
        QCOMPARE(recorder.lines,
                 QStringList({u"Target application directory: "_s + folder, u"Desktop launcher: "_s + launcher,
                              u"Moved deployment folder to the Trash: "_s + folder,
                              u"Moved desktop launcher to the Trash: "_s + launcher, refresh_line()}));
        QCOMPARE(message, u"Application removed: %1\n\nMoved to the Trash:\n%2\n%3"_s.arg(app_name, folder, launcher));

        // Everything else is as it was; the two are in the Trash, each
        // moved whole by one rename (the same inodes), with the record a
        // Trash view restores them from.
        const QStringList after = snapshot(nested.temp.path());
        QStringList expected = before;
        for (const QString &gone : inside(before, folder) + inside(before, launcher))
            expected.removeOne(gone);
        QStringList rest = after;
        for (const QString &trashed : inside(after, world.trash))
            rest.removeOne(trashed);
        // The folders that lost or gained an entry have new times; what
        // they hold is compared entry by entry.
        for (const QString &changed :
             {QFileInfo(folder).path(), QFileInfo(launcher).path(), QFileInfo(world.trash).path()}) {
            rest.removeIf([&changed](const QString &entry) { return entry.startsWith(changed + u' '); });
            expected.removeIf([&changed](const QString &entry) { return entry.startsWith(changed + u' '); });
        }
        QCOMPARE(rest, expected);

        const QString folder_name = QFileInfo(folder).fileName();
        const QString trashed_folder = world.trash + u"/files/"_s + folder_name;
        QStringList moved = inside(before, folder).mid(0);
        moved.removeIf([&folder](const QString &entry) { return entry.startsWith(folder + u' '); });
        for (QString &entry : moved)
            entry.replace(0, folder.size(), trashed_folder);
        QStringList arrived = inside(after, trashed_folder);
        arrived.removeIf([&trashed_folder](const QString &entry) { return entry.startsWith(trashed_folder + u' '); });
        QVERIFY(!moved.isEmpty());
        QCOMPARE(arrived, moved);
        QCOMPARE(testing::read_file(world.trash + u"/files/"_s + QFileInfo(launcher).fileName()), launcher_text);
        for (const QString &original : {folder, launcher}) {
            const QString info = world.trash + u"/info/"_s + QFileInfo(original).fileName() + u".trashinfo"_s;
            const QStringList lines = QString::fromUtf8(testing::read_file(info)).split(u'\n');
            QCOMPARE(lines.value(0), u"[Trash Info]"_s);
            QCOMPARE(lines.value(1), u"Path="_s + original);
            QVERIFY2(lines.value(2).startsWith(u"DeletionDate="_s), qPrintable(lines.value(2)));
        }
    }

    // "@" stands for the home, "^" for the folder that holds it. An extra
    // launcher, written as Launchwright writes them, names its own folder.
    void refuses_and_moves_nothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("launcher");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("data_home");
        QTest::addColumn<QString>("error");
        const QString none;
        const QStringList no_entries;
        QTest::newRow("an unknown name") << u"Nothing"_s << none << none << none << no_entries << none
                                         << u"No application named Nothing was deployed with Launchwright (looked in "
                                            "@/.local/share/applications)."_s;
        QTest::newRow("a launcher written by hand")
            << u"Notes"_s << none << none << none << no_entries << none
            << u"@/.local/share/applications/Notes.desktop was not written by Launchwright, so it is left alone."_s;
        QTest::newRow("a launcher that only looks like its own")
            << u"Other"_s << none << none << none << no_entries << none
            << u"@/.local/share/applications/Other.desktop was not written by Launchwright, so it is left alone."_s;
        QTest::newRow("no name") << u" \t"_s << none << none << none << no_entries << none
                                 << u"Application name is required."_s;
        QTest::newRow("the home folder")
            << u"home"_s << u"home"_s << u"@/bin/tool"_s << u"@/home.png"_s << no_entries << none
            << u"Refusing to remove home: its deployment folder @ is the home folder or a folder above it."_s;
        QTest::newRow("a folder above the home")
            << u"outer"_s << u"outer"_s << u"^/bin/tool"_s << u"^/outer.png"_s << no_entries << none
            << u"Refusing to remove outer: its deployment folder ^ is the home folder or a folder above it."_s;
        QTest::newRow("a folder in the Trash")
            << u"Old"_s << u"Old"_s << u"@/.local/share/Trash/files/Old/old"_s
            << u"@/.local/share/Trash/files/Old/old.png"_s << QStringList{u"x:.local/share/Trash/files/Old/old"_s}
            << none
            << u"Refusing to remove Old: its deployment folder @/.local/share/Trash/files/Old lies in the Trash or "
               "holds it."_s;
        QTest::newRow("a folder that holds the Trash")
            << u"Data"_s << u"Data"_s << u"@/Apps/Data/tool"_s << u"@/Apps/Data/data.png"_s
            << QStringList{u"x:Apps/Data/tool"_s, u"f:Apps/Data/Trash/files/kept"_s} << u"@/Apps/Data"_s
            << u"Refusing to remove Data: its deployment folder @/Apps/Data lies in the Trash or holds it."_s;
        QTest::newRow("the launcher folder")
            << u"applications"_s << u"applications"_s << u"@/.local/share/applications/bin/tool"_s
            << u"@/.local/share/applications/a.png"_s << no_entries << none
            << u"Refusing to remove applications: its deployment folder @/.local/share/applications is the launcher "
               "folder, lies in it or holds it."_s;
        // "日本語ツール" has no character a file name keeps: its slug is the
        // fallback "Application", which no other such name may reach.
        QTest::newRow("another name with the fallback slug")
            << u"中文工具"_s << u"日本語ツール"_s << u"@/Apps/Application/tool"_s << u"@/Apps/Application/a.png"_s
            << QStringList{u"x:Apps/Application/tool"_s} << none
            << u"No application named 中文工具 was deployed with Launchwright (looked in "
               "@/.local/share/applications)."_s;
        QTest::newRow("punctuation only, beside the fallback slug")
            << u"!!!"_s << u"日本語ツール"_s << u"@/Apps/Application/tool"_s << u"@/Apps/Application/a.png"_s
            << QStringList{u"x:Apps/Application/tool"_s} << none
            << u"No application named !!! was deployed with Launchwright (looked in "
               "@/.local/share/applications)."_s;
        QTest::newRow("a link in the folder's place")
            << u"Linked"_s << u"Linked"_s << u"@/Apps/Linked/tool"_s << u"@/Apps/Linked/linked.png"_s
            << QStringList{u"l:Notes>Apps/Linked"_s} << none
            << u"Refusing to remove Linked: its deployment folder @/Apps/Linked is a symbolic link."_s;
    }
    void refuses_and_moves_nothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, launcher);
        QFETCH(QString, program);
        QFETCH(QString, icon);
        QFETCH(QStringList, entries);
        QFETCH(QString, data_home);
        QFETCH(QString, error);
        NestedHome nested{home_};
        QVERIFY2(nested.made, "temporary home");
        DeployedWorld world;
        const QString failure = testing::make_deployed_world(nested.home, world);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const auto at = [&nested](QString text) { return text.replace(u'@', nested.home).replace(u'^', nested.outer); };
        QVERIFY(testing::make_entries(nested.home, entries));
        const ScopedEnv data_env("XDG_DATA_HOME", QFile::encodeName(at(data_home)), data_home.isEmpty());
        if (!launcher.isEmpty()) {
            GeneratorConfig config = testing::my_tool_request(QString(), QString(), QString());
            config.entry.name = launcher;
            const Path file = launcher_folder().joined(slugify(launcher) + u".desktop"_s);
            QVERIFY(testing::write_file(file.text(),
                                        launcher_text(config.entry, Path(at(program)), Path(at(icon))).toUtf8()));
        }
        const QStringList before = snapshot(nested.temp.path());

        testing::RecordingReporter recorder;
        try {
            execute_removal(plan_removal(name, recorder.reporter()), recorder.reporter());
            QFAIL("removed");
        } catch (const DeployError &refusal) {
            QCOMPARE(refusal.message(), at(error));
        }
        QCOMPARE(snapshot(nested.temp.path()), before);
    }

    // A deployment folder the user already deleted leaves only the launcher
    // to move.
    void a_missing_folder_leaves_the_launcher_to_move()
    {
        NestedHome nested{home_};
        QVERIFY2(nested.made, "temporary home");
        DeployedWorld world;
        const QString failure = testing::make_deployed_world(nested.home, world);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(QDir(world.tool_folder()).removeRecursively());

        testing::RecordingReporter recorder;
        const QString message = execute_removal(plan_removal(u"My Tool"_s, recorder.reporter()), recorder.reporter());
        QCOMPARE(recorder.lines.mid(2, 2),
                 QStringList({u"Deployment folder not found: "_s + world.tool_folder(),
                              u"Moved desktop launcher to the Trash: "_s + world.tool_launcher()}));
        QCOMPARE(message, u"Application removed: My Tool\n\nMoved to the Trash:\n"_s + world.tool_launcher());
        QVERIFY(!QFile::exists(world.tool_launcher()));
        QVERIFY(QFile::exists(world.trash + u"/files/My-Tool.desktop"_s));
    }

    // The name that only the fallback slug stands for still finds its own
    // application by its Name.
    void the_fallback_slug_by_its_own_name()
    {
        NestedHome nested{home_};
        QVERIFY2(nested.made, "temporary home");
        QVERIFY(testing::make_entries(nested.home, {u"x:Apps/Application/tool"_s}));
        GeneratorConfig config = testing::my_tool_request(QString(), QString(), QString());
        config.entry.name = u"日本語ツール"_s;
        const QString launcher = launcher_folder().joined(u"Application.desktop"_s).text();
        QVERIFY(
            testing::write_file(launcher, launcher_text(config.entry, Path(nested.home + u"/Apps/Application/tool"_s),
                                                        Path(nested.home + u"/Apps/Application/a.png"_s))
                                              .toUtf8()));
        testing::RecordingReporter recorder;
        const QString message =
            execute_removal(plan_removal(u"日本語ツール"_s, recorder.reporter()), recorder.reporter());
        QVERIFY2(message.startsWith(u"Application removed: 日本語ツール"_s), qPrintable(message));
        QVERIFY(!QFileInfo::exists(launcher));
    }

    // A deployment of the application under way holds its run lock: the
    // removal, and a dry run of it, are refused and nothing moves.
    void refused_while_a_deployment_runs_data()
    {
        QTest::addColumn<bool>("dry_run");
        QTest::newRow("remove") << false;
        QTest::newRow("dry run") << true;
    }
    void refused_while_a_deployment_runs()
    {
        QFETCH(bool, dry_run);
        NestedHome nested{home_};
        QVERIFY2(nested.made, "temporary home");
        DeployedWorld world;
        const QString failure = testing::make_deployed_world(nested.home, world);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const RunLock deployment = lock_run(u"My-Tool"_s);
        const QStringList before = snapshot(nested.temp.path());
        testing::RecordingReporter recorder;
        try {
            execute_removal(
                plan_removal(u"My Tool"_s, recorder.reporter(), dry_run ? RemovalUse::dry_run : RemovalUse::remove),
                recorder.reporter());
            QFAIL("removed");
        } catch (const DeployError &error) {
            QCOMPARE(error.message(), run_lock_text(u"My-Tool"_s));
        }
        QCOMPARE(snapshot(nested.temp.path()), before);
    }

    // Both are in the Trash: a menu refresh that cannot start or hangs is
    // logged as a warning and the removal succeeds.
    void a_failing_refresher_is_a_warning_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("hangs");
        QTest::newRow("cannot start") << QByteArray("#!/nonexistent/interpreter\n") << false;
        QTest::newRow("hangs") << QByteArray("#!/bin/sh\nexec sleep 600\n") << true;
    }
    void a_failing_refresher_is_a_warning()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, hangs);
        NestedHome nested{home_};
        QVERIFY2(nested.made, "temporary home");
        DeployedWorld world;
        const QString failure = testing::make_deployed_world(nested.home, world);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString tools = nested.temp.path() + u"/tools"_s;
        QVERIFY(testing::write_file(tools + u"/update-desktop-database"_s, script, 0755));
        const ScopedEnv path("PATH", QFile::encodeName(tools) + ":/usr/bin:/bin");
        const std::chrono::milliseconds limit(300);

        testing::RecordingReporter recorder;
        QString message;
        try {
            message =
                execute_removal(plan_removal(u"My Tool"_s, recorder.reporter()), recorder.reporter(), RunLimits{limit});
        } catch (const DeployError &error) {
            QFAIL(qPrintable(error.message()));
        }
        QVERIFY2(message.startsWith(u"Application removed: My Tool"_s), qPrintable(message));
        const QString warning = u"Menu refresh failed; the launcher was still removed: "_s;
        QVERIFY2(recorder.lines.last().startsWith(warning), qPrintable(recorder.lines.last()));
        if (hangs)
            QCOMPARE(recorder.lines.last(),
                     warning + time_limit_text(Path(tools + u"/update-desktop-database"_s), limit));
        QVERIFY(!QFileInfo::exists(world.tool_folder()));
        QVERIFY(!QFileInfo::exists(world.tool_launcher()));
    }

    // A stop asked for before the first move ends the removal with nothing
    // moved.
    void a_stop_before_the_moves_moves_nothing()
    {
        NestedHome nested{home_};
        QVERIFY2(nested.made, "temporary home");
        DeployedWorld world;
        const QString failure = testing::make_deployed_world(nested.home, world);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QStringList before = snapshot(nested.temp.path());
        std::stop_source stop;
        stop.request_stop();
        testing::RecordingReporter recorder;
        Reporter reporter = recorder.reporter();
        reporter.stop = stop.get_token();
        try {
            execute_removal(plan_removal(u"My Tool"_s, reporter), reporter);
            QFAIL("removed");
        } catch (const DeployError &error) {
            QCOMPARE(error.message(), stopped_text());
        }
        QCOMPARE(snapshot(nested.temp.path()), before);
    }

  private:
    testing::HomeFixture home_;
};

QTEST_GUILESS_MAIN(TestRemoval)
#include "test_removal.moc"
