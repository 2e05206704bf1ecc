#pragma once

#include "deploy/system/path.h"

#include <stop_token>

namespace launchwright {

// Copies one file: the content (read through a link at the source), then the
// access and modification times, the extended attributes (one the system
// refuses is skipped) and all twelve permission bits; owner and group are not
// copied, and set-id bits travel only when the copy's owner and group are the
// source's. The copy is written to a new file beside the destination and
// renamed over its name when whole, so an existing regular file, a link or a
// hard link there is replaced by name and never written through, a running
// program keeps its own file, and a failure leaves the earlier file whole; a
// folder or anything else that is not a regular file is refused. Returns the
// path written. Throws DeployError, with stopped_text() when `stop` is raised
// in the middle of the content.
Path copy_file(const Path &source, const Path &destination, const std::stop_token &stop = {});

// copy_file from a file already open for reading as `source` (opened where
// it was found, so that no path is resolved again); `source_path` names it
// in messages. A source that is not a regular file is refused.
Path copy_open_file(int source, const Path &source_path, const Path &destination, const std::stop_token &stop = {});

// copy_file for a program: the copy is also made executable, as
// ensure_executable does, on the descriptor of the new file before it takes
// the destination's name, so that whatever stands at the destination later
// is never changed. Returns whether execute permission was added.
bool copy_executable(const Path &source, const Path &destination, const std::stop_token &stop = {});

} // namespace launchwright
