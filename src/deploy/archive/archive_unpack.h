#pragma once

#include "deploy/system/path.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <stop_token>

namespace launchwright {

struct UnpackOptions final {
    // Looked at between entries and between blocks; a stop removes what was
    // unpacked so far and throws stopped_text().
    std::stop_token stop = {};
    // The archive's one top folder, whose content becomes the destination's;
    // empty when everything in the archive goes into the destination.
    QString top_folder;
    // More unpacked bytes than this, or more than `ratio_limit` times the
    // archive's own size once `ratio_floor` bytes are passed (an archive
    // bomb), end the run before the disk fills.
    std::uint64_t size_limit = std::uint64_t(32) << 30;
    std::uint64_t ratio_limit = 250;
    std::uint64_t ratio_floor = std::uint64_t(64) << 20;
    // Called with the bytes unpacked so far, at most every 100 ms.
    std::function<void(std::uint64_t done)> progress = {};
    // Lines for the run's log: what was skipped and why.
    std::function<void(const QString &line)> log = {};
    // Called once everything is unpacked, just before the new folder is
    // renamed into place: where what stands at the destination is moved
    // aside.
    std::function<void()> make_room = {};
};

// Unpacks the archive `file` as the new folder `destination`, which must not
// exist when the new folder is renamed into place. Everything is written
// into a hidden folder beside the destination, created by descriptors
// relative to that folder and never through a link, and renamed into place
// only when complete; on any failure or stop the hidden folder is removed,
// so nothing half-made is left. The archive itself is only read.
//
// Refused (DeployError naming the entry): an absolute path or "..", an entry
// below a link, a hard link to anything but a file unpacked before it, an
// encrypted entry, a damaged archive, and the size limits. Skipped with a
// log line: device nodes, pipes and sockets, and links whose target lies
// outside the new folder. Set-id bits and owners are not restored.
void unpack_archive(const Path &file, const Path &destination, const UnpackOptions &options);

// Removes the folder `name` in the folder open as `parent` with everything in
// it, never following a link; for a folder this program made itself. 0 or
// the first errno value.
int remove_own_tree(int parent, const QByteArray &name);

} // namespace launchwright
