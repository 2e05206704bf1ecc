/*
 * Parses the command line, asks plan_removal for what is to go, then either prints that plan or
 * carries it out. Bad usage ends at the parser checks, before anything is planned, and a plan that
 * throws DeployError ends as a failure. A dry run stops after listing the moves; otherwise a
 * RemovalJob takes the plan over and runs in the foreground. Both paths report through one
 * RunOutput and close with finish, which writes the JSON object under --json.
 */
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/foreground_job.h"
#include "cli/run_output.h"
#include "deploy/remove/removal.h"
#include "deploy/run/removal_job.h"
#include "deploy/system/deploy_error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>
#include <utility>

namespace launchwright {

namespace {

QJsonObject removal_result(const QString &outcome, const QString &message, const std::optional<Removal> &removal)
{
    QJsonObject result = result_object(outcome, message);
    // Without a removal the two locations stay null, as result_object set them. "command" differs:
    // the key is absent, not null, when there is no command link.
    if (removal) {
        add_locations(result, removal->application.deployment_folder, removal->application.launcher);
        if (removal->command_link)
            result.insert(QStringLiteral("command"), removal->command_link->text());
    }
    return result;
}

// What the removal would move, in the order it moves it.
QStringList moves_of(const Removal &removal)
{
    QStringList moves;
    if (removal.folder_present)
        moves << removal.application.deployment_folder.text();
    if (removal.command_link)
        moves << removal.command_link->text();
    // The launcher is listed unconditionally, so the list is never empty: one path when folder and
    // link are both absent, three when both are there.
    moves << removal.application.launcher.text();
    return moves;
}

} // namespace

int remove_command(const QStringList &arguments)
{
    const QString command = QStringLiteral("remove");
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "launchwright::RemoveCommand",
        "Moves an application deployed with Launchwright to the Trash: its deployment folder, whole, "
        "its command link in ~/.local/bin, if it has one, and its launcher; then refreshes the menu. "
        "The Trash can put them back."));
    parser.addPositionalArgument(QStringLiteral("remove"),
                                 QCoreApplication::translate("launchwright::RemoveCommand", "The command."),
                                 QStringLiteral("remove"));
    parser.addPositionalArgument(
        QStringLiteral("NAME"),
        QCoreApplication::translate("launchwright::RemoveCommand",
                                    "The application's name, or its launcher's file name without "
                                    "\".desktop\", as \"list\" shows them."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption dry_run = dry_run_option(QCoreApplication::translate(
        "launchwright::RemoveCommand", "Run the checks and print what would move; change nothing."));
    const QCommandLineOption json = json_option(QCoreApplication::translate(
        "launchwright::RemoveCommand", "Print one JSON object at the end instead of the log lines."));
    const QCommandLineOption quiet = quiet_option(QCoreApplication::translate(
        "launchwright::RemoveCommand", "Print no log lines; failures still go to standard error."));
    parser.addOptions({dry_run, json, quiet});
    // parse, unlike process, leaves errors to the caller, so they can be worded for this command.
    if (!parser.parse(arguments))
        command_usage_error(command, parser.errorText());
    // Looked at before the words are counted, so that "remove --help" works without a name.
    if (parser.isSet(help))
        parser.showHelp(exit_success);
    const QStringList positional = parser.positionalArguments();
    // The command word is itself positional: "remove Foo" gives two words with the name at index
    // 1, and in "remove Foo Bar" the word reported is "Bar", index 2. Control must not come back
    // from these usage errors, as at(1) below needs the second word.
    if (positional.size() < 2)
        command_usage_error(command,
                            QCoreApplication::translate("launchwright::RemoveCommand", "Missing application name."));
    if (positional.size() > 2)
        command_usage_error(command,
                            QCoreApplication::translate("launchwright::RemoveCommand", "Unexpected argument '%1'.")
                                .arg(positional.at(2)));
    const QString &name = positional.at(1);

    RunOutput output(RunOutput::Mode{.json = parser.isSet(json), .quiet = parser.isSet(quiet)});
    // Declared outside the try because it is used after it; once past the catch it holds a value,
    // so it is dereferenced unchecked.
    std::optional<Removal> removal;
    try {
        // The plan is made for a dry run too, so its refusals show there as well. Its log lines go
        // to the output; its progress numbers are dropped.
        removal = plan_removal(name, Reporter{[&output](const QString &line) { output.log(line); }, [](int) {}},
                               parser.isSet(dry_run) ? RemovalUse::dry_run : RemovalUse::remove);
    } catch (const DeployError &error) {
        return output.finish_failure(error.message());
    }

    if (parser.isSet(dry_run)) {
        const QStringList moves = moves_of(*removal);
        for (const QString &path : moves)
            output.print(
                QCoreApplication::translate("launchwright::RemoveCommand", "Would move to the Trash: %1").arg(path));
        const QString message =
            QCoreApplication::translate("launchwright::RemoveCommand", "Dry run: nothing was changed.");
        output.print(message);
        QJsonObject result = removal_result(QStringLiteral("success"), message, removal);
        // print writes nothing under --json, so the paths also go into the result; only a dry run
        // has this key.
        result.insert(QStringLiteral("moves"), QJsonArray::fromStringList(moves));
        output.finish(result);
        return exit_success;
    }

    // The moves run as a job, on a thread of their own as a deployment's
    // steps do, so that Ctrl+C is seen while they run and stops the removal
    // between them.
    RemovalJob job(std::move(*removal));
    const JobEnd end = run_in_foreground(job, output);
    // Success goes to standard output and is silenced by --quiet and --json; any other end goes to
    // standard error in every mode.
    if (end.success)
        output.print(end.message);
    else
        output.failure(end.message);
    // Read from the job, since the local plan was moved into it.
    output.finish(removal_result(end.outcome(), end.message, job.removal));
    return end.exit_status();
}

} // namespace launchwright
