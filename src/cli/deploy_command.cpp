// The deploy command: the window's deployment from a terminal or a script.
// The request is built by the same engine function from the same texts, so
// both programs check, log and deploy alike.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/foreground_job.h"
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
#include "deploy/run/dry_run_job.h"
#include "deploy/run/generator_worker.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace launchwright {

namespace {

// What the options say, as typed: the launcher's profile and the defaults
// fill what they leave out.
struct DeployOptions final {
    std::optional<QString> name;
    std::optional<QString> binary;
    std::optional<QString> icon;
    std::optional<QString> generic_name;
    std::optional<QString> comment;
    std::optional<QString> parent;
    std::optional<QString> categories;
    std::optional<QString> keywords;
    std::optional<QString> window_class;
    std::optional<QString> mime_types;
    std::optional<QString> from_launcher;
    std::optional<QString> from;
    QStringList support;
    bool terminal = false;
    bool link_command = false;
    bool no_mime_types = false;
    bool overwrite = false;
    bool launch = false;
    bool dry_run = false;
    bool json = false;
    bool quiet = false;
};

// One option of the deploy command: its names, the label of its value (none
// for a switch), its help, and the one field of DeployOptions it sets.
struct OptionRow final {
    QStringList names;
    QString help;
    QString value_name = {};
    // An option with a value, given at most once.
    std::optional<QString> DeployOptions::*value = nullptr;
    // An option with a value, repeated for more.
    QStringList DeployOptions::*values = nullptr;
    bool DeployOptions::*flag = nullptr;
};

// The deploy command's options, in the order --help lists them.
std::vector<OptionRow> option_table()
{
    // With AppImage reading built in, an AppImage's own entry supplies the
    // name and icon; the help says which kind of build this is.
    const bool reads_appimages = appimage_reading_available();
    const QString required_unless_appimage =
        reads_appimages ? QCoreApplication::translate("launchwright::Cli",
                                                      "required unless the program is an AppImage that gives one")
                        : QCoreApplication::translate("launchwright::Cli", "required");
    const QString text = QStringLiteral("TEXT");
    const QString file = QStringLiteral("FILE");
    using O = DeployOptions;
    return {
        {.names = {QStringLiteral("name")},
         .help = QCoreApplication::translate("launchwright::Cli",
                                             "The application's name; it also names the deployment folder "
                                             "and the launcher (%1).")
                     .arg(required_unless_appimage),
         .value_name = QStringLiteral("NAME"),
         .value = &O::name},
        {.names = {QStringLiteral("binary")},
         .help = reads_appimages
                     ? QCoreApplication::translate(
                           "launchwright::Cli",
                           "The program to deploy: a compiled executable, an executable script or an "
                           "AppImage, whose own name, descriptions, categories, keywords and icon fill "
                           "the options not given (required).")
                     : QCoreApplication::translate(
                           "launchwright::Cli", "The program to deploy: a compiled executable or an executable script "
                                                "(required). This build does not read AppImages' own names and icons."),
         .value_name = file,
         .value = &O::binary},
        {.names = {QStringLiteral("icon")},
         .help = QCoreApplication::translate("launchwright::Cli", "Its icon: PNG, SVG, XPM or ICO (%1).")
                     .arg(required_unless_appimage),
         .value_name = file,
         .value = &O::icon},
        {.names = {QStringLiteral("generic-name")},
         .help = QCoreApplication::translate("launchwright::Cli",
                                             "The generic name shown in the menu (default: the name)."),
         .value_name = text,
         .value = &O::generic_name},
        {.names = {QStringLiteral("comment")},
         .help = QCoreApplication::translate("launchwright::Cli", "The description (default: \"Launch NAME.\")."),
         .value_name = text,
         .value = &O::comment},
        {.names = {QStringLiteral("parent")},
         .help = QCoreApplication::translate("launchwright::Cli",
                                             "The folder the deployment folder is made in (default: HOME)."),
         .value_name = QStringLiteral("DIR"),
         .value = &O::parent},
        {.names = {QStringLiteral("categories")},
         .help = QCoreApplication::translate("launchwright::Cli", "Menu categories, separated by ';' (default: %1).")
                     .arg(QString::fromUtf16(DEFAULT_CATEGORIES)),
         .value_name = text,
         .value = &O::categories},
        {.names = {QStringLiteral("keywords")},
         .help = QCoreApplication::translate("launchwright::Cli", "Search keywords, separated by ';'."),
         .value_name = text,
         .value = &O::keywords},
        {.names = {QStringLiteral("terminal")},
         .help = QCoreApplication::translate("launchwright::Cli", "Run the program in a terminal."),
         .flag = &O::terminal},
        {.names = {QStringLiteral("link-command")},
         .help = QCoreApplication::translate(
             "launchwright::Cli", "Also put a link to the program, named like its file, into ~/.local/bin, so that "
                                  "a command-line tool runs by its name; refused when a command of that name is "
                                  "already on PATH."),
         .flag = &O::link_command},
        {.names = {QStringLiteral("window-class")},
         .help = QCoreApplication::translate(
             "launchwright::Cli", "The class of the program's windows (X11 WM_CLASS, Wayland app id), written as "
                                  "StartupWMClass so the taskbar shows the launcher's icon (default: the program's "
                                  "own entry, else what --launch sees on X11)."),
         .value_name = QStringLiteral("CLASS"),
         .value = &O::window_class},
        {.names = {QStringLiteral("mime-types")},
         .help = QCoreApplication::translate(
             "launchwright::Cli", "The document types the program opens, separated by ';', so it is offered in "
                                  "\"Open with\" (default: the program's own entry)."),
         .value_name = QStringLiteral("LIST"),
         .value = &O::mime_types},
        {.names = {QStringLiteral("no-mime-types")},
         .help = QCoreApplication::translate("launchwright::Cli",
                                             "Offer the program for no document types, whatever its own "
                                             "entry declares."),
         .flag = &O::no_mime_types},
        {.names = {QStringLiteral("support")},
         .help = QCoreApplication::translate("launchwright::Cli",
                                             "A support folder copied whole next to the program; repeat for "
                                             "more."),
         .value_name = QStringLiteral("DIR"),
         .values = &O::support},
        {.names = {QStringLiteral("overwrite")},
         .help = QCoreApplication::translate("launchwright::Cli",
                                             "Write into a deployment folder that already holds files, "
                                             "replacing matching ones; a support folder that is replaced "
                                             "goes to the Trash."),
         .flag = &O::overwrite},
        {.names = {QStringLiteral("launch")},
         .help = QCoreApplication::translate("launchwright::Cli", "Start the deployed program once as a check."),
         .flag = &O::launch},
        {.names = {QStringLiteral("dry-run")},
         .help = QCoreApplication::translate("launchwright::Cli",
                                             "Run the checks and print the plan: what would be copied, and "
                                             "replaced or moved to the Trash; change nothing."),
         .flag = &O::dry_run},
        {.names = {QStringLiteral("json")},
         .help = QCoreApplication::translate("launchwright::Cli",
                                             "Print one JSON object at the end instead of the log lines."),
         .flag = &O::json},
        {.names = {QStringLiteral("q"), QStringLiteral("quiet")},
         .help = QCoreApplication::translate("launchwright::Cli",
                                             "Print neither log lines nor a progress bar; failures still go "
                                             "to standard error."),
         .flag = &O::quiet},
        {.names = {QStringLiteral("from-launcher")},
         .help = QCoreApplication::translate(
             "launchwright::Cli",
             "Take the profile from a desktop launcher, such as one this program wrote, to deploy the "
             "application again; the options given beside it win."),
         .value_name = file,
         .value = &O::from_launcher},
        {.names = {QStringLiteral("from")},
         .help = archive_reading_available()
                     ? QCoreApplication::translate(
                           "launchwright::Cli",
                           "A downloaded program: its folder, or an archive (.tar.gz, .tar.xz, .tar.bz2, .tar.zst, "
                           ".zip, .7z) that is unpacked into the deployment folder. The program inside, its name, "
                           "descriptions, categories and icon fill the options not given; with it, --binary "
                           "RELATIVE/PATH chooses the program when several fit.")
                     : QCoreApplication::translate(
                           "launchwright::Cli",
                           "A downloaded program's folder: the program inside, its name, descriptions, categories "
                           "and icon fill the options not given; with it, --binary RELATIVE/PATH chooses the "
                           "program when several fit. This build does not read archives (it was built without "
                           "libarchive)."),
         .value_name = QStringLiteral("PATH"),
         .value = &O::from},
    };
}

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
                                           "  130  Stopped by Ctrl+C at the next safe point (129 for "
                                           "SIGHUP, 143 for SIGTERM).\n"
                                           "\n"
                                           "Example:\n"
                                           "  launchwright-cli deploy --name \"My Tool\" --binary "
                                           "build/mytool --icon art/mytool.svg \\\n"
                                           "      --support build/assets --parent ~/Apps --overwrite\n"
                                           "\n"
                                           "See man launchwright-cli.\n");

