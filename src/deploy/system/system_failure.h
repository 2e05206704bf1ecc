#pragma once

#include "deploy/system/path.h"

namespace launchwright {

// How a step below DeployError fails: the number the system call failed
// with and the path it concerns. The calls of posix.h return that number
// alone, as they cannot know the path; a step that knows it and hands a
// failure on rather than throwing at once (the copy engine, the Trash)
// reports it in this one shape, as std::optional<SystemFailure> (nothing when the step worked), and
// throw_system_error turns one into the message that names the path.
struct SystemFailure final {
    int error = 0;
    Path path;
};

} // namespace launchwright
