#pragma once

#include "deploy/system/path.h"
#include "deploy/system/posix.h"
#include "deploy/system/system_failure.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace launchwright::detail {

// What the kernel has shown it can do during one copy, so that a tree of
// thousands of files asks each question once instead of once per file.
struct CopyMethods final {
    bool try_clone = true;
    bool try_copy_range = true;
    bool try_noatime = true;
};

// The two ends of one copy: a failure in reading names the source, one in
// writing the destination.
struct CopyEnds final {
    const Path &source;
    const Path &destination;

    SystemFailure reading(int error) const { return {error, source}; }
    SystemFailure writing(int error) const { return {error, destination}; }
};

// Called after each chunk of a file's content with the number of bytes of
// its length that chunk covered (a skipped hole included), on the thread
// doing the copy. Returning false ends the copy there with a failure of
// ECANCELED: a stop asked for in the middle of a large file is seen within
// one chunk.
using ChunkCallback = std::function<bool(std::uint64_t bytes)>;

// The flags every source file is opened with: never becoming a controlling
// terminal, never blocking on a pipe that took a file's place, and (when the
// system lets us) not marking the source as read.
int source_open_flags(const CopyMethods &methods);

// Opens `name` relative to `folder` (AT_FDCWD for a plain path) for reading
// with source_open_flags(); a refused O_NOATIME (a file owned by someone
// else) is retried without it and not asked for again. 0 with `fd` filled,
// or the system's error number.
[[nodiscard]] int open_source(int folder, const char *name, int extra_flags, CopyMethods &methods, UniqueFd &fd);

// Copies the content of `source`, whose status is `status`, into the empty
// `destination` at its offset 0: a reflink clone where the file system has
// one, else copy_file_range in the kernel, else read/write through a buffer
// of bounded size. A sparse file (far fewer blocks allocated than its length)
// is copied by its data segments only and then given its length, so its holes
// stay holes. The copy is of the status's size, the snapshot whose times the
// copy receives; an empty file is read to its end instead, as a kernel
// pseudo-file reports size 0 yet has content.
std::optional<SystemFailure> copy_content(int source, const struct stat &status, int destination, const CopyEnds &ends,
                                          CopyMethods &methods, const ChunkCallback &chunk = {});

// Gives `destination` the access and modification times of `status`, the
// extended attributes of `source` (one the system refuses to set is skipped),
// and last all twelve permission bits, as writing clears set-id bits; the
// set-user-ID and set-group-ID bits only when `destination` has the owner and
// group of `status`.
std::optional<SystemFailure> copy_metadata(int source, const struct stat &status, int destination,
                                           const CopyEnds &ends);

// copy_content, then copy_metadata when the content arrived.
std::optional<SystemFailure> copy_content_and_metadata(int source, const struct stat &status, int destination,
                                                       const CopyEnds &ends, CopyMethods &methods,
                                                       const ChunkCallback &chunk = {});

} // namespace launchwright::detail