// The list of commands and what this build reads, between the options and
// the epilogue of --help.
QString commands_and_build()
{
    QString text = u'\n' + QCoreApplication::translate("launchwright::Cli", "Commands:") + u'\n';
    qsizetype width = 0;
    for (const CliCommand &command : cli_commands())
        width = std::max(width, qsizetype(std::strlen(command.usage)));
    for (const CliCommand &command : cli_commands())
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromLatin1(command.usage).leftJustified(width),
                         QCoreApplication::translate("launchwright::Cli", command.summary));
    text += u'\n' + QCoreApplication::translate("launchwright::Cli", "This build:") + u'\n';
    text += QStringLiteral("  ") +
            (archive_reading_available()
                 ? QCoreApplication::translate("launchwright::Cli",
                                               "reads and unpacks archives (tar with gzip, xz, bzip2 or zstd, zip, "
                                               "7z);")
                 : QCoreApplication::translate("launchwright::Cli",
                                               "takes program folders, not archives (built without libarchive);")) +
            u'\n';
    text += QStringLiteral("  ") +
            (appimage_reading_available()
                 ? QCoreApplication::translate("launchwright::Cli", "reads an AppImage's own desktop entry and icon.")
                 : QCoreApplication::translate("launchwright::Cli",
                                               "deploys AppImages without reading their own entry (built without "
                                               "libsquashfs).")) +
            u'\n';
    return text;
}

