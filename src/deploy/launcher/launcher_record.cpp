#include "deploy/launcher/launcher_record.h"

#include "deploy/launcher/menu_entry.h"

#include "deploy/launcher/desktop_entry.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/launcher/naming.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/posix.h"
#include "deploy/system/small_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launchwright {

namespace {

const QString launcher_suffix = QStringLiteral(".desktop");

// An absolute path written in the normalised form the launcher's writer
// uses, so that reading it back names the same file.
std::optional<Path> written_path(const std::optional<QString> &value)
{
    if (!value || !value->startsWith(u'/'))
        return std::nullopt;
    Path path(*value);
    if (path.text() != *value)
        return std::nullopt;
    return path;
}

} // namespace

std::optional<DeployedApplication> recognise_launcher(const Path &launcher, const QByteArray &text)
{
    const QString file_name = launcher.final_name();
    if (!file_name.endsWith(launcher_suffix) || file_name.size() == launcher_suffix.size())
        return std::nullopt;
    DesktopEntry entry;
    try {
        entry = parse_desktop_entry(text, launcher.text());
    } catch (const DeployError &) {
        return std::nullopt;
    }
    const auto terminal = entry.value(QStringLiteral("Terminal"));
    const auto program = written_path(entry.value(QStringLiteral("TryExec")));
    const auto icon = written_path(entry.value(QStringLiteral("Icon")));
    if (!terminal || (*terminal != u"true" && *terminal != u"false") || !program || !icon)
        return std::nullopt;

    // The icon is copied straight into the deployment folder, so its folder
    // is the deployment folder; the program lies somewhere inside it. Going
    // by the icon, not by the nearest folder of the right name above the
    // program, finds the right one also when a support folder or a folder
    // above the deployment folder has the same name.
    //
    // The launcher's file name and the folder's name are both the slug of
    // the Name, as a deployment makes them: a launcher edited to lead into
    // ~/.ssh or /etc names a folder no deployment of its Name would have
    // made. A folder of the root folder ("/etc", "/usr") is the system's,
    // never a deployment folder.
    const Path folder = icon->parent();
    const QString slug = file_name.chopped(launcher_suffix.size());
    const QString name = entry.value(QStringLiteral("Name")).value_or(QString());
    if (folder.final_name() != slug || !is_slug_of(slug, name) || *program == folder ||
        !is_same_or_inside(*program, folder) || folder.components().size() < 2)
        return std::nullopt;

    DeployedApplication application{
        .entry = menu_entry_of(entry),
        .deployment_folder = folder,
        .launcher = launcher,
        .program = *program,
        .icon = *icon,
    };
    // Written again from what was read, the text must come out byte for
    // byte: that holds the thirteen lines, their order, every fixed value,
    // the escaping, the Exec line that starts exactly this program, and the
    // optional lines after them.
    if (!launcher_extras_problem(application.entry).isEmpty())
        return std::nullopt;
    if (launcher_text(application.entry, application.program, application.icon).toUtf8() != text)
        return std::nullopt;
    return application;
}

bool replaced_in_place(const Path &launcher, const Path &deployment_folder)
{
    struct stat st = {};
    if (status_at(AT_FDCWD, launcher.native().constData(), st, false) != 0 || S_ISLNK(st.st_mode))
        return false;
    const auto recorded = read_deployed_application(launcher);
    return recorded && recorded->deployment_folder == deployment_folder;
}

std::optional<DeployedApplication> read_deployed_application(const Path &launcher)
{
    std::optional<DeployedApplication> application;
    try {
        application = recognise_launcher(launcher, read_small_file(launcher, DESKTOP_ENTRY_LIMIT));
    } catch (const DeployError &) {
        return std::nullopt;
    }
    if (!application)
        return std::nullopt;
    // Launchwright deploys as the user who runs it, so the deployment folder
    // is the user's own; a folder of another user (or of root, for a user)
    // is never listed or moved, whatever a launcher says. A folder already
    // gone leaves only the launcher, which is the user's file.
    struct stat st = {};
    const int error = status_at(AT_FDCWD, application->deployment_folder.native().constData(), st, false);
    if (error == ENOENT)
        return application;
    if (error != 0 || st.st_uid != ::geteuid())
        return std::nullopt;
    return application;
}

std::vector<DeployedApplication> list_deployed_applications(const Path &launcher_dir)
{
    UniqueFd fd;
    if (const int error =
            open_at(AT_FDCWD, launcher_dir.native().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, fd)) {
        if (error == ENOENT)
            return {};
        throw_system_error(error, launcher_dir.text());
    }
    OpenFolder listing;
    if (const int error = list_folder(std::move(fd), listing))
        throw_system_error(error, launcher_dir.text());

    QStringList names;
    for (const FolderEntry &entry : listing.entries) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(entry.name));
        // Only a regular file is a launcher that Launchwright wrote; a link
        // there is the user's.
        if (entry.type == DT_REG && name.endsWith(launcher_suffix))
            names << name;
    }
    names.sort();
    std::vector<DeployedApplication> applications;
    for (const QString &name : names) {
        if (auto application = read_deployed_application(launcher_dir.joined(name)))
            applications.push_back(std::move(*application));
    }
    return applications;
}

} // namespace launchwright
