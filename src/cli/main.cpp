// launchwright-cli: the window's deployment from a terminal or a script. The
// request is built by the same engine function from the same texts, so both
// programs check, log and deploy alike.

#include "cli/interrupt_notifier.h"
#include "cli/run_output.h"
#include "deploy/deploy_error.h"
#include "deploy/deployment_plan.h"
#include "deploy/generator_worker.h"
#include "deploy/request_form.h"
#include "deploy/system/file_system.h"
#include "translation/translations.h"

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
    parser.setApplicationDescription(QCoreApplication::translate(
        "launchwright::Cli", "Deploys a program into a folder named after it and adds it to the application menu."));
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The one command: deploy."),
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
    parser.addOptions({name, binary, icon, generic_name, comment, parent, categories, keywords, terminal, support,
                       overwrite, launch, dry_run, json, quiet});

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
    for (const QCommandLineOption *required : {&name, &binary, &icon}) {
        if (!parser.isSet(*required))
            usage_error(QStringLiteral("missing option: --%1").arg(required->names().first()));
    }
    for (const QCommandLineOption *single :
         {&name, &binary, &icon, &generic_name, &comment, &parent, &categories, &keywords}) {
        if (parser.values(*single).size() > 1)
            usage_error(QStringLiteral("option given twice: --%1").arg(single->names().first()));
    }

    Invocation invocation;
    invocation.form = FormValues{
        .app_name = parser.value(name),
        .generic_name = parser.value(generic_name),
        .comment = parser.value(comment),
        .binary = parser.value(binary),
        .icon = parser.value(icon),
        .parent_directory = parser.isSet(parent) ? parser.value(parent) : home_text_or_empty(),
        .categories = parser.isSet(categories) ? parser.value(categories) : QString::fromUtf16(DEFAULT_CATEGORIES),
        .keywords = parser.value(keywords),
        .terminal_index = parser.isSet(terminal) ? 1 : 0,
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    install_translations(app);
    QCoreApplication::setApplicationName(QStringLiteral("launchwright-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LAUNCHWRIGHT_VERSION));

    const Invocation invocation = parse_command_line(QCoreApplication::arguments());
    RunOutput output(invocation.mode);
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