// Reads the options through the table; a usage error ends the program with
// exit_usage, and --help and --version end it with exit_success after
// printing.
DeployOptions read_options(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "launchwright::Cli", "Deploys a program into a folder named after it and adds it to the application menu."));
    // The argument's name is only a label in --help's list; the command words
    // are typed, and never translated.
    parser.addPositionalArgument(
        QCoreApplication::translate("launchwright::Cli", "command"),
        QCoreApplication::translate("launchwright::Cli", "One of the commands below (each has its own --help)."),
        QStringLiteral("deploy"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const std::vector<OptionRow> table = option_table();
    QList<QCommandLineOption> options;
    for (const OptionRow &row : table)
        options.append(QCommandLineOption(row.names, row.help, row.value_name));
    parser.addOptions(options);

    if (!parser.parse(arguments))
        usage_error(parser.errorText(), option_hints(parser.unknownOptionNames(), options + QList{help, version}));
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText() + commands_and_build() +
                              QCoreApplication::translate("launchwright::Cli", help_epilogue)),
                   stdout);
        std::exit(exit_success);
    }
    if (parser.isSet(version))
        parser.showVersion();

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        usage_error(QCoreApplication::translate("launchwright::Cli", "Missing command; the commands are: %1.")
                        .arg(cli_command_words().join(QStringLiteral(", "))));
    if (positional.first() != u"deploy") {
        const QString nearest = nearest_name(positional.first(), cli_command_words());
        usage_error(QCoreApplication::translate("launchwright::Cli", "Unknown command '%1'.").arg(positional.first()),
                    nearest.isEmpty()
                        ? QString()
                        : QCoreApplication::translate("launchwright::Cli", "Did you mean %1?").arg(nearest));
    }
    if (positional.size() > 1)
        usage_error(
            QCoreApplication::translate("launchwright::Cli", "Unexpected argument '%1'.").arg(positional.at(1)));

    DeployOptions given;
    for (std::size_t k = 0; k < table.size(); ++k) {
        const OptionRow &row = table[k];
        const QCommandLineOption &option = options.at(qsizetype(k));
        if (row.flag) {
            given.*row.flag = parser.isSet(option);
        } else if (row.values) {
            given.*row.values = parser.values(option);
        } else if (const QStringList values = parser.values(option); !values.isEmpty()) {
            if (values.size() > 1)
                usage_error(QCoreApplication::translate("launchwright::Cli", "Option --%1 given twice.")
                                .arg(row.names.first()));
            given.*row.value = values.first();
        }
    }
    if (given.mime_types && given.no_mime_types)
        usage_error(QCoreApplication::translate("launchwright::Cli",
                                                "Options --mime-types and --no-mime-types exclude each other."));
    return given;
}

