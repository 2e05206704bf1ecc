/*
 * Prints the applications that the launcher folder holds, either as tab-separated lines or as one
 * JSON array. The arguments are checked first, then the whole list is fetched, so a DeployError
 * raised there leaves standard output empty. One loop builds both forms from the same checks of
 * the disk, and a single write at the end sends the chosen one.
 */
#include "cli/command_line.h"
#include "cli/commands.h"
#include "deploy/launcher/command_link.h"
#include "deploy/launcher/launcher_folder.h"
#include "deploy/launcher/launcher_record.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace launchwright {

namespace {

void write_out(const QByteArray &bytes)
{
    write_stream(stdout, bytes);
}

} // namespace

int list_command(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "launchwright::ListCommand",
        "Lists the applications deployed with Launchwright, one a line: name, deployment folder and "
        "launcher, separated by tabs, then what is missing, if anything, and the command linked in "
        "~/.local/bin, if any. The launchers are the record: nothing else is stored."));
    parser.addPositionalArgument(QStringLiteral("list"),
                                 QCoreApplication::translate("launchwright::ListCommand", "The command."),
                                 QStringLiteral("list"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption json = json_option(QCoreApplication::translate(
        "launchwright::ListCommand", "Print one JSON array with an object for each application."));
    parser.addOption(json);
    // parse() only records what it finds, unlike process(), which would print errors and help and
    // exit by itself. Errors and help are therefore handled by hand below.
    if (!parser.parse(arguments))
        command_usage_error(QStringLiteral("list"), parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(exit_success);
    // The command word itself is the first positional argument, so one is expected: for "list foo"
    // the size is 2 and at(1) is "foo", the word reported.
    if (const QStringList positional = parser.positionalArguments(); positional.size() > 1)
        command_usage_error(QStringLiteral("list"),
                            QCoreApplication::translate("launchwright::ListCommand", "Unexpected argument '%1'.")
                                .arg(positional.at(1)));

    // Declared outside the try block so that the loop below can use it; only the fetch is covered
    // by the catch.
    std::vector<DeployedApplication> applications;
    try {
        applications = list_deployed_applications(launcher_folder());
    } catch (const DeployError &error) {
        std::fputs(qPrintable(shown_text(error.message()) + u'\n'), stderr);
        return exit_failure;
    }

    QJsonArray array;
    QByteArray lines;
    for (const DeployedApplication &application : applications) {
        // Something missing is a finding to report, not an error: the application stays in the
        // list and the exit status is still success.
        const bool folder_missing = !path_exists(application.deployment_folder);
        const bool program_missing = !path_exists(application.program);
        const std::optional<Path> command = linked_command(application);
        // Each object has the same keys; an empty window class or an absent command becomes null.
        // Values go in without shown_line, so scripts get the real paths, and both missing flags
        // are given separately.
        array.append(QJsonObject{
            {QStringLiteral("name"), application.entry.name},
            {QStringLiteral("deployment_folder"), application.deployment_folder.text()},
            {QStringLiteral("launcher"), application.launcher.text()},
            {QStringLiteral("program"), application.program.text()},
            {QStringLiteral("deployment_folder_missing"), folder_missing},
            {QStringLiteral("program_missing"), program_missing},
            {QStringLiteral("window_class"),
             application.entry.window_class.isEmpty() ? QJsonValue() : QJsonValue(application.entry.window_class)},
            {QStringLiteral("mime_types"), QJsonArray::fromStringList(application.entry.mime_types)},
            {QStringLiteral("command"), command ? QJsonValue(command->text()) : QJsonValue()}});
        // The name may hold blanks; tabs keep the columns apart for cut and
        // awk, and a tab or line feed inside a value is shown escaped, as
        // every control. A missing folder takes its program with it, so it
        // is said once.
        QStringList fields{shown_line(application.entry.name), shown_line(application.deployment_folder.text()),
                           shown_line(application.launcher.text())};
        if (folder_missing)
            fields << QCoreApplication::translate("launchwright::ListCommand", "deployment folder missing");
        else if (program_missing)
            fields << QCoreApplication::translate("launchwright::ListCommand", "program missing");
        // This field has no fixed column: it is the fourth when nothing is missing and the fifth
        // after a "missing" field, so its "command: " prefix tells it apart.
        if (command)
            fields << QCoreApplication::translate("launchwright::ListCommand", "command: %1")
                          .arg(shown_line(command->text()));
        lines += fields.join(u'\t').toUtf8() + '\n';
    }
    // With no applications, the JSON form is still an empty array, while the text form has no
    // lines at all.
    write_out(parser.isSet(json) ? json_text(QJsonDocument(array)) : lines);
    return exit_success;
}

} // namespace launchwright
