// launchwright-cli: the window's deployment from a terminal or a script. The
// request is built by the same engine function from the same texts, so both
// programs check, log and deploy alike.

#include "app_info.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/interrupt_notifier.h"
#include "cli/run_output.h"
#include "cli/suggestion.h"
#include "deploy/appimage/appimage_profile.h"
#include "deploy/archive/archive_listing.h"
#include "deploy/launcher/launcher_profile.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/plan/deployment_plan.h"
#include "deploy/request/appimage_form.h"
#include "deploy/request/download_form.h"
#include "deploy/request/request_form.h"
#include "deploy/run/deployment_run.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/text.h"
#include "translation/translations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stop_token>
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
    // An AppImage can stand in for --name and --icon; without them, the
    // command line is complete only once its profile is read.
    bool name_given = false;
    bool icon_given = false;
    // --from-launcher: the launcher the profile came from, or why it could
    // not be read.
    std::optional<Path> from_launcher;
    QString launcher_failure;
    // --mime-types (the list) or --no-mime-types (empty): put in place after
    // the AppImage filled the form, so it wins over the program's own types.
    std::optional<QStringList> mime_types;
    // --from: the program folder or archive, and --binary's choice inside it.
    QString from_download;
    QString program_choice;
};

// Usage errors are sentences, capitalised and ending in a full stop, like
// the parser's own ("Unknown option 'x'."); `hint` is an optional line
// after it.
[[noreturn]] void usage_error(const QString &text, const QString &hint = QString())
{
    const QString name = QCoreApplication::applicationName();
    QString message = QStringLiteral("%1: %2\n").arg(name, text);
    if (!hint.isEmpty())
        message += hint + u'\n';
    message +=
        QCoreApplication::translate("launchwright::Cli", "Try '%1 --help' for more information.").arg(name) + u'\n';
    std::fputs(qPrintable(message), stderr);
    std::exit(exit_usage);
}

// "Did you mean --overwrite?" for each mistyped long option that is close to
// a known one.
QString option_hints(const QStringList &unknown, const QList<QCommandLineOption> &options)
{
    QStringList known;
    for (const QCommandLineOption &option : options) {
        for (const QString &name : option.names()) {
            if (name.size() > 1)
                known << name;
        }
    }
    QStringList hints;
    for (const QString &typed : unknown) {
        if (const QString nearest = nearest_name(typed, known); !nearest.isEmpty())
            hints << QCoreApplication::translate("launchwright::Cli", "Did you mean --%1?").arg(nearest);
    }
    return hints.join(u'\n');
}

// Shown after the options by --help. Plain literals, not a raw string:
// lupdate reads only those.
const char *const help_epilogue =
    QT_TRANSLATE_NOOP("launchwright::Cli", "\n"
                                           "Exit status:\n"
                                           "  0    Deployed (with --dry-run: the checks passed).\n"
                                           "  1    The deployment was refused or failed; the message is on "
                                           "standard error.\n"
                                           "  2    The command line was wrong.\n"
                                           "  130  Stopped by Ctrl+C at the next safe point (143 for "
                                           "SIGTERM).\n"
                                           "\n"
                                           "Example:\n"
                                           "  launchwright-cli deploy --name \"My Tool\" --binary "
                                           "build/mytool --icon art/mytool.svg \\\n"
                                           "      --support build/assets --parent ~/Apps --overwrite\n"
                                           "\n"
                                           "See man launchwright-cli.\n");

