/*
 * Works out from an archive's listing what unpacking it would give, and settles paths written as
 * if the archive were a folder. read_archive_support() profiles the listing and plays its entries
 * through UnpackRules; archive_member() later looks paths up in the resulting tree. Paths are
 * compared with both spellings of the archive, as either may be the one used.
 */
#include "deploy/archive/archive_support.h"

#include "deploy/archive/archive_listing.h"
#include "deploy/archive/listing_cache.h"
#include "deploy/archive/program_profile.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"

#include <QFile>

namespace launchwright {

ArchiveSupport read_archive_support(const Path &archive, const Path &given, const Path &binary,
                                    const std::stop_token &stop)
{
    std::optional<ProgramListing> kept = kept_listing(archive);
    const ProgramListing listing = kept ? std::move(*kept) : list_archive(archive, wanted_for_profile, stop, {}, true);
    QString member;
    // With "/d/T.tgz" as the archive, "/d/T.tgz/T/bin/t" gives "T/bin/t"; a program outside it
    // leaves the member empty.
    for (const Path &spelt : {archive, given}) {
        if (member.isEmpty() && binary != spelt && is_same_or_inside(binary, spelt))
            member = binary.components().mid(spelt.components().size()).join(u'/');
    }
    const ProgramProfile profile = profile_of_listing(listing, archive, true, member);
    ArchiveSupport support{
        .top_folder = profile.top_folder,
        .folder_name = profile.folder_name,
        .bytes = listing.total_size,
        .entries = listing.entries.size(),
        .tree = std::make_shared<UnpackRules>(archive.text(), QFile::encodeName(profile.top_folder)),
    };
    // Failing links are taken out only after the loop, since a link may be listed before the entry
    // it leads to.
    for (const ProgramEntry &entry : listing.entries) {
        stop_point(stop);
        (void)support.tree->take(entry.path, entry.kind, entry.link_target, entry.mode);
    }
    (void)support.tree->take_out_failing_links();
    const auto status = status_of(archive);
    check_unpacked_size(archive.text(), listing.total_size, status ? std::uint64_t(status->st_size) : 0,
                        UnpackOptions{});
    return support;
}

std::optional<ArchiveMember> archive_member(const Path &archive, const Path &given, const ArchiveSupport &support,
                                            const Path &path)
{
    for (const Path &spelt : {archive, given}) {
        if (path == spelt || !is_same_or_inside(path, spelt))
            continue;
        const QString member = path.components().mid(spelt.components().size()).join(u'/');
        ArchiveMember inside{member, true};
        if (!support.top_folder.isEmpty()) {
            // With the top folder "Tool", "Tool/bin/tool" becomes "bin/tool". For a member outside
            // that folder the cut means nothing, and `listed` turns false.
            inside.relative = member.mid(support.top_folder.size() + 1);
            inside.listed = member.startsWith(support.top_folder + u'/');
        }
        inside.listed =
            inside.listed && support.tree->resolve(QFile::encodeName(inside.relative)) == UnpackRules::Resolved::file;
        return inside;
    }
    return std::nullopt;
}

bool names_archive_member(const std::vector<Path> &supports, const Path &path)
{
    for (const Path &archive : supports) {
        if (path == archive || !is_same_or_inside(path, archive) || !has_archive_name(archive))
            continue;
        // A folder that merely has an archive's name does not count.
        if (const auto status = status_of(archive); status && S_ISREG(status->st_mode))
            return true;
    }
    return false;
}

} // namespace launchwright
