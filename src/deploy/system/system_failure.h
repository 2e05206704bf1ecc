#pragma once

#include "deploy/system/path.h"

namespace launchwright {

// How a step below DeployError fails: the errno value and the path it
// concerns. The copy engine and the Trash report failures in this one shape,
// as std::optional<SystemFailure> (nothing when the step worked), and
// throw_system_error turns one into the message that names the path.
struct SystemFailure final {
    int error = 0;
    Path path;
};

} // namespace launchwright
