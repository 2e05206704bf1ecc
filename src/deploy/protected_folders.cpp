#include "deploy/protected_folders.h"

#include "deploy/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/trash.h"

namespace launchwright {

namespace {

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
        return QStringLiteral("is the home folder or a folder above it");
    const Path trash = home_trash_folder();
    if (same_or_inside(folder, trash) || same_or_inside(trash, folder) || inside_a_disk_trash(folder))
        return QStringLiteral("lies in the Trash or holds it");
    if (same_or_inside(folder, launcher_dir) || same_or_inside(launcher_dir, folder))
        return QStringLiteral("is the launcher folder, lies in it or holds it");
    return std::nullopt;
}

} // namespace launchwright
