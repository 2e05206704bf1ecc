#pragma once

#include <QCommandLineOption>
#include <QString>
#include <QStringList>

#include <vector>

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

// One command of the program: the word that is typed, how it is typed with
// its arguments ("remove NAME"; neither is translated), what it does in one
// line (translated in the context "launchwright::Cli") and what runs it.
// The one list of commands: it drives the dispatch, the list of commands in
// --help and the suggestion for a mistyped word.
struct CliCommand final {
    const char *word;
    const char *usage;
    const char *summary;
    int (*run)(const QStringList &arguments);
};

// The commands, deploy first: it is the one run when no command word is
// given.
const std::vector<CliCommand> &cli_commands();

// The command typed as `word`, or nullptr.
const CliCommand *find_cli_command(const QString &word);

// The commands' words ("deploy", "list", "remove").
QStringList cli_command_words();

// The options more than one command takes, the same names for each; the
// help says what each does for its command.
QCommandLineOption dry_run_option(const QString &help);
QCommandLineOption json_option(const QString &help);
QCommandLineOption quiet_option(const QString &help);

} // namespace launchwright
