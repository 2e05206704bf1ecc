#pragma once

#include "deploy/system/path.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>

namespace launchwright {

// An amount of a tree: the bytes of its regular files' lengths and the number
// of its entries (files, links, folders and the entries that fail alike).
struct TreeAmount final {
    std::uint64_t bytes = 0;
    std::uint64_t entries = 0;
};

struct TreeCopyOptions final {
    // Threads that copy the files' contents and metadata while the calling
    // thread walks the tree; 0 takes default_copy_threads(). With 1, the
    // calling thread does everything itself.
    unsigned threads = 0;
    // Looked at between entries and between chunks of a large file; once it
    // is raised, no new entry is started, the running ones end at their next
    // chunk, and copy_tree throws stopped_text().
    std::stop_token stop = {};
    // When set, the tree is measured before anything is created, and this is
    // called on the calling thread with the amount copied so far and the
    // tree's total, at most once per `progress_interval`.
    std::function<void(const TreeAmount &done, const TreeAmount &total)> progress = {};
    std::chrono::milliseconds progress_interval{100};
};

// Twice as many threads as online processors, at least 4 and at most 8; 1 on
// a single processor, where everything runs on the calling thread.
unsigned default_copy_threads();

// Copies the folder `source` as a new folder `destination`, which must not
// exist in any form. Links are recreated as links, regular files copied with
// their metadata, and each folder's own times, attributes and mode applied
// after all of its entries. A folder that is the destination of this copy, or
// one of the folders it has created, is never entered. An entry that cannot
// be copied does not stop the others; all such entries are reported together,
// in listing order, in one DeployError at the end.
void copy_tree(const Path &source, const Path &destination, const TreeCopyOptions &options = {});

} // namespace launchwright
