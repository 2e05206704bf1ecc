#pragma once

#include "deploy/system/path.h"

#include <QByteArray>

namespace launchwright {

// The whole content of a regular file of at most `limit` bytes, such as a
// desktop entry. It is opened without blocking, so a pipe or a device given
// in its place is refused instead of waited on. Throws DeployError naming
// `path` for anything else: missing, not a regular file, larger than
// `limit`, or unreadable.
QByteArray read_small_file(const Path &path, qint64 limit);

} // namespace launchwright
