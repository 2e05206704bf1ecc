#pragma once

#include "path.h"

namespace launchwright {

// Adds execute permission for owner, group and others when the owner lacks
// it, keeping the other permission bits (set-id and sticky included); a link
// is followed. Returns whether the mode changed. Throws DeployError.
bool ensure_executable(const Path &path);

} // namespace launchwright
