/*
 * Tests whether one folder is, holds or lies in another, and from that which folders a deployment
 * must keep off. Each question tries the path texts first, then the resolved paths, and last a
 * climb that compares device and inode.
 */
#include "deploy/system/protected_folders.h"

#include "deploy/system/file_system.h"
#include "deploy/system/trash.h"

namespace launchwright {

bool lies_inside(const Path &inner, const Path &outer)
{
    const auto outer_status = status_of(outer);
    if (!outer_status)
        return false;
    Path folder = inner;
    for (;;) {
        // A folder that does not exist has no status, so the climb passes it and goes on from its
        // parent.
        if (const auto st = status_of(folder);
            st && st->st_dev == outer_status->st_dev && st->st_ino == outer_status->st_ino)
            return true;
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
    return is_same_or_inside(real_inner, real_outer) || lies_inside(real_inner, real_outer);
}

std::optional<ProtectedFolder> protected_folder(const Path &folder, const Path &launcher_dir)
{
    // One direction only: with home /home/u, /home is refused, but /home/u/apps passes on to the
    // later tests.
    if (same_or_inside(home_directory(), folder))
        return ProtectedFolder::Home;
    const Path trash = home_trash_folder();
    if (same_or_inside(folder, trash) || same_or_inside(trash, folder) || lies_in_top_folder_trash(resolve(folder)))
        return ProtectedFolder::Trash;
    if (same_or_inside(folder, launcher_dir) || same_or_inside(launcher_dir, folder))
        return ProtectedFolder::LauncherFolder;
    return std::nullopt;
}

} // namespace launchwright