// The command line's request: the options, over the launcher's profile with
// --from-launcher, over the defaults.
Invocation parse_command_line(const QStringList &arguments)
{
    const DeployOptions given = read_options(arguments);
    Invocation invocation;
    std::optional<LauncherProfile> profile;
    if (given.from_launcher) {
        try {
            invocation.from_launcher = expand_home(Path(*given.from_launcher));
            profile = profile_from_launcher(*invocation.from_launcher);
        } catch (const DeployError &error) {
            invocation.launcher_failure = error.message();
        }
    }
    // What an option gives, else what the launcher gives.
    const auto value_of = [](const std::optional<QString> &option, const std::optional<QString> &filled) {
        return option ? option : filled;
    };
    const std::optional<QString> app_name =
        value_of(given.name, profile ? std::optional(profile->entry.name) : std::nullopt);
    const std::optional<QString> binary_file = value_of(given.binary, profile ? profile->binary : std::nullopt);
    const std::optional<QString> icon_file = value_of(given.icon, profile ? profile->icon : std::nullopt);
    // An unreadable launcher is reported as the run's failure instead. The
    // name and the icon may still come from an AppImage, which is read later.
    if (given.from && given.from_launcher)
        usage_error(QCoreApplication::translate("launchwright::Cli",
                                                "Options --from and --from-launcher cannot be used together."));
    // Launchwright's own launcher names the deployed copy, which a redeploy
    // would copy onto itself, so it gives no program: say so, rather than
    // leave the user wondering why the launcher was not enough.
    // Every option missing is said at once, not one per try.
    if (invocation.launcher_failure.isEmpty() && !binary_file && !given.from) {
        QStringList missing{profile && profile->launchwright_own
                                ? QCoreApplication::translate(
                                      "launchwright::Cli", "Missing option --binary: the launcher names the deployed "
                                                           "copy, not a program to deploy; --binary gives the new "
                                                           "program.")
                                : QCoreApplication::translate("launchwright::Cli", "Missing option --binary.")};
        if (!app_name)
            missing << QCoreApplication::translate("launchwright::Cli", "Missing option --name.");
        if (!icon_file)
            missing << QCoreApplication::translate("launchwright::Cli", "Missing option --icon.");
        usage_error(missing.join(u'\n'));
    }

    invocation.form =
        FormValues{
            .entry =
                {
                    .name = app_name.value_or(QString()),
                    .generic_name = value_of(given.generic_name,
                                             profile ? std::optional(profile->entry.generic_name) : std::nullopt)
                                        .value_or(QString()),
                    .comment = value_of(given.comment, profile ? std::optional(profile->entry.comment) : std::nullopt)
                                   .value_or(QString()),
                    .categories =
                        value_of(given.categories, profile ? std::optional(profile->entry.categories) : std::nullopt)
                            .value_or(QString::fromUtf16(DEFAULT_CATEGORIES)),
                    .keywords =
                        value_of(given.keywords, profile ? std::optional(profile->entry.keywords) : std::nullopt)
                            .value_or(QString()),
                    .terminal = given.terminal || (profile && profile->entry.terminal),
                    .window_class = value_of(given.window_class,
                                             profile ? std::optional(profile->entry.window_class) : std::nullopt)
                                        .value_or(QString()),
                    .mime_types = profile ? profile->entry.mime_types : QStringList(),
                    .exec_field_code = profile ? profile->entry.exec_field_code : QString(),
                    .translations = {},
                    .actions = profile ? profile->entry.actions : QList<MenuAction>(),
                    .dbus_activatable = profile && profile->entry.dbus_activatable,
                },
            .binary = binary_file.value_or(QString()),
            .icon = icon_file.value_or(QString()),
            .parent_directory = value_of(given.parent, profile ? profile->parent_directory : std::nullopt)
                                    .value_or(home_text_or_empty()),
            .launch_after = given.launch,
            .overwrite = given.overwrite,
            .support_folders = given.support,
            .filled_from_appimage = false,
            .link_command = given.link_command,
        };
    // A text given as an option leaves the launcher's translations of it
    // behind.
    if (profile)
        invocation.form.entry.translations = fitting_translations(invocation.form.entry, profile->entry);
    if (given.mime_types)
        invocation.mime_types = mime_type_list(*given.mime_types);
    else if (given.no_mime_types)
        invocation.mime_types = QStringList();
    // With --from, the download is the Binary the engine fills from, and
    // --binary the choice inside it.
    if (given.from) {
        invocation.from_download = *given.from;
        invocation.program_choice = binary_file.value_or(QString());
        invocation.form.binary = invocation.from_download;
    }
    invocation.name_given = app_name.has_value();
    invocation.icon_given = icon_file.has_value();
    invocation.dry_run = given.dry_run;
    invocation.mode = RunOutput::Mode{.json = given.json, .quiet = given.quiet};
    return invocation;
}

