#pragma once

#include "deploy/archive/archive_listing.h"
#include "deploy/system/path.h"

#include <optional>

#include <sys/stat.h>

namespace launchwright {

// The last listing read of an archive for its profile, kept with the
// identity of the file it was read from, so that a run which follows that
// reading (a drop, then Generate; or the command line's profile, then its
// plan) does not decompress the archive once more only to list it again.
// Only the very same file counts: the same device and inode, size,
// modification and change times, compared in nanoseconds. This stays safe
// because a kept listing only answers what the listing answers (the plan's
// checks, the profile); the unpacking checks every entry again on the
// archive's own bytes as it writes it.

// Keeps `listing` for `file` when the file's identity now is `before`, the
// one it had when the listing began (a file that changed while it was read
// is not kept). One listing is kept at a time, the last.
void keep_listing(const Path &file, const struct ::stat &before, const ProgramListing &listing);

// The kept listing when `file` is still the file it was read from.
std::optional<ProgramListing> kept_listing(const Path &file);

// Forgets the kept listing (its memory, once the run that needed it is done).
void forget_kept_listing();

} // namespace launchwright
