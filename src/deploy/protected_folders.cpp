#include "deploy/protected_folders.h"

#include "deploy/deploy_error.h"
#include "deploy/system/file_system.h"

#include <QCoreApplication>
#include <QFile>

namespace launchwright {

namespace {

// The home trash, where the Trash of the desktop keeps what the user's own
// disk throws away.
Path home_trash()
{
    const QByteArray data_home = qgetenv("XDG_DATA_HOME");
    const Path base = data_home.startsWith('/') ? Path(QFile::decodeName(data_home))
                                                : home_directory().joined(QStringLiteral(".local/share"));
    return base.joined(QStringLiteral("Trash"));
}

// Whether `inner` is `outer` or lies inside it on the real file system: some
// existing folder on `inner`'s way up is `outer` itself.
bool inside_by_identity(const Path &inner, const Path &outer)
{
    std::optional<struct stat> outer_status;
    try {
        outer_status = status_of(outer);
    } catch (const DeployError &) {
        return false;
    }
    if (!outer_status)
        return false;
    Path folder = inner;
    for (;;) {
        try {
            if (const auto st = status_of(folder);
                st && st->st_dev == outer_status->st_dev && st->st_ino == outer_status->st_ino)
                return true;
        } catch (const DeployError &) {
        }
        const Path up = folder.parent();
        if (up == folder)
            return false;
        folder = up;
    }
}

bool same_or_inside(const Path &inner, const Path &outer)
{
    if (is_same_or_inside(inner, outer))
        return true;
    const Path real_inner = resolve(inner);
    const Path real_outer = resolve(outer);
    return is_same_or_inside(real_inner, real_outer) || inside_by_identity(real_inner, real_outer);
}

// A trash of another disk ($topdir/.Trash/$uid or $topdir/.Trash-$uid) is
// known by its name wherever the disk is mounted.
bool inside_a_disk_trash(const Path &folder)
{
    for (const QString &name : resolve(folder).components()) {
        if (name == u".Trash" || name.startsWith(QStringLiteral(".Trash-")))
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> protected_folder_reason(const Path &folder, const Path &launcher_dir)
{
    if (same_or_inside(home_directory(), folder))
        return QCoreApplication::translate("launchwright::ProtectedFolders", "is the home folder or a folder above it");
    const Path trash = home_trash();
    if (same_or_inside(folder, trash) || same_or_inside(trash, folder) || inside_a_disk_trash(folder))
        return QCoreApplication::translate("launchwright::ProtectedFolders", "lies in the Trash or holds it");
    if (same_or_inside(folder, launcher_dir) || same_or_inside(launcher_dir, folder))
        return QCoreApplication::translate("launchwright::ProtectedFolders",
                                           "is the launcher folder, lies in it or holds it");
    return std::nullopt;
}

} // namespace launchwright