// Reads the command line; a usage error ends the program with status 2, and
// --help and --version end it with 0 after printing.
Invocation parse_command_line(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "launchwright::Cli", "Deploys a program into a folder named after it and adds it to the application menu."));
    // The argument's name is only a label in --help's list; the command words
    // are typed, and never translated.
    parser.addPositionalArgument(
        QCoreApplication::translate("launchwright::Cli", "command"),
        QCoreApplication::translate("launchwright::Cli", "deploy; or list, or remove NAME (see their own --help)."),
        QStringLiteral("deploy"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // With AppImage reading built in, an AppImage's own entry supplies the
    // name and icon; the help says which kind of build this is.
    const bool reads_appimages = appimage_reading_available();
    const QString required_unless_appimage =
        reads_appimages ? QCoreApplication::translate("launchwright::Cli",
                                                      "required unless the program is an AppImage that gives one")
                        : QCoreApplication::translate("launchwright::Cli", "required");
    const QCommandLineOption name(
        {QStringLiteral("name")},
        QCoreApplication::translate("launchwright::Cli", "The application's name; it also names the deployment folder "
                                                         "and the launcher (%1).")
            .arg(required_unless_appimage),
        QStringLiteral("NAME"));
    const QCommandLineOption binary(
        {QStringLiteral("binary")},
        reads_appimages
            ? QCoreApplication::translate("launchwright::Cli",
                                          "The program to deploy: a compiled executable, an executable script or an "
                                          "AppImage, whose own name, descriptions, categories, keywords and icon fill "
                                          "the options not given (required).")
            : QCoreApplication::translate("launchwright::Cli",
                                          "The program to deploy: a compiled executable or an executable script "
                                          "(required). This build does not read AppImages' own names and icons."),
        QStringLiteral("FILE"));
    const QCommandLineOption icon(
        {QStringLiteral("icon")},
        QCoreApplication::translate("launchwright::Cli", "Its icon: PNG, SVG, XPM or ICO (%1).")
            .arg(required_unless_appimage),
        QStringLiteral("FILE"));
    const QCommandLineOption generic_name(
        {QStringLiteral("generic-name")},
        QCoreApplication::translate("launchwright::Cli", "The generic name shown in the menu (default: the name)."),
        QStringLiteral("TEXT"));
    const QCommandLineOption comment(
        {QStringLiteral("comment")},
        QCoreApplication::translate("launchwright::Cli", "The description (default: \"Launch NAME.\")."),
        QStringLiteral("TEXT"));
    const QCommandLineOption parent(
        {QStringLiteral("parent")},
        QCoreApplication::translate("launchwright::Cli",
                                    "The folder the deployment folder is made in (default: HOME)."),
        QStringLiteral("DIR"));
    const QCommandLineOption categories(
        {QStringLiteral("categories")},
        QCoreApplication::translate("launchwright::Cli", "Menu categories, separated by ';' (default: %1).")
            .arg(QString::fromUtf16(DEFAULT_CATEGORIES)),
        QStringLiteral("TEXT"));
    const QCommandLineOption keywords(
        {QStringLiteral("keywords")},
        QCoreApplication::translate("launchwright::Cli", "Search keywords, separated by ';'."), QStringLiteral("TEXT"));
    const QCommandLineOption terminal(
        {QStringLiteral("terminal")},
        QCoreApplication::translate("launchwright::Cli", "Run the program in a terminal."));
    const QCommandLineOption support(
        {QStringLiteral("support")},
        QCoreApplication::translate("launchwright::Cli",
                                    "A support folder copied whole next to the program; repeat for "
                                    "more."),
        QStringLiteral("DIR"));
    const QCommandLineOption overwrite(
        {QStringLiteral("overwrite")},
        QCoreApplication::translate("launchwright::Cli", "Write into a deployment folder that already holds files, "
                                                         "replacing matching ones; a support folder that is replaced "
                                                         "goes to the Trash."));
    const QCommandLineOption launch(
        {QStringLiteral("launch")},
        QCoreApplication::translate("launchwright::Cli", "Start the deployed program once as a check."));
    const QCommandLineOption dry_run(
        {QStringLiteral("dry-run")},
        QCoreApplication::translate("launchwright::Cli", "Run the checks and print the plan: what would be copied, and "
                                                         "replaced or moved to the Trash; change nothing."));
    const QCommandLineOption json(
        {QStringLiteral("json")},
        QCoreApplication::translate("launchwright::Cli", "Print one JSON object at the end instead of the log lines."));
    const QCommandLineOption quiet(
        {QStringLiteral("q"), QStringLiteral("quiet")},
        QCoreApplication::translate("launchwright::Cli",
                                    "Print neither log lines nor a progress bar; failures still go "
                                    "to standard error."));
    const QCommandLineOption from_launcher(
        {QStringLiteral("from-launcher")},
        QCoreApplication::translate(
            "launchwright::Cli",
            "Take the profile from a desktop launcher, such as one this program wrote, to deploy the "
            "application again; the options given beside it win."),
        QStringLiteral("FILE"));
    const QCommandLineOption window_class(
        {QStringLiteral("window-class")},
        QCoreApplication::translate("launchwright::Cli",
                                    "The class of the program's windows (X11 WM_CLASS, Wayland app id), written as "
                                    "StartupWMClass so the taskbar shows the launcher's icon (default: the program's "
                                    "own entry, else what --launch sees on X11)."),
        QStringLiteral("CLASS"));
    const QCommandLineOption mime_types(
        {QStringLiteral("mime-types")},
        QCoreApplication::translate("launchwright::Cli",
                                    "The document types the program opens, separated by ';', so it is offered in "
                                    "\"Open with\" (default: the program's own entry)."),
        QStringLiteral("LIST"));
    const QCommandLineOption no_mime_types(
        {QStringLiteral("no-mime-types")},
        QCoreApplication::translate("launchwright::Cli", "Offer the program for no document types, whatever its own "
                                                         "entry declares."));
    const QCommandLineOption from(
        {QStringLiteral("from")},
        archive_reading_available()
            ? QCoreApplication::translate(
                  "launchwright::Cli",
                  "A downloaded program: its folder, or an archive (.tar.gz, .tar.xz, .tar.bz2, .tar.zst, .zip, .7z) "
                  "that is unpacked into the deployment folder. The program inside, its name, descriptions, "
                  "categories and icon fill the options not given; with it, --binary RELATIVE/PATH chooses the "
                  "program when several fit.")
            : QCoreApplication::translate(
                  "launchwright::Cli",
                  "A downloaded program's folder: the program inside, its name, descriptions, categories and icon "
                  "fill the options not given; with it, --binary RELATIVE/PATH chooses the program when several "
                  "fit. This build does not read archives (it was built without libarchive)."),
        QStringLiteral("PATH"));
    const QList<QCommandLineOption> options{name,       binary,        icon,     generic_name,  comment,
                                            parent,     categories,    keywords, terminal,      window_class,
                                            mime_types, no_mime_types, support,  overwrite,     launch,
                                            dry_run,    json,          quiet,    from_launcher, from};
    parser.addOptions(options);

    if (!parser.parse(arguments))
        usage_error(parser.errorText(), option_hints(parser.unknownOptionNames(), options + QList{help, version}));
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText() + QCoreApplication::translate("launchwright::Cli", help_epilogue)),
                   stdout);
        std::exit(exit_success);
    }
    if (parser.isSet(version))
        parser.showVersion();

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        usage_error(QCoreApplication::translate("launchwright::Cli", "Missing command: deploy, list or remove."));
    if (positional.first() != u"deploy") {
        const QString nearest = nearest_name(
            positional.first(), {QStringLiteral("deploy"), QStringLiteral("list"), QStringLiteral("remove")});
        usage_error(QCoreApplication::translate("launchwright::Cli", "Unknown command '%1'.").arg(positional.first()),
                    nearest.isEmpty()
                        ? QString()
                        : QCoreApplication::translate("launchwright::Cli", "Did you mean %1?").arg(nearest));
    }
    if (positional.size() > 1)
        usage_error(
            QCoreApplication::translate("launchwright::Cli", "Unexpected argument '%1'.").arg(positional.at(1)));
    for (const QCommandLineOption *single : {&name, &binary, &icon, &generic_name, &comment, &parent, &categories,
                                             &keywords, &window_class, &mime_types, &from_launcher, &from}) {
        if (parser.values(*single).size() > 1)
            usage_error(QCoreApplication::translate("launchwright::Cli", "Option --%1 given twice.")
                            .arg(single->names().first()));
    }
    if (parser.isSet(mime_types) && parser.isSet(no_mime_types))
        usage_error(QCoreApplication::translate("launchwright::Cli",
                                                "Options --mime-types and --no-mime-types exclude each other."));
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
    const std::optional<QString> app_name = value_of(name, profile ? std::optional(profile->entry.name) : std::nullopt);
    const std::optional<QString> binary_file = value_of(binary, profile ? profile->binary : std::nullopt);
    const std::optional<QString> icon_file = value_of(icon, profile ? profile->icon : std::nullopt);
    // An unreadable launcher is reported as the run's failure instead. The
    // name and the icon may still come from an AppImage, which is read later.
    if (parser.isSet(from) && parser.isSet(from_launcher))
        usage_error(QCoreApplication::translate("launchwright::Cli",
                                                "Options --from and --from-launcher cannot be used together."));
    // Launchwright's own launcher names the deployed copy, which a redeploy
    // would copy onto itself, so it gives no program: say so, rather than
    // leave the user wondering why the launcher was not enough.
    if (invocation.launcher_failure.isEmpty() && !binary_file && !parser.isSet(from))
        usage_error(profile && profile->launchwright_own
                        ? QCoreApplication::translate("launchwright::Cli",
                                                      "Missing option --binary: the launcher names the deployed copy, "
                                                      "not a program to deploy; --binary gives the new program.")
                        : QCoreApplication::translate("launchwright::Cli", "Missing option --binary."));

    invocation.form =
        FormValues{
            .entry =
                {
                    .name = app_name.value_or(QString()),
                    .generic_name =
                        value_of(generic_name, profile ? std::optional(profile->entry.generic_name) : std::nullopt)
                            .value_or(QString()),
                    .comment = value_of(comment, profile ? std::optional(profile->entry.comment) : std::nullopt)
                                   .value_or(QString()),
                    .categories =
                        value_of(categories, profile ? std::optional(profile->entry.categories) : std::nullopt)
                            .value_or(QString::fromUtf16(DEFAULT_CATEGORIES)),
                    .keywords = value_of(keywords, profile ? std::optional(profile->entry.keywords) : std::nullopt)
                                    .value_or(QString()),
                    .terminal = parser.isSet(terminal) || (profile && profile->entry.terminal),
                    .window_class =
                        value_of(window_class, profile ? std::optional(profile->entry.window_class) : std::nullopt)
                            .value_or(QString()),
                    .mime_types = profile ? profile->entry.mime_types : QStringList(),
                    .exec_field_code = profile ? profile->entry.exec_field_code : QString(),
                },
            .binary = binary_file.value_or(QString()),
            .icon = icon_file.value_or(QString()),
            .parent_directory =
                value_of(parent, profile ? profile->parent_directory : std::nullopt).value_or(home_text_or_empty()),
            .launch_after = parser.isSet(launch),
            .overwrite = parser.isSet(overwrite),
            .support_folders = parser.values(support),
            .filled_from_appimage = false,
        };
    if (parser.isSet(mime_types))
        invocation.mime_types = mime_type_list(parser.value(mime_types));
    else if (parser.isSet(no_mime_types))
        invocation.mime_types = QStringList();
    // With --from, the download is the Binary the engine fills from, and
    // --binary the choice inside it.
    if (parser.isSet(from)) {
        invocation.from_download = parser.value(from);
        invocation.program_choice = binary_file.value_or(QString());
        invocation.form.binary = invocation.from_download;
    }
    invocation.name_given = app_name.has_value();
    invocation.icon_given = icon_file.has_value();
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

