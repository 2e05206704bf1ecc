#pragma once

#include <QString>
#include <QStringList>

namespace launchwright::testing {

// A home folder as a user of Launchwright leaves it: two applications
// deployed by the real engine, a launcher the user wrote by hand and one that
// only looks like Launchwright's. Paths are absolute, under `home`.
struct DeployedWorld final {
    QString home;
    QString apps;         // the parent folder of the deployments
    QString launcher_dir; // ~/.local/share/applications
    QString trash;        // ~/.local/share/Trash

    // "My Tool": mytool and mytool.png, deployed into Apps/My-Tool.
    QString tool_folder() const { return apps + QStringLiteral("/My-Tool"); }
    QString tool_launcher() const { return launcher_dir + QStringLiteral("/My-Tool.desktop"); }
    // "Game Box": a program that comes as a folder (GameBox/bin/game inside
    // the support folder GameBox), deployed into Apps/Game-Box.
    QString game_folder() const { return apps + QStringLiteral("/Game-Box"); }
    QString game_launcher() const { return launcher_dir + QStringLiteral("/Game-Box.desktop"); }
    QString game_program() const { return game_folder() + QStringLiteral("/GameBox/bin/game"); }
    // A launcher written by hand for a program in "My Notes", beside a real
    // folder Apps/Notes that it must never take with it.
    QString notes_launcher() const { return launcher_dir + QStringLiteral("/Notes.desktop"); }
    QString notes_program() const { return home + QStringLiteral("/My Notes/notes"); }
    // Thirteen lines as Launchwright writes them, but its icon's folder is
    // not named like the launcher: Apps/Other stays the user's.
    QString lookalike_launcher() const { return launcher_dir + QStringLiteral("/Other.desktop"); }
};

// Builds the world in `home`, which HOME already points at. Returns an
// empty text, or what went wrong.
QString make_deployed_world(const QString &home, DeployedWorld &world);

// Every entry under `root` with what a change would alter: kind and mode,
// size, modification time, inode and content of regular files; one line
// each, sorted.
QStringList tree_snapshot(const QString &root);

} // namespace launchwright::testing
