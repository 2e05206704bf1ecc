#include "deployment_plan.h"

#include "deploy_error.h"
#include "file_system.h"
#include "naming.h"
#include "posix.h"
#include "text.h"

#include <QSet>

#include <cerrno>
#include <fcntl.h>

namespace launchwright {

namespace {

const QStringList accepted_icon_suffixes = {QStringLiteral(".ico"), QStringLiteral(".png"), QStringLiteral(".svg"),
                                            QStringLiteral(".xpm")};

bool is_regular_file(const Path &path)
{
    const auto st = status_of(path);
    return st && S_ISREG(st->st_mode);
}

bool is_directory(const Path &path)
{
    const auto st = status_of(path);
    return st && S_ISDIR(st->st_mode);
}

// Whether an existing folder (or the folder a link there points to) holds
// any entry, hidden ones included.
bool has_entries(const Path &folder)
{
    UniqueFd fd = open_at(AT_FDCWD, folder.native().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!fd.valid())
        throw_system_error(errno, folder.text());
    OpenFolder listing;
    if (const int error = list_folder(std::move(fd), listing))
        throw_system_error(error, folder.text());
    return !listing.entries.empty();
}

} // namespace

DeploymentPlan check_and_plan(const GeneratorConfig &config, const Reporter &reporter)
{
    reporter.progress(5);
    reporter.log(QStringLiteral("Validating project configuration..."));

    if (trim_text(config.app_name).isEmpty())
        throw DeployError(QStringLiteral("Application name is required."));
    if (!is_regular_file(config.binary_source))
        throw DeployError(QStringLiteral("Binary not found: %1").arg(config.binary_source.text()));
    if (!is_regular_file(config.icon_source))
        throw DeployError(QStringLiteral("Icon not found: %1").arg(config.icon_source.text()));
    if (!accepted_icon_suffixes.contains(config.icon_source.suffix().toLower()))
        throw DeployError(QStringLiteral("Icon must be PNG, SVG, XPM, or ICO."));

    DeploymentPlan plan;
    std::vector<Path> support_sources;
    QSet<QString> folder_names;
    for (const Path &folder : config.support_folders) {
        const Path resolved = resolve(expand_home(folder));
        if (!is_directory(resolved))
            throw DeployError(QStringLiteral("Support folder not found: %1").arg(resolved.text()));
        const QString name = resolved.final_name();
        if (folder_names.contains(name))
            throw DeployError(QStringLiteral("Multiple support folders use the same directory name: %1").arg(name));
        folder_names.insert(name);
        support_sources.push_back(resolved);
    }

    plan.app_folder_name = slugify(config.app_name);
    plan.target_dir = resolve(expand_home(config.parent_directory)).joined(plan.app_folder_name);
    plan.launcher_dir = home_directory().joined(QStringLiteral(".local/share/applications"));
    plan.launcher_path = plan.launcher_dir.joined(plan.app_folder_name + QStringLiteral(".desktop"));
    plan.binary_target = plan.target_dir.joined(config.binary_source.final_name());
    plan.icon_target = plan.target_dir.joined(config.icon_source.final_name());
    for (Path &source : support_sources) {
        Path destination = plan.target_dir.joined(source.final_name());
        plan.support_copies.push_back(SupportCopy{std::move(source), std::move(destination)});
    }

    reporter.progress(15);
    reporter.log(QStringLiteral("Target application directory: %1").arg(plan.target_dir.text()));
    reporter.log(QStringLiteral("Desktop launcher: %1").arg(plan.launcher_path.text()));

    // The listing is made whenever the folder exists, so a file standing in its
    // place, or a folder that cannot be read, ends the run here, before
    // anything is created, whatever overwrite says.
    if (status_of(plan.target_dir) && has_entries(plan.target_dir) && !config.overwrite)
        throw DeployError(
            QStringLiteral("Target directory is not empty: %1\nEnable overwrite to replace matching files.")
                .arg(plan.target_dir.text()));

    for (const SupportCopy &copy : plan.support_copies) {
        if (is_same_or_inside(plan.target_dir, copy.source) || is_same_or_inside(copy.source, plan.target_dir))
            throw DeployError(
                QStringLiteral("Support folders must be outside the deployment directory: %1").arg(copy.source.text()));
    }
    return plan;
}

} // namespace launchwright
