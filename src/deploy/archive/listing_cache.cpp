/*
 * Remembers one archive listing in the process's memory, behind a mutex, and hands it out while
 * the file's metadata is unchanged. The caller takes the file's status before it reads the archive
 * and passes it to keep_listing, which compares it with the status after the read. The file is
 * looked at before the lock is taken, so a slow file system holds up no other thread.
 */
#include "deploy/archive/listing_cache.h"

#include "deploy/system/file_system.h"

#include <mutex>

#include <sys/stat.h>

namespace launchwright {

namespace {

struct Identity final {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified = {};
    // The kernel sets this time itself, so a rewrite of equal size whose modification time was put
    // back still differs here.
    timespec changed = {};

    bool operator==(const Identity &other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

Identity identity_of(const struct ::stat &status)
{
    return Identity{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

std::optional<Identity> identity_now(const Path &file)
{
    const auto status = status_of(file);
    if (!status || !S_ISREG(status->st_mode))
        return std::nullopt;
    return identity_of(*status);
}

// Keyed by the identity alone: the same file reached by another spelling
// of its path is the same archive.
struct Kept final {
    Identity identity;
    ProgramListing listing;
};

std::mutex kept_mutex;
std::optional<Kept> kept;

} // namespace

void keep_listing(const Path &file, const struct ::stat &before, const ProgramListing &listing)
{
    const std::optional<Identity> now = identity_now(file);
    const std::scoped_lock lock(kept_mutex);
    if (!now || !(*now == identity_of(before))) {
        // Whatever was kept before goes too, even when it belongs to another archive.
        kept.reset();
        return;
    }
    kept = Kept{*now, listing};
}

// Gives out a copy, which stays valid after the lock is released or the listing is forgotten. A
// mismatch leaves the kept one in place.
std::optional<ProgramListing> kept_listing(const Path &file)
{
    const std::optional<Identity> now = identity_now(file);
    const std::scoped_lock lock(kept_mutex);
    if (!now || !kept || !(kept->identity == *now))
        return std::nullopt;
    return kept->listing;
}

void forget_kept_listing()
{
    const std::scoped_lock lock(kept_mutex);
    kept.reset();
}

} // namespace launchwright
