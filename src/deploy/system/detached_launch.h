#pragma once

#include "deploy/system/path.h"

#include <QString>

#include <optional>
#include <sys/types.h>

namespace launchwright {

// Starts `program` with only its own path as argument, in `working_directory`,
// as the leader of a new session, with input, output and errors on the null
// device and no open descriptor but the standard three passed on. Does not
// wait for it and leaves no unreaped child behind. Returns the system's
// description of the failure when it could not be started. When it started,
// `started` (if given) receives the process id of the program itself, not of
// the intermediate child: the leader of its session.
std::optional<QString> start_detached(const Path &program, const Path &working_directory, pid_t *started = nullptr);

} // namespace launchwright