// A thread that runs one function. QThread::create would do, but it goes
// through std::future, whose thread-local state makes the program need the
// dynamic loader as a library of its own.
class FunctionThread final : public QThread {
  public:
    explicit FunctionThread(std::function<void()> body) : body_(std::move(body)) {}

  protected:
    void run() override { body_(); }

  private:
    std::function<void()> body_;
};

// The dry run's checks, on a thread of their own as a run's are, so that a
// signal asks them to stop and the validator they may be running is ended
// rather than left behind. The log lines reach `output` on this thread.
// Returns the plan as far as it was worked out; `failure` receives the text
// the checks ended with, and stays null when they passed.
std::optional<DeploymentPlan> dry_run_checks(const GeneratorConfig &config, RunOutput &output, QString &failure,
                                             int &signal_number)
{
    QCoreApplication *app = QCoreApplication::instance();
    std::stop_source stop;
    InterruptNotifier interrupts;
    QObject::connect(&interrupts, &InterruptNotifier::interrupted, app, [&stop](int) { stop.request_stop(); });
    std::optional<DeploymentPlan> plan;
    // Named, so that every clang-format lays the call out alike.
    auto log_line = [app, &output](const QString &line) {
        auto show = [&output, line] { output.log(line); };
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    };
    const Reporter reporter{log_line, [](int) {}, stop.get_token()};
    FunctionThread thread([&] {
        // The plan is kept as soon as it is made, so that a refused plan
        // still gives its locations.
        try {
            check_and_plan(config, reporter, PlanUse::dry_run, plan);
        } catch (const DeployError &error) {
            failure = error.message();
        }
    });
    // Queued after the log lines, so every one is written when the loop ends.
    QObject::connect(&thread, &QThread::finished, app, &QCoreApplication::quit, Qt::QueuedConnection);
    thread.start();
    QCoreApplication::exec();
    thread.wait();
    signal_number = interrupts.received();
    return plan;
}

