#include "deploy/run/launcher_stage.h"

#include "deploy/launcher/launcher_check.h"
#include "deploy/launcher/launcher_record.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/launcher/menu_refresh.h"
#include "deploy/request/request_form.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_kinds.h"
#include "deploy/system/file_system.h"
#include "deploy/system/permissions.h"
#include "deploy/system/posix.h"
#include "deploy/system/process.h"
#include "deploy/system/progress.h"
#include "deploy/system/replacement_file.h"
#include "deploy/system/small_file.h"
#include "deploy/system/text.h"
#include "deploy/system/trash.h"
#include "deploy/system/xdg_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

namespace launchwright {

namespace {

// Written to a new file beside the launcher (0666 less the umask, then made
// executable), flushed to the disk and renamed over its name when whole, so
// nothing that stands there is ever written through: not a link, nor the
// file a hard link shares. The launcher this program wrote earlier for the
// same deployment folder (one that reads back as a deployment there,
// launcher_record.h) is simply replaced; anything else that stood there goes
// to the Trash first, where the user can get it back: a link (as a link), a
// launcher made by hand or by another program, or the launcher of this
// application's deployment in another folder (the checks let that through
// only with overwrite).
void write_launcher(const Path &path, const Path &target_dir, const QString &text, const Reporter &reporter)
{
    ReplacementFile file(path, 0666);
    if (const int error = write_all(file.fd(), text.toUtf8()))
        throw_system_error(error, path.text());
    ensure_executable(file.fd(), path);
    if (status_of(path, false) && !replaced_in_place(path, target_dir)) {
        move_to_trash(path);
        reporter.log(
            QCoreApplication::translate("launchwright::LauncherFile", "Moved previous launcher to the Trash: %1")
                .arg(path.final_name()));
    }
    file.commit();
}

// Whether the validator's `line` is a hint on the default categories, which
// name two main categories and so draw a hint on every run that keeps them:
// nothing the user chose, nor anything to act on.
bool about_default_categories(const QString &line, const MenuEntry &entry)
{
    return line.startsWith(QStringLiteral("hint: ")) && line.contains(QStringLiteral("key \"Categories\"")) &&
           normalised_categories(entry.categories) == QString::fromUtf16(DEFAULT_CATEGORIES);
}

} // namespace

void record_window_class(const GeneratorConfig &config, const DeploymentPlan &plan, const QString &window_class,
                         const Reporter &reporter)
{
    if (!writable_window_class(window_class)) {
        reporter.log(QCoreApplication::translate("launchwright::LauncherFile",
                                                 "Window class not recorded: %1 cannot be written into the launcher.")
                         .arg(window_class));
        return;
    }
    const QByteArray written = launcher_text(config.entry, plan.binary_target, plan.icon_target).toUtf8();
    // The launcher stood there for seconds; what the user or another program
    // put in its place meanwhile is theirs.
    QByteArray current;
    try {
        current = read_small_file(plan.launcher_path, DESKTOP_ENTRY_LIMIT);
    } catch (const DeployError &) {
    }
    if (current != written) {
        reporter.log(QCoreApplication::translate("launchwright::LauncherFile",
                                                 "Window class not recorded: the launcher changed meanwhile."));
        return;
    }
    GeneratorConfig learned = config;
    learned.entry.window_class = window_class;
    write_launcher(plan.launcher_path, plan.target_dir,
                   launcher_text(learned.entry, plan.binary_target, plan.icon_target), reporter);
    reporter.log(
        QCoreApplication::translate("launchwright::LauncherFile", "Window class recorded: %1").arg(window_class));
}

void run_launcher_stage(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter,
                        const RunLimits &limits)
{
    const QString text = launcher_text(config.entry, plan.binary_target, plan.icon_target);
    reporter.log(QCoreApplication::translate("launchwright::LauncherFile", "Writing desktop launcher..."));
    write_launcher(plan.launcher_path, plan.target_dir, text, reporter);
    reporter.progress(progress::launcher_written);

    // Each tool is a safe point: a stop asked for while one runs ends it.
    stop_point(reporter.stop);
    if (const auto validator = find_program(QStringLiteral("desktop-file-validate"))) {
        const ProcessResult result = run_captured(*validator, {plan.launcher_path.text()}, reporter.stop, limits);
        if (result.exit_status != 0)
            validation_failed(result.standard_output + result.standard_error);
        reporter.log(QCoreApplication::translate("launchwright::LauncherFile", "Desktop launcher validation passed."));
        // A launcher that passes can still draw hints (two main categories,
        // say): each that concerns what the user chose is shown, without the
        // file name the validator puts first, as the launcher is named in the
        // log already.
        const QString prefix = plan.launcher_path.text() + QStringLiteral(": ");
        for (QString line : QString(result.standard_output + result.standard_error).split(u'\n')) {
            line = trim_text(line);
            if (line.startsWith(prefix))
                line = line.mid(prefix.size());
            if (!line.isEmpty() && !about_default_categories(line, config.entry))
                reporter.log(QCoreApplication::translate("launchwright::LauncherFile", "desktop-file-validate says: %1")
                                 .arg(line));
        }
    } else {
        reporter.log(QCoreApplication::translate("launchwright::LauncherFile",
                                                 "desktop-file-validate not found; validation skipped."));
    }

    // The launcher is valid and in place: a refresh that fails only delays
    // the menu, so it is a warning, never the run's failure.
    stop_point(reporter.stop);
    const MenuRefresh refresh = refresh_menu(plan.launcher_dir, reporter.stop, limits);
    switch (refresh.outcome) {
    case MenuRefresh::Outcome::refreshed:
        reporter.log(QCoreApplication::translate("launchwright::LauncherFile", "Application menu database refreshed."));
        break;
    case MenuRefresh::Outcome::warned:
        reporter.log(QCoreApplication::translate("launchwright::LauncherFile",
                                                 "Menu refresh returned a warning; launcher was still created."));
        break;
    case MenuRefresh::Outcome::failed:
        reporter.log(QCoreApplication::translate("launchwright::LauncherFile",
                                                 "Menu refresh failed; launcher was still created: %1")
                         .arg(refresh.failure));
        break;
    case MenuRefresh::Outcome::not_installed:
        reporter.log(QCoreApplication::translate("launchwright::LauncherFile",
                                                 "update-desktop-database not found; menu refresh skipped."));
        break;
    }
}

} // namespace launchwright