// Where the plan puts the command link, when it makes one.
void add_command(QJsonObject &result, const DeploymentPlan &plan)
{
    if (plan.command_link)
        result.insert(QStringLiteral("command"), plan.command_link->text());
}

// The first phase only: the checks and the plan, printed. Reads the file
// system and changes nothing.
int dry_run(const GeneratorConfig &config, RunOutput &output)
{
    DryRunJob job(config);
    const JobEnd end = run_in_foreground(job, output, ProgressBar::hidden);
    const std::optional<DeploymentPlan> &plan = job.plan();
    if (!end.success) {
        output.failure(end.message);
        QJsonObject result = result_object(end.outcome(), end.message);
        // A plan refused for a conflict still says where the run would go.
        if (plan) {
            add_locations(result, plan->target_dir, plan->launcher_path);
            add_command(result, *plan);
        }
        output.finish(result);
        return end.exit_status();
    }

    QJsonArray copy_list;
    QJsonArray replace_list;
    for (const CopyStep &copy : plan->copies) {
        if (copy.unpacks)
            // The size in the session's number format: "10,9 MiB" in German.
            output.print(QCoreApplication::translate("launchwright::Cli", "Would unpack: %1 -> %2 (%n entries, %3)",
                                                     nullptr, int(copy.unpacked_entries))
                             .arg(copy.source.text(), copy.destination.text(),
                                  QLocale().formattedDataSize(qint64(copy.unpacked_bytes), 1)));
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
    if (plan->command_link) {
        output.print(QCoreApplication::translate("launchwright::Cli", "Would link: %1 -> %2")
                         .arg(plan->command_link->text(), plan->binary_target.text()));
        // Only this deployment's own link is ever replaced.
        if (plan->replaces_command_link)
            would_replace(*plan->command_link, false);
    }
    const QString message = QCoreApplication::translate("launchwright::Cli", "Dry run: nothing was changed.");
    output.print(message);

    QJsonObject result = result_object(QStringLiteral("success"), message);
    add_locations(result, plan->target_dir, plan->launcher_path);
    add_command(result, *plan);
    result.insert(QStringLiteral("copies"), copy_list);
    result.insert(QStringLiteral("replaces"), replace_list);
    output.finish(result);
    return end.exit_status();
}

// The whole deployment on the engine's deployment job, as the window runs it.
// SIGINT, SIGTERM or SIGHUP asks it to stop at its next safe point; the
// program then exits with 128 + the signal's number once the job is done.
int deploy(const GeneratorConfig &config, RunOutput &output)
{
    GeneratorWorker job(config);
    const JobEnd end = run_in_foreground(job, output);
    // The log ends with the last stage's line; the run's own headline
    // ("Shortcut generated successfully.") closes it, as the window's
    // message box does.
    if (end.success)
        output.print(end.message.section(u'\n', 0, 0));
    else
        output.failure(end.message);
    QJsonObject result = result_object(end.outcome(), end.message);
    // The run's own plan, when it got that far, says where it deployed to.
    if (const auto &plan = job.plan()) {
        add_locations(result, plan->target_dir, plan->launcher_path);
        add_command(result, *plan);
    }
    output.finish(result);
    return end.exit_status();
}

} // namespace

