#pragma once

#include "deploy/system/path.h"

#include <QString>

#include <optional>

namespace launchwright {

// Why `folder` can never be a deployment folder, as the end of a sentence
// that names it ("is the home folder or a folder above it"), or nothing
// when it may be one. Refused are the home folder and every folder above
// it, the Trash with everything inside it and any folder that holds it, and
// the launcher folder `launcher_dir` with everything inside it and any
// folder that holds it. Decided on the texts, on the resolved paths and on
// identity (device and inode), so that a link or a bind mount does not hide
// an overlap.
std::optional<QString> protected_folder_reason(const Path &folder, const Path &launcher_dir);

} // namespace launchwright
