#include "descriptor_copy.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/xattr.h>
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

// `limit` 0 reads to the end of the file.
CopyFailure copy_through_buffer(int source, int destination, off_t limit)
{
    const std::unique_ptr<char[]> buffer(new char[buffer_size]);
    off_t copied = 0;
    while (limit == 0 || copied < limit) {
        const ssize_t got = read_some(source, buffer.get(), buffer_size);
        if (got < 0)
            return {errno, true};
        if (got == 0)
            break;
        if (const int error = write_all(destination, buffer.get(), static_cast<std::size_t>(got)))
            return {error, false};
        copied += got;
    }
    return {};
}

CopyFailure copy_xattrs(int source, int destination)
{
    // Most files have no attributes at all: one call with a small buffer on
    // the stack answers that without allocating.
    char small_list[1024];
    std::vector<char> large_list;
    char *list = small_list;
    ssize_t list_size = ::flistxattr(source, small_list, sizeof small_list);
    while (list_size < 0 && errno == ERANGE) {
        const ssize_t needed = ::flistxattr(source, nullptr, 0);
        if (needed < 0)
            break;
        large_list.resize(static_cast<std::size_t>(needed) + 1);
        list = large_list.data();
        list_size = ::flistxattr(source, list, large_list.size());
    }
    if (list_size < 0)
        return (errno == ENOTSUP) ? CopyFailure{} : CopyFailure{errno, true};

    std::vector<char> value(4096);
    for (const char *name = list; name < list + list_size; name += std::strlen(name) + 1) {
        ssize_t value_size = ::fgetxattr(source, name, value.data(), value.size());
        while (value_size < 0 && errno == ERANGE) {
            const ssize_t needed = ::fgetxattr(source, name, nullptr, 0);
            if (needed < 0)
                break;
            value.resize(static_cast<std::size_t>(needed) + 1);
            value_size = ::fgetxattr(source, name, value.data(), value.size());
        }
        if (value_size < 0) {
            // Gone since the listing, or one this process may not read
            // (a trusted.* or security.* name for an ordinary user).
            if (errno == ENODATA || errno == ENOTSUP || errno == EPERM || errno == EACCES)
                continue;
            return {errno, true};
        }
        // One the destination refuses (a security.* name for an ordinary
        // user, a file system without that namespace) is skipped.
        (void)::fsetxattr(destination, name, value.data(), static_cast<std::size_t>(value_size), 0);
    }
    return {};
}

} // namespace

int source_open_flags(const CopyMethods &methods)
{
    return O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (methods.try_noatime ? O_NOATIME : 0);
}

UniqueFd open_source(int folder, const char *name, int extra_flags, CopyMethods &methods)
{
    UniqueFd fd = open_at(folder, name, source_open_flags(methods) | extra_flags);
    // O_NOATIME is only for the file's owner (or root): reading someone
    // else's file is allowed, it just marks the file as read.
    if (!fd.valid() && errno == EPERM && methods.try_noatime) {
        methods.try_noatime = false;
        fd = open_at(folder, name, source_open_flags(methods) | extra_flags);
    }
    return fd;
}

CopyFailure copy_content(int source, const struct stat &status, int destination, CopyMethods &methods)
{
    if (status.st_size == 0)
        return copy_through_buffer(source, destination, 0);

    if (methods.try_clone) {
        if (::ioctl(destination, FICLONE, source) == 0)
            return {};
        if (!means_unsupported(errno))
            return {errno, false};
        methods.try_clone = false;
    }

    off_t copied = 0;
    if (methods.try_copy_range) {
        while (copied < status.st_size) {
            const ssize_t done = ::copy_file_range(source, nullptr, destination, nullptr,
                                                   static_cast<std::size_t>(status.st_size - copied), 0);
            if (done < 0) {
                if (errno == EINTR)
                    continue;
                if (copied == 0 && means_unsupported(errno)) {
                    methods.try_copy_range = false;
                    break;
                }
                // Reading and writing happen in one call: a full or read-only
                // destination is far likelier than a failing source.
                return {errno, errno == EIO};
            }
            if (done == 0) // the file shrank since its status was taken
                return {};
            copied += done;
        }
        if (copied >= status.st_size)
            return {};
    }
    return copy_through_buffer(source, destination, status.st_size);
}

CopyFailure copy_metadata(int source, const struct stat &status, int destination)
{
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (::futimens(destination, times) != 0)
        return {errno, false};
    if (const CopyFailure failure = copy_xattrs(source, destination))
        return failure;
    if (::fchmod(destination, status.st_mode & 07777) != 0)
        return {errno, false};
    return {};
}

CopyFailure copy_content_and_metadata(int source, const struct stat &status, int destination, CopyMethods &methods)
{
    if (const CopyFailure failure = copy_content(source, status, destination, methods))
        return failure;
    return copy_metadata(source, status, destination);
}

} // namespace launchwright::detail