int deploy_command(const QStringList &arguments)
{
    Invocation invocation = parse_command_line(arguments);
    RunOutput output(invocation.mode);
    if (!invocation.launcher_failure.isEmpty()) {
        return output.finish_failure(invocation.launcher_failure);
    }
    // A program folder or archive fills what the options leave empty.
    if (!invocation.from_download.isEmpty()) {
        QString failure;
        try {
            // A dry run changes nothing, the icon cache included.
            const DownloadFill fill =
                fill_form_from_download(invocation.form, invocation.program_choice, {}, {},
                                        invocation.dry_run ? IconCaching::plan_only : IconCaching::write);
            if (!fill.is_download)
                usage_error(QCoreApplication::translate("launchwright::Cli",
                                                        "Option --from takes a program folder or an archive: %1")
                                .arg(invocation.from_download));
            // An icon passed over for its size is said, not silently lost.
            if (!fill.profile.icon_problem.isEmpty())
                output.log(fill.profile.icon_problem);
            if (!fill.candidates.isEmpty())
                failure = QCoreApplication::translate("launchwright::Cli",
                                                      "Several programs in %1 could be the one to start: %2\n"
                                                      "Choose one with --binary RELATIVE/PATH.")
                              .arg(invocation.from_download, fill.candidates.join(QStringLiteral(", ")));
        } catch (const DeployError &error) {
            failure = error.message();
        }
        if (!failure.isEmpty()) {
            return output.finish_failure(failure);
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
                return output.finish_failure(error.message());
            }
        }
    }
    if (invocation.mime_types) {
        invocation.form.entry.mime_types = *invocation.mime_types;
        if (invocation.mime_types->isEmpty())
            invocation.form.entry.exec_field_code.clear();
    }
    // A download always gives a name and an icon (the generic one when it
    // has none); what a program or AppImage leaves missing is said at once.
    QStringList missing;
    if (!invocation.name_given && trim_text(invocation.form.entry.name).isEmpty())
        missing << QCoreApplication::translate("launchwright::Cli", "Missing option --name.");
    if (!invocation.icon_given && trim_text(invocation.form.icon).isEmpty()) {
        const QString problem = invocation.from_download.isEmpty() ? appimage_icon_problem(invocation.form) : QString();
        missing << (problem.isEmpty() ? QCoreApplication::translate("launchwright::Cli", "Missing option --icon.")
                                      : QCoreApplication::translate(
                                            "launchwright::Cli", "Missing option --icon (the AppImage gives none: %1).")
                                            .arg(problem));
    }
    if (!missing.isEmpty())
        usage_error(missing.join(u'\n'));
    if (invocation.from_launcher)
        output.log(profile_filled_text(*invocation.from_launcher));
    std::optional<GeneratorConfig> config;
    try {
        config = config_from_form(invocation.form);
    } catch (const DeployError &error) {
        return output.finish_failure(error.message());
    }
    return invocation.dry_run ? dry_run(*config, output) : deploy(*config, output);
}

} // namespace launchwright
