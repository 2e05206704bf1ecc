#include "deploy/launcher/launcher_check.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/file_kinds.h"
#include "deploy/system/posix.h"
#include "deploy/system/text.h"
#include "deploy/system/xdg_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>

namespace launchwright {

[[noreturn]] void validation_failed(const QString &details)
{
    throw DeployError(QCoreApplication::translate("launchwright::LauncherFile", "Desktop launcher validation failed:") +
                      u'\n' + trim_text(details));
}

void check_launcher_text(const QString &text, const Path &launcher_path, const Reporter &reporter,
                         const RunLimits &limits)
{
    stop_point(reporter.stop);
    const auto validator = find_program(QStringLiteral("desktop-file-validate"));
    if (!validator)
        return;
    // Private (0700) and gone after the check; the runtime folder when there
    // is one, as it never outlives the session.
    const auto runtime = runtime_folder();
    const QString base = runtime ? runtime->text() : QDir::tempPath();
    QTemporaryDir folder(base + QStringLiteral("/launchwright-check-XXXXXX"));
    if (!folder.isValid())
        throw DeployError(
            QCoreApplication::translate("launchwright::LauncherFile",
                                        "Cannot make a temporary folder in %1 to check the desktop launcher: %2")
                .arg(base, folder.errorString()));
    // The launcher's own file name: the validator judges the name too.
    const Path file = Path(folder.path()).joined(launcher_path.final_name());
    {
        UniqueFd fd;
        if (const int error = open_at(AT_FDCWD, file.native().constData(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fd, 0600))
            throw_system_error(error, file.text());
        if (const int error = write_all(fd.get(), text.toUtf8()))
            throw_system_error(error, file.text());
        if (const int error = fd.close())
            throw_system_error(error, file.text());
    }
    const ProcessResult result = run_captured(*validator, {file.text()}, reporter.stop, limits);
    // The validator names the file it was given; the user knows it as the
    // launcher.
    if (result.exit_status != 0)
        validation_failed(
            QString(result.standard_output + result.standard_error).replace(file.text(), launcher_path.text()));
}

} // namespace launchwright
