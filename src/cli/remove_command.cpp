#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/interrupt_notifier.h"
#include "cli/run_output.h"
#include "deploy/remove/removal.h"
#include "deploy/system/deploy_error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>
#include <thread>

namespace launchwright {

namespace {

QJsonObject result_object(const QString &outcome, const QString &message, const std::optional<Removal> &removal)
{
    QJsonObject result{{QStringLiteral("outcome"), outcome},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("target_directory"), QJsonValue::Null},
                       {QStringLiteral("launcher"), QJsonValue::Null}};
    if (removal) {
        result.insert(QStringLiteral("target_directory"), removal->application.deployment_folder.text());
        result.insert(QStringLiteral("launcher"), removal->application.launcher.text());
    }
    return result;
}

// What the removal would move, in the order it moves it.
QStringList moves_of(const Removal &removal)
{
    QStringList moves;
    if (removal.folder_present)
        moves << removal.application.deployment_folder.text();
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
        "and its launcher; then refreshes the menu. The Trash can put both back."));
    parser.addPositionalArgument(QStringLiteral("remove"),
                                 QCoreApplication::translate("launchwright::RemoveCommand", "The command."),
                                 QStringLiteral("remove"));
    parser.addPositionalArgument(
        QStringLiteral("NAME"),
        QCoreApplication::translate("launchwright::RemoveCommand",
                                    "The application's name, or its launcher's file name without "
                                    "\".desktop\", as \"list\" shows them."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption dry_run(
        {QStringLiteral("dry-run")},
        QCoreApplication::translate("launchwright::RemoveCommand",
                                    "Run the checks and print what would move; change nothing."));
    const QCommandLineOption json(
        {QStringLiteral("json")},
        QCoreApplication::translate("launchwright::RemoveCommand",
                                    "Print one JSON object at the end instead of the log lines."));
    const QCommandLineOption quiet(
        {QStringLiteral("q"), QStringLiteral("quiet")},
        QCoreApplication::translate("launchwright::RemoveCommand",
                                    "Print no log lines; failures still go to standard error."));
    parser.addOptions({dry_run, json, quiet});
    if (!parser.parse(arguments))
        command_usage_error(command, parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(exit_success);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 2)
        command_usage_error(command,
                            QCoreApplication::translate("launchwright::RemoveCommand", "Missing application name."));
    if (positional.size() > 2)
        command_usage_error(command,
                            QCoreApplication::translate("launchwright::RemoveCommand", "Unexpected argument '%1'.")
                                .arg(positional.at(2)));
    const QString name = positional.at(1);

    RunOutput output(RunOutput::Mode{.json = parser.isSet(json), .quiet = parser.isSet(quiet)});
    std::optional<Removal> removal;
    try {
        removal = plan_removal(name, Reporter{[&output](const QString &line) { output.log(line); }, [](int) {}},
                               parser.isSet(dry_run) ? RemovalUse::dry_run : RemovalUse::remove);
    } catch (const DeployError &error) {
        output.failure(error.message());
        output.finish(result_object(QStringLiteral("failure"), error.message(), removal));
        return exit_failure;
    }

    if (parser.isSet(dry_run)) {
        const QStringList moves = moves_of(*removal);
        for (const QString &path : moves)
            output.print(
                QCoreApplication::translate("launchwright::RemoveCommand", "Would move to the Trash: %1").arg(path));
        const QString message =
            QCoreApplication::translate("launchwright::RemoveCommand", "Dry run: nothing was changed.");
        output.print(message);
        QJsonObject result = result_object(QStringLiteral("success"), message, removal);
        result.insert(QStringLiteral("moves"), QJsonArray::fromStringList(moves));
        output.finish(result);
        return exit_success;
    }

    // The moves run on a thread of their own, as a deployment does, so that
    // Ctrl+C is seen while they run and stops the removal between them.
    QCoreApplication *app = QCoreApplication::instance();
    std::stop_source stop;
    InterruptNotifier interrupts;
    QObject::connect(&interrupts, &InterruptNotifier::interrupted, app, [&stop](int) { stop.request_stop(); });
    bool success = false;
    QString message;
    // Named, so that every clang-format lays the calls out alike.
    auto log_line = [app, &output](const QString &line) {
        auto show = [&output, line] { output.log(line); };
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    };
    auto show_progress = [app, &output](int percent) {
        auto show = [&output, percent] { output.progress(percent); };
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    };
    const Reporter reporter{log_line, show_progress, stop.get_token()};
    std::thread thread([&] {
        try {
            message = execute_removal(*removal, reporter);
            success = true;
        } catch (const DeployError &error) {
            message = error.message();
        }
        // Queued after every report, so all of them are shown when the loop
        // ends.
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    thread.join();

    const int signal_number = interrupts.received();
    if (success)
        output.print(message);
    else
        output.failure(message);
    const QString outcome = success              ? QStringLiteral("success")
                            : signal_number != 0 ? QStringLiteral("stopped")
                                                 : QStringLiteral("failure");
    output.finish(result_object(outcome, message, removal));
    if (signal_number != 0)
        return 128 + signal_number;
    return success ? exit_success : exit_failure;
}

} // namespace launchwright
