// launchwright-cli: the window's deployment from a terminal or a script. The
// request is built by the same engine function from the same texts, so both
// programs check, log and deploy alike.

#include "cli/commands.h"
#include "cli/interrupt_notifier.h"
#include "cli/run_output.h"
#include "deploy/deploy_error.h"
#include "deploy/deployment_plan.h"
#include "deploy/generator_worker.h"
#include "deploy/launcher/launcher_profile.h"
#include "deploy/request_form.h"
#include "deploy/system/file_system.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

using namespace launchwright;

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

struct Invocation final {
    FormValues form;
    bool dry_run = false;
    RunOutput::Mode mode;
    // --from-launcher: the launcher the profile came from, or why it could
    // not be read.
    std::optional<Path> from_launcher;
    QString launcher_failure;
};

[[noreturn]] void usage_error(const QString &text)
{
    const QString name = QCoreApplication::applicationName();
    std::fputs(qPrintable(QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(name, text)), stderr);
    std::exit(exit_usage);
}

// Reads the command line; a usage error ends the program with status 2, and
// --help and --version end it with 0 after printing.
Invocation parse_command_line(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Deploys a program into a folder named after it and adds it to the application menu."));
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("deploy; or list, or remove NAME (see their own --help)."),
                                 QStringLiteral("deploy"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption name({QStringLiteral("name")},
                                  QStringLiteral("The application's name; it also names the deployment folder "
                                                 "and the launcher (required)."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption binary({QStringLiteral("binary")},
                                    QStringLiteral("The program to deploy: a compiled executable or an executable "
                                                   "script (required)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption icon({QStringLiteral("icon")},
                                  QStringLiteral("Its icon: PNG, SVG, XPM or ICO (required)."), QStringLiteral("FILE"));
    const QCommandLineOption generic_name({QStringLiteral("generic-name")},
                                          QStringLiteral("The generic name shown in the menu (default: the name)."),
                                          QStringLiteral("TEXT"));
    const QCommandLineOption comment({QStringLiteral("comment")},
                                     QStringLiteral("The description (default: \"Launch NAME.\")."),
                                     QStringLiteral("TEXT"));
    const QCommandLineOption parent({QStringLiteral("parent")},
                                    QStringLiteral("The folder the deployment folder is made in (default: HOME)."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption categories(
        {QStringLiteral("categories")},
        QStringLiteral("Menu categories, separated by ';' (default: %1).").arg(QString::fromUtf16(DEFAULT_CATEGORIES)),
        QStringLiteral("TEXT"));
    const QCommandLineOption keywords({QStringLiteral("keywords")},
                                      QStringLiteral("Search keywords, separated by ';'."), QStringLiteral("TEXT"));
    const QCommandLineOption terminal({QStringLiteral("terminal")}, QStringLiteral("Run the program in a terminal."));
    const QCommandLineOption support({QStringLiteral("support")},
                                     QStringLiteral("A support folder copied whole next to the program; repeat for "
                                                    "more."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption overwrite({QStringLiteral("overwrite")},
                                       QStringLiteral("Write into a deployment folder that already holds files, "
                                                      "replacing matching ones."));
    const QCommandLineOption launch({QStringLiteral("launch")},
                                    QStringLiteral("Start the deployed program once as a check."));
    const QCommandLineOption dry_run({QStringLiteral("dry-run")},
                                     QStringLiteral("Run the checks and print the plan; change nothing."));
    const QCommandLineOption json({QStringLiteral("json")},
                                  QStringLiteral("Print one JSON object at the end instead of the log lines."));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("Print neither log lines nor a progress bar; failures still go "
                                                  "to standard error."));
    const QCommandLineOption from_launcher(
        {QStringLiteral("from-launcher")},
        QStringLiteral("Take the profile from a desktop launcher, such as one this program wrote, to deploy the "
                       "application again; the options given beside it win."),
        QStringLiteral("FILE"));
    parser.addOptions({name, binary, icon, generic_name, comment, parent, categories, keywords, terminal, support,
                       overwrite, launch, dry_run, json, quiet, from_launcher});

    if (!parser.parse(arguments))
        usage_error(parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(exit_success);
    if (parser.isSet(version))
        parser.showVersion();

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        usage_error(QStringLiteral("missing command: deploy"));
    if (positional.first() != u"deploy")
        usage_error(QStringLiteral("unknown command: %1").arg(positional.first()));
    if (positional.size() > 1)
        usage_error(QStringLiteral("unexpected argument: %1").arg(positional.at(1)));
    Invocation invocation;
    std::optional<LauncherProfile> profile;
    if (parser.isSet(from_launcher)) {
        try {
            invocation.from_launcher = expand_home(Path(parser.value(from_launcher)));
            profile = profile_from_launcher(*invocation.from_launcher);
        } catch (const DeployError &error) {
            invocation.launcher_failure = error.message();
        }
    }
    // What an option gives, else what the launcher gives.
    const auto value_of = [&parser](const QCommandLineOption &option, const std::optional<QString> &filled) {
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : filled;
    };
    const std::optional<QString> app_name = value_of(name, profile ? std::optional(profile->app_name) : std::nullopt);
    const std::optional<QString> binary_file = value_of(binary, profile ? profile->binary : std::nullopt);
    const std::optional<QString> icon_file = value_of(icon, profile ? profile->icon : std::nullopt);
    // An unreadable launcher is reported as the run's failure instead.
    if (invocation.launcher_failure.isEmpty()) {
        for (const auto &[required, value] :
             {std::pair{&name, app_name}, std::pair{&binary, binary_file}, std::pair{&icon, icon_file}}) {
            if (!value)
                usage_error(QStringLiteral("missing option: --%1").arg(required->names().first()));
        }
    }
    for (const QCommandLineOption *single :
         {&name, &binary, &icon, &generic_name, &comment, &parent, &categories, &keywords, &from_launcher}) {
        if (parser.values(*single).size() > 1)
            usage_error(QStringLiteral("option given twice: --%1").arg(single->names().first()));
    }

    invocation.form = FormValues{
        .app_name = app_name.value_or(QString()),
        .generic_name =
            value_of(generic_name, profile ? std::optional(profile->generic_name) : std::nullopt).value_or(QString()),
        .comment = value_of(comment, profile ? std::optional(profile->comment) : std::nullopt).value_or(QString()),
        .binary = binary_file.value_or(QString()),
        .icon = icon_file.value_or(QString()),
        .parent_directory =
            value_of(parent, profile ? profile->parent_directory : std::nullopt).value_or(home_text_or_empty()),
        .categories = value_of(categories, profile ? std::optional(profile->categories) : std::nullopt)
                          .value_or(QString::fromUtf16(DEFAULT_CATEGORIES)),
        .keywords = value_of(keywords, profile ? std::optional(profile->keywords) : std::nullopt).value_or(QString()),
        .terminal_index = parser.isSet(terminal) || (profile && profile->terminal) ? 1 : 0,
        .launch_after = parser.isSet(launch),
        .overwrite = parser.isSet(overwrite),
        .support_folders = parser.values(support),
    };
    invocation.dry_run = parser.isSet(dry_run);
    invocation.mode = RunOutput::Mode{.json = parser.isSet(json), .quiet = parser.isSet(quiet)};
    return invocation;
}

QJsonObject result_object(const QString &outcome, const QString &message)
{
    return QJsonObject{{QStringLiteral("outcome"), outcome},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("target_directory"), QJsonValue::Null},
                       {QStringLiteral("launcher"), QJsonValue::Null}};
}

void add_locations(QJsonObject &result, const DeploymentPlan &plan)
{
    result.insert(QStringLiteral("target_directory"), plan.target_dir.text());
    result.insert(QStringLiteral("launcher"), plan.launcher_path.text());
}

// Where a request deploys to, for the JSON result of a real run, worked out
// without touching anything. Overwrite is assumed so that a non-empty target,
// which refuses the run itself, still gives its location; only a request
// whose checks fail has none.
std::optional<DeploymentPlan> locations_of(GeneratorConfig config)
{
    config.overwrite = true;
    try {
        return check_and_plan(config, Reporter{[](const QString &) {}, [](int) {}});
    } catch (const DeployError &) {
        return std::nullopt;
    }
}

// The first phase only: the checks and the plan, printed. Reads the file
// system and changes nothing.
int dry_run(const GeneratorConfig &config, RunOutput &output)
{
    const Reporter reporter{[&output](const QString &line) { output.log(line); }, [](int) {}};
    try {
        const DeploymentPlan plan = check_and_plan(config, reporter);
        // Every copy of the run as the plan's {source, destination} pairs:
        // the program and the icon first, then the support folders. A program
        // inside a support folder arrives with that folder, not on its own.
        std::vector<SupportCopy> copies;
        if (!plan.binary_in_support)
            copies.push_back({config.binary_source, plan.binary_target});
        copies.push_back({config.icon_source, plan.icon_target});
        copies.insert(copies.end(), plan.support_copies.begin(), plan.support_copies.end());

        QJsonArray copy_list;
        QJsonArray replace_list;
        for (const SupportCopy &copy : copies) {
            output.print(QStringLiteral("Would copy: %1 -> %2").arg(copy.source.text(), copy.destination.text()));
            copy_list.append(QJsonObject{{QStringLiteral("source"), copy.source.text()},
                                         {QStringLiteral("destination"), copy.destination.text()}});
        }
        // What is already there is replaced: the program, the icon and each
        // support folder with overwrite (without it a non-empty target was
        // refused above), and the launcher of an earlier deployment always.
        std::vector<Path> destinations;
        for (const SupportCopy &copy : copies)
            destinations.push_back(copy.destination);
        destinations.push_back(plan.launcher_path);
        for (const Path &destination : destinations) {
            if (status_of(destination, false)) {
                output.print(QStringLiteral("Would replace: %1").arg(destination.text()));
                replace_list.append(destination.text());
            }
        }
        const QString message = QStringLiteral("Dry run: nothing was changed.");
        output.print(message);

        QJsonObject result = result_object(QStringLiteral("success"), message);
        add_locations(result, plan);
        result.insert(QStringLiteral("copies"), copy_list);
        result.insert(QStringLiteral("replaces"), replace_list);
        output.finish(result);
        return exit_success;
    } catch (const DeployError &error) {
        output.failure(error.message());
        QJsonObject result = result_object(QStringLiteral("failure"), error.message());
        if (const auto plan = locations_of(config))
            add_locations(result, *plan);
        output.finish(result);
        return exit_failure;
    }
}

// The whole deployment on the engine's worker thread, as the window runs it.
// SIGINT or SIGTERM asks the worker to stop at its next safe point; the
// program then exits with 128 + the signal's number once the worker is done.
int deploy(const GeneratorConfig &config, RunOutput &output)
{
    std::optional<DeploymentPlan> locations;
    if (output.json())
        locations = locations_of(config);

    QCoreApplication *app = QCoreApplication::instance();
    GeneratorWorker worker(config);
    InterruptNotifier interrupts;
    bool success = false;
    QString message;
    QObject::connect(&interrupts, &InterruptNotifier::interrupted, app, [&worker](int) { worker.request_stop(); });
    QObject::connect(&worker, &GeneratorWorker::log, app, [&output](const QString &line) { output.log(line); });
    QObject::connect(&worker, &GeneratorWorker::progress, app, [&output](int percent) { output.progress(percent); });
    QObject::connect(&worker, &GeneratorWorker::completed, app, [&](bool ok, const QString &text) {
        success = ok;
        message = text;
    });
    // Queued after `completed`, so every report has been handled when the
    // loop ends.
    QObject::connect(&worker, &QThread::finished, app, &QCoreApplication::quit, Qt::QueuedConnection);
    worker.start();
    QCoreApplication::exec();
    worker.wait();

    const int signal_number = interrupts.received();
    if (!success)
        output.failure(message);
    const QString outcome = success              ? QStringLiteral("success")
                            : signal_number != 0 ? QStringLiteral("stopped")
                                                 : QStringLiteral("failure");
    QJsonObject result = result_object(outcome, message);
    if (locations)
        add_locations(result, *locations);
    output.finish(result);
    if (signal_number != 0)
        return 128 + signal_number;
    return success ? exit_success : exit_failure;
}

// The command word: the first argument that is not an option. Only deploy
// has options that take a value, so before "list" or "remove" there can be
// none.
QString command_word(const QStringList &arguments)
{
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        if (!arguments.at(k).startsWith(u'-'))
            return arguments.at(k);
        if (arguments.at(k) == u"--")
            return arguments.value(k + 1);
    }
    return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("launchwright-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LAUNCHWRIGHT_VERSION));

    const QStringList arguments = QCoreApplication::arguments();
    if (const QString command = command_word(arguments); command == u"list")
        return list_command(arguments);
    else if (command == u"remove")
        return remove_command(arguments);
    const Invocation invocation = parse_command_line(arguments);
    RunOutput output(invocation.mode);
    if (!invocation.launcher_failure.isEmpty()) {
        output.failure(invocation.launcher_failure);
        output.finish(result_object(QStringLiteral("failure"), invocation.launcher_failure));
        return exit_failure;
    }
    if (invocation.from_launcher)
        output.log(profile_filled_text(*invocation.from_launcher));
    std::optional<GeneratorConfig> config;
    try {
        config = config_from_form(invocation.form);
    } catch (const DeployError &error) {
        output.failure(error.message());
        output.finish(result_object(QStringLiteral("failure"), error.message()));
        return exit_failure;
    }
    return invocation.dry_run ? dry_run(*config, output) : deploy(*config, output);
}
