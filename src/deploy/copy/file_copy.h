#pragma once

#include "deploy/system/path.h"

#include <stop_token>

namespace launchwright {

// Copies one file: the content (read through a link at the source), then the
// access and modification times, the extended attributes (one the system
// refuses is skipped) and all twelve permission bits; owner and group are not
// copied. An existing regular file at the destination is overwritten in place;
// a symbolic link there is replaced by the copy, never written through; a
// folder or anything else that is not a regular file is refused. Returns the
// path written. Throws DeployError, with stopped_text() when `stop` is raised
// in the middle of the content.
Path copy_file(const Path &source, const Path &destination, const std::stop_token &stop = {});

} // namespace launchwright
