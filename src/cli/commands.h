#pragma once

#include <QStringList>

namespace launchwright {

// The program's commands, each with its own options; `arguments` is the
// whole command line, the program's name first. Each returns the program's
// exit status (command_line.h): exit_success, exit_failure, exit_usage for a
// wrong command line, exit_after_signal after a stop.

// Deploys a program and writes its launcher, or with --dry-run prints the
// plan; the command word may be left out.
int deploy_command(const QStringList &arguments);

// Prints one line per application that Launchwright deployed, as its
// launchers record them, or with --json one array.
int list_command(const QStringList &arguments);

// Moves one deployed application's folder and launcher to the Trash.
int remove_command(const QStringList &arguments);

} // namespace launchwright
