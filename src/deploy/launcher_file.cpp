/*
 * Builds the launcher text, writes it to the planned path, makes that file executable and then
 * hands it to two optional external tools. Failed writes, a failed permission change and a
 * non-zero validator exit end the stage with an exception, while a missing tool or a non-zero menu
 * refresh is only logged.
 */
#include "launcher_file.h"

#include "deploy_error.h"
#include "launcher_text.h"
#include "permissions.h"
#include "posix.h"
#include "process.h"
#include "text.h"

#include <cerrno>
#include <fcntl.h>

namespace launchwright {

namespace {

// Written in place: an existing launcher (or the file a link there points to)
// is emptied and refilled, a new one gets 0666 less the umask.
void write_launcher(const Path &path, const QString &text)
{
    // The mode applies only to a file created here: under umask 022 a new launcher starts as 0644,
    // and an existing one keeps its bits, so ensure_executable has to follow.
    UniqueFd fd = open_at(AT_FDCWD, path.native().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (!fd.valid())
        throw_system_error(errno, path.text());
    if (const int error = write_all(fd.get(), text.toUtf8()))
        throw_system_error(error, path.text());
    // A full disk on some file systems only shows at close.
    if (const int error = fd.close())
        throw_system_error(error, path.text());
}

} // namespace

void run_launcher_stage(const GeneratorConfig &config, const DeploymentPlan &plan, const Reporter &reporter)
{
    // Built before the file is opened, because opening it empties an existing launcher.
    const QString text = launcher_text(config, plan.binary_target, plan.icon_target);
    reporter.log(QStringLiteral("Writing desktop launcher..."));
    write_launcher(plan.launcher_path, text);
    ensure_executable(plan.launcher_path);
    reporter.progress(78);

    if (const auto validator = find_program(QStringLiteral("desktop-file-validate"))) {
        const ProcessResult result = run_captured(*validator, {plan.launcher_path.text()});
        // The validator reads the file on disk, so the launcher is already written when this
        // throws; the menu refresh is then skipped.
        if (result.exit_status != 0)
            throw DeployError(QStringLiteral("Desktop launcher validation failed:\n") +
                              trim_text(result.standard_output + result.standard_error));
        reporter.log(QStringLiteral("Desktop launcher validation passed."));
    } else {
        reporter.log(QStringLiteral("desktop-file-validate not found; validation skipped."));
    }

    if (const auto refresher = find_program(QStringLiteral("update-desktop-database"))) {
        // Only the exit status is softened to a log line; an exception from run_captured still
        // leaves the stage.
        if (run_captured(*refresher, {plan.launcher_dir.text()}).exit_status == 0)
            reporter.log(QStringLiteral("Application menu database refreshed."));
        else
            reporter.log(QStringLiteral("Menu refresh returned a warning; launcher was still created."));
    } else {
        reporter.log(QStringLiteral("update-desktop-database not found; menu refresh skipped."));
    }
}

} // namespace launchwright
