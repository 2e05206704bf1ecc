/*
 * Keeps the one table of commands that lookup, word list and help read, and builds options that
 * commands share. Lookup returns a pointer into the table, which stays valid because the table is
 * static and const. Summaries are stored untranslated, and help translates them when printing.
 */
#include "cli/commands.h"

namespace launchwright {

const std::vector<CliCommand> &cli_commands()
{
    static const std::vector<CliCommand> commands{
        {"deploy", "deploy",
         QT_TRANSLATE_NOOP("launchwright::Cli",
                           "Deploy a program and add it to the application menu (the command run when none is "
                           "given)."),
         &deploy_command},
        {"list", "list", QT_TRANSLATE_NOOP("launchwright::Cli", "List the applications deployed with Launchwright."),
         &list_command},
        {"remove", "remove NAME",
         QT_TRANSLATE_NOOP("launchwright::Cli",
                           "Move a deployed application's folder, command link and launcher to the Trash."),
         &remove_command},
    };
    return commands;
}

const CliCommand *find_cli_command(const QString &word)
{
    // The match is exact and case-sensitive: "list" finds its row, while "List" or "lis" ends in
    // nullptr.
    for (const CliCommand &command : cli_commands()) {
        if (word == QLatin1StringView(command.word))
            return &command;
    }
    return nullptr;
}

QStringList cli_command_words()
{
    QStringList words;
    for (const CliCommand &command : cli_commands())
        words << QString::fromLatin1(command.word);
    return words;
}

QCommandLineOption dry_run_option(const QString &help)
{
    return QCommandLineOption({QStringLiteral("dry-run")}, help);
}

QCommandLineOption json_option(const QString &help)
{
    return QCommandLineOption({QStringLiteral("json")}, help);
}

QCommandLineOption quiet_option(const QString &help)
{
    // Both -q and --quiet set this option; without a value name it is a plain switch.
    return QCommandLineOption({QStringLiteral("q"), QStringLiteral("quiet")}, help);
}

} // namespace launchwright
