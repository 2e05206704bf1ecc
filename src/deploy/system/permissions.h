#pragma once

#include "deploy/system/path.h"

namespace launchwright {

// Adds execute permission for owner, group and others when the owner lacks
// it, keeping the other permission bits (set-id and sticky included); a link
// is followed. Only a regular file has its mode changed: a folder, pipe,
// socket or device there is refused. Returns whether the mode changed.
// Throws DeployError.
bool ensure_executable(const Path &path);

// The same for the file open as `fd`, which `path` names in messages.
bool ensure_executable(int fd, const Path &path);

} // namespace launchwright