// The first phase only: the checks and the plan, printed. Reads the file
// system and changes nothing.
int dry_run(const GeneratorConfig &config, RunOutput &output)
{
    QString failure;
    int signal_number = 0;
    const std::optional<DeploymentPlan> plan = dry_run_checks(config, output, failure, signal_number);
    if (!failure.isNull()) {
        output.failure(failure);
        QJsonObject result =
            result_object(signal_number != 0 ? QStringLiteral("stopped") : QStringLiteral("failure"), failure);
        // A plan refused for a conflict still says where the run would go.
        if (plan)
            add_locations(result, *plan);
        output.finish(result);
        return signal_number != 0 ? 128 + signal_number : exit_failure;
    }

    QJsonArray copy_list;
    QJsonArray replace_list;
    for (const CopyStep &copy : plan->copies) {
        if (copy.unpacks)
            output.print(QCoreApplication::translate("launchwright::Cli", "Would unpack: %1 -> %2 (%n entries, %3 MiB)",
                                                     nullptr, int(copy.unpacked_entries))
                             .arg(copy.source.text(), copy.destination.text())
                             .arg(double(copy.unpacked_bytes) / (1024.0 * 1024.0), 0, 'f', 1));
        else
            output.print(QCoreApplication::translate("launchwright::Cli", "Would copy: %1 -> %2")
                             .arg(copy.source.text(), copy.destination.text()));
        QJsonObject item{{QStringLiteral("source"), copy.source.text()},
                         {QStringLiteral("destination"), copy.destination.text()}};
        if (copy.unpacks)
            item.insert(QStringLiteral("unpacks"), true);
        copy_list.append(item);
    }
    // What is already there is replaced: the program, the icon and each
    // support folder with overwrite (without it a non-empty target was
    // refused above), and the launcher of an earlier deployment always.
    // A support folder is not overwritten but moved to the Trash whole, and
    // so is a launcher that is not this deployment's own, which the user may
    // want to know before the run.
    const auto would_replace = [&](const Path &destination, bool to_trash) {
        output.print(
            to_trash ? QCoreApplication::translate("launchwright::Cli",
                                                   "Would replace: %1 (the one there goes to the Trash)")
                           .arg(destination.text())
                     : QCoreApplication::translate("launchwright::Cli", "Would replace: %1").arg(destination.text()));
        replace_list.append(destination.text());
    };
    for (const CopyStep &copy : plan->copies) {
        if (copy.replaces)
            would_replace(copy.destination, copy.kind == CopyStep::Kind::support_folder);
    }
    if (plan->replaces_launcher)
        would_replace(plan->launcher_path, plan->launcher_to_trash);
    const QString message = QCoreApplication::translate("launchwright::Cli", "Dry run: nothing was changed.");
    output.print(message);

    QJsonObject result = result_object(QStringLiteral("success"), message);
    add_locations(result, *plan);
    result.insert(QStringLiteral("copies"), copy_list);
    result.insert(QStringLiteral("replaces"), replace_list);
    output.finish(result);
    return signal_number != 0 ? 128 + signal_number : exit_success;
}

