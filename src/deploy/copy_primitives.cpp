#include "copy_primitives.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace launchwright {

namespace {

constexpr std::size_t buffer_size = 256 * 1024;
// copy_file_range moves at most this much per call.
constexpr std::size_t max_range = 1u << 30;

bool clone_unsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTTY || error == EINVAL || error == EXDEV || error == ENOSYS
           || error == EPERM || error == EBADF;
}

bool copy_range_unsupported(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM
           || error == EBADF;
}

} // namespace

CopyContext::CopyContext() = default;

mode_t CopyContext::umask_bits()
{
    if (umask_ >= 0)
        return static_cast<mode_t>(umask_);
    // Read from /proc rather than by setting and restoring it, which would
    // briefly change the mask for every thread of the process.
    if (FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                umask_ = static_cast<int>(value & 0777);
                break;
            }
        }
        std::fclose(status);
    }
    // Without /proc assume the strictest mask, which only costs an extra fchmod.
    if (umask_ < 0)
        umask_ = 0777;
    return static_cast<mode_t>(umask_);
}

CopyContext::~CopyContext()
{
    std::free(buffer_);
}

int CopyContext::copy_content(int in, int out, off_t size)
{
    if (size == 0)
        return 0;
    if (try_clone_) {
        if (::ioctl(out, FICLONE, in) == 0)
            return 0;
        if (!clone_unsupported(errno))
            return errno;
        // The file system cannot share extents; do not ask again for every file.
        try_clone_ = false;
    }
    if (try_copy_range_) {
        off_t copied = 0;
        // Copy the size seen by fstat without a trailing call to find the end;
        // a file that grows meanwhile is finished by the loop below.
        while (copied < size) {
            const std::size_t chunk = static_cast<std::size_t>(std::min<off_t>(size - copied, max_range));
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
            if (n > 0) {
                copied += n;
                continue;
            }
            if (n == 0)
                return 0;
            if (errno == EINTR)
                continue;
            if (copied == 0 && copy_range_unsupported(errno)) {
                try_copy_range_ = false;
                return read_write(in, out);
            }
            return errno;
        }
        return 0;
    }
    return read_write(in, out);
}

int CopyContext::read_write(int in, int out)
{
    if (buffer_ == nullptr) {
        buffer_ = static_cast<char *>(std::malloc(buffer_size));
        if (buffer_ == nullptr)
            return ENOMEM;
    }
    for (;;) {
        const ssize_t n = ::read(in, buffer_, buffer_size);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buffer_ + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
    }
}

int copy_xattrs(int in, int out)
{
    // Most files have no attributes: one call with a small buffer answers that.
    char small[1024];
    std::vector<char> large;
    char *names = small;
    ssize_t length = ::flistxattr(in, small, sizeof small);
    while (length < 0 && errno == ERANGE) {
        const ssize_t needed = ::flistxattr(in, nullptr, 0);
        if (needed < 0)
            return errno;
        large.resize(static_cast<std::size_t>(needed) + 1);
        names = large.data();
        length = ::flistxattr(in, names, large.size());
    }
    if (length < 0)
        return (errno == ENOTSUP || errno == ENOSYS) ? 0 : errno;

    std::vector<char> value(256);
    for (ssize_t offset = 0; offset < length;) {
        const char *name = names + offset;
        offset += static_cast<ssize_t>(std::strlen(name)) + 1;
        ssize_t size = ::fgetxattr(in, name, value.data(), value.size());
        while (size < 0 && errno == ERANGE) {
            const ssize_t needed = ::fgetxattr(in, name, nullptr, 0);
            if (needed < 0)
                break;
            value.resize(static_cast<std::size_t>(needed) + 1);
            size = ::fgetxattr(in, name, value.data(), value.size());
        }
        if (size < 0) {
            // An attribute removed meanwhile is simply not there any more.
            if (errno == ENODATA)
                continue;
            return errno;
        }
        // A name the destination refuses (a namespace it does not support, a
        // trusted attribute without privilege) is skipped.
        ::fsetxattr(out, name, value.data(), static_cast<std::size_t>(size), 0);
    }
    return 0;
}

int copy_times(int out, const struct stat &source)
{
    const timespec times[2] = {source.st_atim, source.st_mtim};
    return ::futimens(out, times) == 0 ? 0 : errno;
}

int copy_open_file(CopyContext &context, int in, const struct stat &source, int out, bool set_mode, bool &at_source)
{
    at_source = false;
    if (const int error = context.copy_content(in, out, source.st_size))
        return error;
    if (const int error = copy_times(out, source))
        return error;
    if (const int error = copy_xattrs(in, out)) {
        at_source = true;
        return error;
    }
    // Last, so that writing the content cannot clear set-user-ID or set-group-ID again.
    if (set_mode && ::fchmod(out, source.st_mode & 07777) != 0)
        return errno;
    return 0;
}

} // namespace launchwright
