#pragma once

#include "deploy/system/path.h"

#include <optional>

namespace launchwright {

// Whether `inner` is `outer` or lies inside it on the real file system: some
// folder on `inner`'s way up, from the deepest one that exists, is `outer`
// itself. Decided by device and inode, so that links, bind mounts and
// differently spelt paths all count. Throws DeployError when the system
// refuses to say.
bool lies_inside(const Path &inner, const Path &outer);

// Whether `inner` is `outer` or lies inside it: by the texts, by the
// resolved paths, and by identity (lies_inside).
bool same_or_inside(const Path &inner, const Path &outer);

// The folders that can never be a deployment folder, because a deployment
// with overwrite would send their content to the Trash or mix with it, and
// removing one would throw away far more than an application.
enum class ProtectedFolder {
    // The home folder, or a folder above it.
    Home,
    // The Trash (the home trash or a file system's own), a folder in it, or
    // a folder that holds the home trash.
    Trash,
    // The launcher folder `launcher_dir`, a folder in it, or one that holds
    // it.
    LauncherFolder,
};

// Which protected folder `folder` is, lies in or holds, or nothing when it
// may be a deployment folder. Throws DeployError when the system refuses to
// say.
std::optional<ProtectedFolder> protected_folder(const Path &folder, const Path &launcher_dir);

} // namespace launchwright
