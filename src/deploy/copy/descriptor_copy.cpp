#include "deploy/copy/descriptor_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <vector>

namespace launchwright::detail {

namespace {

// The fallback copies through this much memory whatever the file's size.
constexpr std::size_t buffer_size = 128 * 1024;

// Errors that say the file system (or the pair of them) cannot clone or
// range-copy at all, as opposed to a failure of this particular copy.
bool means_unsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTTY || error == ENOSYS || error == EXDEV || error == EINVAL ||
           error == EBADF || error == ETXTBSY;
}

// copy_file_range is asked for at most this much at a time, so that a stop
// or a progress report comes within a fraction of a second on a large file.
constexpr off_t chunk_size = 16 * 1024 * 1024;

bool report(const ChunkCallback &chunk, off_t bytes)
{
    return !chunk || bytes <= 0 || chunk(static_cast<std::uint64_t>(bytes));
}

// Reads to the end of a file whose size says nothing (a kernel pseudo-file
// reports 0 yet has content).
std::optional<SystemFailure> copy_to_end(int source, int destination, const CopyEnds &ends, const ChunkCallback &chunk)
{
    const std::unique_ptr<char[]> buffer(new char[buffer_size]);
    for (;;) {
        std::size_t got = 0;
        if (const int error = read_some(source, buffer.get(), buffer_size, got))
            return ends.reading(error);
        if (got == 0)
            return std::nullopt;
        if (const int error = write_all(destination, buffer.get(), got))
            return ends.writing(error);
        if (!report(chunk, static_cast<off_t>(got)))
            return ends.writing(ECANCELED);
    }
}

std::optional<SystemFailure> copy_segment_through_buffer(int source, int destination, off_t offset, off_t end,
                                                         const CopyEnds &ends, const ChunkCallback &chunk)
{
    const std::unique_ptr<char[]> buffer(new char[buffer_size]);
    while (offset < end) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(end - offset, buffer_size));
        std::size_t got = 0;
        if (const int error = read_some_at(source, buffer.get(), wanted, offset, got))
            return ends.reading(error);
        if (got == 0) // the file shrank since its status was taken
            return std::nullopt;
        if (const int error = write_all_at(destination, buffer.get(), got, offset))
            return ends.writing(error);
        offset += static_cast<off_t>(got);
        if (!report(chunk, static_cast<off_t>(got)))
            return ends.writing(ECANCELED);
    }
    return std::nullopt;
}

// Copies the bytes [offset, end) of `source` to the same place in
// `destination`: in the kernel where it can, else through a buffer.
std::optional<SystemFailure> copy_segment(int source, int destination, off_t offset, off_t end, const CopyEnds &ends,
                                          CopyMethods &methods, const ChunkCallback &chunk)
{
    if (methods.try_copy_range) {
        const off_t first = offset;
        off_t out = offset;
        while (offset < end) {
            const std::size_t wanted = static_cast<std::size_t>(std::min(end - offset, chunk_size));
            std::size_t done = 0;
            if (const int error = copy_range(source, offset, destination, out, wanted, done)) {
                if (offset == first && means_unsupported(error)) {
                    methods.try_copy_range = false;
                    break;
                }
                // Reading and writing happen in one call: a full or read-only
                // destination is far likelier than a failing source.
                return error == EIO ? ends.reading(error) : ends.writing(error);
            }
            if (done == 0) // the file shrank since its status was taken
                return std::nullopt;
            if (!report(chunk, static_cast<off_t>(done)))
                return ends.writing(ECANCELED);
        }
        if (offset >= end)
            return std::nullopt;
    }
    return copy_segment_through_buffer(source, destination, offset, end, ends, chunk);
}

// Far fewer bytes allocated than the length says: at least an eighth of the
// file is holes. st_blocks counts 512-byte units whatever the block size.
bool looks_sparse(const struct stat &status)
{
    const off_t allocated = static_cast<off_t>(status.st_blocks) * 512;
    return allocated < status.st_size - status.st_size / 8;
}

// Copies only the data segments of a sparse file, then sets its length, so
// that the holes between and after them stay unallocated in the copy.
// `unsupported` is set, with nothing written, when the file system cannot
// say where the data is.
std::optional<SystemFailure> copy_sparse(int source, const struct stat &status, int destination, const CopyEnds &ends,
                                         CopyMethods &methods, const ChunkCallback &chunk, bool &unsupported)
{
    const off_t end = status.st_size;
    off_t position = 0;
    while (position < end) {
        off_t data = 0;
        if (const int error = seek(source, position, SEEK_DATA, data)) {
            if (error == ENXIO) // nothing but a hole up to the end
                break;
            if (position == 0 && (error == EINVAL || error == EOPNOTSUPP)) {
                unsupported = true;
                return std::nullopt;
            }
            return ends.reading(error);
        }
        if (data >= end)
            break;
        off_t hole = 0;
        if (const int error = seek(source, data, SEEK_HOLE, hole))
            return ends.reading(error);
        hole = std::min(hole, end);
        if (!report(chunk, data - position))
            return ends.writing(ECANCELED);
        if (auto failure = copy_segment(source, destination, data, hole, ends, methods, chunk))
            return failure;
        position = hole;
    }
    if (const int error = truncate_fd(destination, end))
        return ends.writing(error);
    if (!report(chunk, end - position))
        return ends.writing(ECANCELED);
    return std::nullopt;
}

