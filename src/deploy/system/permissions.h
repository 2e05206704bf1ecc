#pragma once

#include "deploy/system/path.h"

namespace launchwright {

// Adds execute permission for owner, group and others when the owner lacks
// it, keeping the other permission bits (set-id and sticky included). A link
// at `path` is not followed: it is refused like anything else that is not a
// regular file (a folder, pipe, socket or device). Returns whether the mode
// changed. Throws DeployError.
bool ensure_executable(const Path &path);

// The same for the file `relative` names inside `folder`, following links
// only while they stay inside `folder` (a relative link that climbs out, or
// any absolute link, is refused): for a program reached through links
// inside its own folder, never a file elsewhere that a link swapped in
// leads to. `path` names the file in messages.
bool ensure_executable_beneath(const Path &folder, const QString &relative, const Path &path);

// The same for the file open as `fd`, which `path` names in messages.
bool ensure_executable(int fd, const Path &path);

} // namespace launchwright
