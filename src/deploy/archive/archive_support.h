#pragma once

#include "deploy/archive/archive_unpack.h"
#include "deploy/system/path.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace launchwright {

// What a run needs to know of an archive given as a support folder, from
// its listing alone: the folder it unpacks to, its size and the tree its
// entries make.
struct ArchiveSupport final {
    // The archive's one top folder, empty when it has several top entries.
    QString top_folder;
    // What the unpacked folder is called in the deployment folder.
    QString folder_name;
    std::uint64_t bytes = 0;
    std::size_t entries = 0;
    // The tree the archive unpacks to, for a program or icon named inside it.
    std::shared_ptr<UnpackRules> tree;
};

// Lists the archive at `archive` (spelt `given` by the user) without
// unpacking it, and runs on the listing every check the unpacking makes on
// the entries (their names, links and sizes), so that a damaged or hostile
// archive is refused before anything is created and a dry run refuses what
// the run would. The listing a profile of this very file kept is taken
// instead of reading it again: the archive is then decompressed once, by
// the unpacking. Else it is read as the profile reads it, so that both see
// the same; `binary`, when written as a path inside the archive, is the
// program the profile settles on. Throws DeployError as the listing and the
// size check do.
ArchiveSupport read_archive_support(const Path &archive, const Path &given, const Path &binary,
                                    const std::stop_token &stop);

// A path written as an archive's path followed by a path inside it
// ("~/Downloads/Tool.tar.gz/Tool/bin/tool"): the path relative to the
// unpacked folder, and whether the archive lists a file there once
// unpacked (a link the unpacking skips or that leads to nothing is none).
struct ArchiveMember final {
    QString relative;
    bool listed = false;
};

// The member `path` names in the archive at `archive` (spelt `given`),
// nothing when `path` does not lie inside it.
std::optional<ArchiveMember> archive_member(const Path &archive, const Path &given, const ArchiveSupport &support,
                                            const Path &path);

// Whether `path` is written as a path inside one of `supports` that is an
// archive: only then is it looked for in that archive's listing.
bool names_archive_member(const std::vector<Path> &supports, const Path &path);

} // namespace launchwright
