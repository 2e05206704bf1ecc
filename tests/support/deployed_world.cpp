/*
 * Fills a home folder with sources, two real deployments and two launchers written straight to
 * disk, and describes a folder tree so that two moments can be compared. make_deployed_world sets
 * the paths first, because the launcher paths are derived from them, then stops at the first step
 * that fails and returns its text. tree_snapshot does not depend on it and works on any folder.
 */
#include "deployed_world.h"

#include "deploy/launcher/launcher_text.h"
#include "deploy/plan/deployment_plan.h"
#include "deploy/run/deployment.h"
#include "deploy/system/deploy_error.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>

#include <sys/stat.h>

namespace launchwright::testing {

namespace {

// Plans and executes in one try, so a DeployError from either step comes back as text. What the
// recorder collected is thrown away.
QString deploy(const GeneratorConfig &config)
{
    try {
        RecordingReporter recorder;
        const Reporter reporter = recorder.reporter();
        execute_plan(config, check_and_plan(config, reporter), reporter);
        return {};
    } catch (const DeployError &error) {
        return error.message();
    }
}

} // namespace

QString make_deployed_world(const QString &home, DeployedWorld &world)
{
    // The folder must exist: canonicalPath gives an empty text for a missing one, and the paths
    // below would then start at the root.
    world.home = QDir(home).canonicalPath();
    world.apps = world.home + QStringLiteral("/Apps");
    world.launcher_dir = world.home + QStringLiteral("/.local/share/applications");
    world.trash = world.home + QStringLiteral("/.local/share/Trash");
    const QString &base = world.home;
    // Each file gets the same small script as content, the pictures and data included; only the
    // mode differs.
    if (!make_entries(base, {QStringLiteral("x:src/mytool"), QStringLiteral("f:src/mytool.png"),
                             QStringLiteral("x:dl/GameBox/bin/game"), QStringLiteral("f:dl/GameBox/data/level.pck"),
                             QStringLiteral("f:dl/game.svg"), QStringLiteral("d:Apps"),
                             QStringLiteral("x:My Notes/notes"), QStringLiteral("f:Apps/Notes/notes.txt"),
                             QStringLiteral("x:Apps/Other/other"), QStringLiteral("f:Apps/Elsewhere/other.png")}))
        return QStringLiteral("could not make the source files");

    GeneratorConfig tool =
        my_tool_request(base + QStringLiteral("/src/mytool"), base + QStringLiteral("/src/mytool.png"), world.apps);
    tool.entry.keywords = QStringLiteral("tool;build;");
    if (const QString failure = deploy(tool); !failure.isEmpty())
        return failure;

    GeneratorConfig game = my_tool_request(base + QStringLiteral("/dl/GameBox/bin/game"),
                                           base + QStringLiteral("/dl/game.svg"), world.apps);
    game.entry.name = QStringLiteral("Game Box");
    game.entry.generic_name = QStringLiteral("Puzzle Game");
    game.entry.comment = QStringLiteral("Boxes, and a path with a back\\slash");
    game.entry.categories = QStringLiteral("Game;LogicGame;");
    game.entry.terminal = true;
    game.support_folders = {Path(base + QStringLiteral("/dl/GameBox"))};
    if (const QString failure = deploy(game); !failure.isEmpty())
        return failure;

    // Written by hand: a quoted Exec with arguments and a theme icon.
    if (!write_file(world.notes_launcher(),
                    "[Desktop Entry]\nType=Application\nName=Notes\nExec=\"" + world.notes_program().toUtf8() +
                        "\" %F\nIcon=accessories-text-editor\nCategories=Office;\n",
                    0644))
        return QStringLiteral("could not write the hand-made launcher");
    // Launchwright's very lines, but the folder of its icon is Elsewhere.
    GeneratorConfig other = my_tool_request(QString(), QString(), QString());
    // Only the entry part of this request is used, so its paths stay empty; the program and icon
    // paths go to launcher_text directly.
    other.entry.name = QStringLiteral("Other");
    const QString lookalike = launcher_text(other.entry, Path(world.apps + QStringLiteral("/Other/other")),
                                            Path(world.apps + QStringLiteral("/Elsewhere/other.png")));
    if (!write_file(world.lookalike_launcher(), lookalike.toUtf8(), 0755))
        return QStringLiteral("could not write the look-alike launcher");
    return {};
}

// Uses lstat, so a link is described itself and not its target. Lines start with the path, which
// therefore decides the order.
QStringList tree_snapshot(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const struct stat st = lstat_of(path);
        QString entry = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(path)
                            .arg(st.st_mode, 0, 8)
                            .arg(st.st_size)
                            .arg(nanoseconds(st.st_mtim))
                            .arg(st.st_ino);
        // Only regular files are read, since opening a FIFO would block. Hex keeps any content on
        // one line.
        if (S_ISREG(st.st_mode))
            entry += u' ' + QString::fromLatin1(read_file(path).toHex());
        entries << entry;
    }
    entries.sort();
    return entries;
}

} // namespace launchwright::testing
