#pragma once

#include "deploy/system/path.h"

#include <optional>
#include <sys/stat.h>
#include <vector>

namespace launchwright {

// Questions and changes that concern a path as a whole, as opposed to an
// open descriptor.

// stat() that counts a path as missing (nullopt) only when the system says it
// does not exist, that a component on the way is not a folder, or that it runs
// into a loop of links; every other refusal throws DeployError with the
// system's text. `follow` chooses stat or lstat.
std::optional<struct stat> status_of(const Path &path, bool follow = true);

// Whether `path` exists (a dangling link does not); false also when the
// system refuses to say.
bool path_exists(const Path &path);

// Creates `folder` and any missing parents, as mkdir -p does: an existing
// folder, or a link to one, is fine; anything else in the way (a file, a
// dangling link) throws DeployError with the system's text. A folder it makes
// gets `mode` less the file-creation mask.
void make_directories(const Path &folder, mode_t mode = 0777);

// Puts on the disk everything written to the file systems that hold
// `folders` (each file system once), and the renames made in them: what a
// run said it wrote survives a power cut right after. Throws DeployError
// with the system's text and the folder concerned.
void flush_file_systems(const std::vector<Path> &folders);

} // namespace launchwright