std::optional<SystemFailure> copy_xattrs(int source, int destination, const CopyEnds &ends)
{
    // Most files have no attributes at all: one call with a small buffer on
    // the stack answers that without allocating.
    char small_list[1024];
    std::vector<char> large_list;
    char *list = small_list;
    std::size_t list_size = 0;
    int error = list_attributes(source, small_list, sizeof small_list, list_size);
    while (error == ERANGE) {
        std::size_t needed = 0;
        if (const int failed = list_attributes(source, nullptr, 0, needed)) {
            error = failed;
            break;
        }
        large_list.resize(needed + 1);
        list = large_list.data();
        error = list_attributes(source, list, large_list.size(), list_size);
    }
    if (error != 0)
        return error == ENOTSUP ? std::nullopt : std::optional(ends.reading(error));

    std::vector<char> value(4096);
    for (const char *name = list; name < list + list_size; name += std::strlen(name) + 1) {
        std::size_t value_size = 0;
        error = get_attribute(source, name, value.data(), value.size(), value_size);
        while (error == ERANGE) {
            std::size_t needed = 0;
            if (const int failed = get_attribute(source, name, nullptr, 0, needed)) {
                error = failed;
                break;
            }
            value.resize(needed + 1);
            error = get_attribute(source, name, value.data(), value.size(), value_size);
        }
        if (error != 0) {
            // Gone since the listing, or one this process may not read
            // (a trusted.* or security.* name for an ordinary user).
            if (error == ENODATA || error == ENOTSUP || error == EPERM || error == EACCES)
                continue;
            return ends.reading(error);
        }
        // One the destination refuses (a security.* name for an ordinary
        // user, a file system without that namespace) is skipped.
        (void)set_attribute(destination, name, value.data(), value_size);
    }
    return std::nullopt;
}

} // namespace

int source_open_flags(const CopyMethods &methods)
{
    return O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (methods.try_noatime ? O_NOATIME : 0);
}

int open_source(int folder, const char *name, int extra_flags, CopyMethods &methods, UniqueFd &fd)
{
    const int error = open_at(folder, name, source_open_flags(methods) | extra_flags, fd);
    // O_NOATIME is only for the file's owner (or root): reading someone
    // else's file is allowed, it just marks the file as read.
    if (error == EPERM && methods.try_noatime) {
        methods.try_noatime = false;
        return open_at(folder, name, source_open_flags(methods) | extra_flags, fd);
    }
    return error;
}

std::optional<SystemFailure> copy_content(int source, const struct stat &status, int destination, const CopyEnds &ends,
                                          CopyMethods &methods, const ChunkCallback &chunk)
{
    if (status.st_size == 0)
        return copy_to_end(source, destination, ends, chunk);

    if (methods.try_clone) {
        const int error = clone_file(destination, source);
        if (error == 0)
            return report(chunk, status.st_size) ? std::nullopt : std::optional(ends.writing(ECANCELED));
        if (!means_unsupported(error))
            return ends.writing(error);
        methods.try_clone = false;
    }

    if (looks_sparse(status)) {
        bool unsupported = false;
        auto failure = copy_sparse(source, status, destination, ends, methods, chunk, unsupported);
        if (!unsupported)
            return failure;
    }
    return copy_segment(source, destination, 0, status.st_size, ends, methods, chunk);
}

std::optional<SystemFailure> copy_metadata(int source, const struct stat &status, int destination, const CopyEnds &ends)
{
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (const int error = set_times(destination, times))
        return ends.writing(error);
    if (auto failure = copy_xattrs(source, destination, ends))
        return failure;
    mode_t mode = status.st_mode & 07777;
    // As cp does: a set-user-ID or set-group-ID bit grants the rights of the
    // file's owner or group, so it travels only when the copy has the
    // source's owner and group. A copy made by root of another user's 4755
    // program is root's, and must not become a root program.
    if (mode & (S_ISUID | S_ISGID)) {
        struct stat copy = {};
        if (const int error = status_of_fd(destination, copy))
            return ends.writing(error);
        if (copy.st_uid != status.st_uid || copy.st_gid != status.st_gid)
            mode &= ~mode_t(S_ISUID | S_ISGID);
    }
    if (const int error = change_mode(destination, mode))
        return ends.writing(error);
    return std::nullopt;
}

std::optional<SystemFailure> copy_content_and_metadata(int source, const struct stat &status, int destination,
                                                       const CopyEnds &ends, CopyMethods &methods,
                                                       const ChunkCallback &chunk)
{
    if (auto failure = copy_content(source, status, destination, ends, methods, chunk))
        return failure;
    return copy_metadata(source, status, destination, ends);
}

} // namespace launchwright::detail
