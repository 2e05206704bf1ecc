#pragma once

#include <QStringList>

namespace launchwright {

// The commands beside deploy, each with its own options; `arguments` is the
// whole command line, the program's name and the command word first. Each
// returns the program's exit status: 0 for success, 1 for a refusal or a
// failure, 2 for a wrong command line, 128 plus the signal's number after a
// stop.

// Prints one line per application that Launchwright deployed, as its
// launchers record them, or with --json one array.
int list_command(const QStringList &arguments);

// Moves one deployed application's folder and launcher to the Trash.
int remove_command(const QStringList &arguments);

} // namespace launchwright