// The whole deployment on the engine's worker thread, as the window runs it.
// SIGINT, SIGTERM or SIGHUP asks the worker to stop at its next safe point;
// the program then exits with 128 + the signal's number once the worker is
// done.
int deploy(const GeneratorConfig &config, RunOutput &output)
{
    QCoreApplication *app = QCoreApplication::instance();
    DeploymentRun run(config);
    InterruptNotifier interrupts;
    bool success = false;
    QString message;
    QObject::connect(&interrupts, &InterruptNotifier::interrupted, app, [&run](int) { run.request_stop(); });
    QObject::connect(&run, &DeploymentRun::log, app, [&output](const QString &line) { output.log(line); });
    QObject::connect(&run, &DeploymentRun::progress, app, [&output](int percent) { output.progress(percent); });
    // The last report: every earlier one has been handled when it arrives.
    QObject::connect(&run, &DeploymentRun::completed, app, [&](bool ok, const QString &text) {
        success = ok;
        message = text;
        QCoreApplication::quit();
    });
    run.start();
    QCoreApplication::exec();
    run.wait();

    const int signal_number = interrupts.received();
    // The log ends with the last stage's line; the run's own headline
    // ("Shortcut generated successfully.") closes it, as the window's
    // message box does.
    if (success)
        output.print(message.section(u'\n', 0, 0));
    else
        output.failure(message);
    const QString outcome = success              ? QStringLiteral("success")
                            : signal_number != 0 ? QStringLiteral("stopped")
                                                 : QStringLiteral("failure");
    QJsonObject result = result_object(outcome, message);
    // The run's own plan, when it got that far, says where it deployed to.
    if (const auto &plan = run.worker().plan())
        add_locations(result, *plan);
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

// The deploy command: a deployment, or its dry run, from the options.
int deploy_command(const QStringList &arguments)
{
    Invocation invocation = parse_command_line(arguments);
    RunOutput output(invocation.mode);
    if (!invocation.launcher_failure.isEmpty()) {
        output.failure(invocation.launcher_failure);
        output.finish(result_object(QStringLiteral("failure"), invocation.launcher_failure));
        return exit_failure;
    }
    // A program folder or archive fills what the options leave empty.
    if (!invocation.from_download.isEmpty()) {
        QString failure;
        try {
            const DownloadFill fill = fill_form_from_download(invocation.form, invocation.program_choice);
            if (!fill.is_download)
                usage_error(QCoreApplication::translate("launchwright::Cli",
                                                        "Option --from takes a program folder or an archive: %1")
                                .arg(invocation.from_download));
            if (!fill.candidates.isEmpty())
                failure = QCoreApplication::translate("launchwright::Cli",
                                                      "Several programs in %1 could be the one to start: %2\n"
                                                      "Choose one with --binary RELATIVE/PATH.")
                              .arg(invocation.from_download, fill.candidates.join(QStringLiteral(", ")));
        } catch (const DeployError &error) {
            failure = error.message();
        }
        if (!failure.isEmpty()) {
            output.failure(failure);
            output.finish(result_object(QStringLiteral("failure"), failure));
            return exit_failure;
        }
    } else {
        // An AppImage fills what the options leave empty; given options win.
        try {
            // A dry run changes nothing, the icon cache included.
            fill_form_from_appimage(invocation.form, invocation.dry_run ? IconCaching::plan_only : IconCaching::write);
        } catch (const DeployError &error) {
            // Without --name or --icon the damaged AppImage was to supply
            // them, so its text is the answer; with both, it is deployed as
            // any program.
            if (!invocation.name_given || !invocation.icon_given) {
                output.failure(error.message());
                output.finish(result_object(QStringLiteral("failure"), error.message()));
                return exit_failure;
            }
        }
    }
    if (invocation.mime_types) {
        invocation.form.entry.mime_types = *invocation.mime_types;
        if (invocation.mime_types->isEmpty())
            invocation.form.entry.exec_field_code.clear();
    }
    if (!invocation.name_given && trim_text(invocation.form.entry.name).isEmpty())
        usage_error(QCoreApplication::translate("launchwright::Cli", "Missing option --name."));
    if (!invocation.icon_given && trim_text(invocation.form.icon).isEmpty()) {
        const QString problem = invocation.from_download.isEmpty() ? appimage_icon_problem(invocation.form) : QString();
        if (!invocation.from_download.isEmpty())
            usage_error(QCoreApplication::translate("launchwright::Cli",
                                                    "Missing option --icon (%1 holds no icon named like its program).")
                            .arg(invocation.from_download));
        usage_error(problem.isEmpty() ? QCoreApplication::translate("launchwright::Cli", "Missing option --icon.")
                                      : QCoreApplication::translate(
                                            "launchwright::Cli", "Missing option --icon (the AppImage gives none: %1).")
                                            .arg(problem));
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

} // namespace

int main(int argc, char *argv[])
{
    // A reader that went away (`| head -1`) must not end the program halfway
    // through a deployment: writes then fail with EPIPE, output stops, and the
    // deployment finishes. The tools it starts get the default back.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    install_translations(app);
    QCoreApplication::setApplicationName(QStringLiteral("launchwright-cli"));
    QCoreApplication::setApplicationVersion(APP_VERSION);

    const QStringList arguments = QCoreApplication::arguments();
    if (const QString command = command_word(arguments); command == u"list")
        return finish_standard_output(list_command(arguments));
    else if (command == u"remove")
        return finish_standard_output(remove_command(arguments));
    return finish_standard_output(deploy_command(arguments));
}
