#include "deploy/system/posix.h"

#include "deploy/system/file_kinds.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>

namespace launchwright {

namespace {

// closedir on every way out of list_folder.
class DirStream final {
  public:
    explicit DirStream(DIR *dir) : dir_(dir) {}
    ~DirStream()
    {
        if (dir_)
            ::closedir(dir_);
    }
    DirStream(const DirStream &) = delete;
    DirStream &operator=(const DirStream &) = delete;

    DIR *get() const noexcept { return dir_; }

  private:
    DIR *dir_;
};

} // namespace

QString error_description(int error)
{
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in buffer.
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

UniqueFd open_at(int folder, const char *name, int flags, mode_t mode)
{
    return UniqueFd(::openat(folder, name, flags, mode));
}

UniqueFd duplicate(int fd)
{
    return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

int status_of_fd(int fd, struct stat &status)
{
    return ::fstat(fd, &status) == 0 ? 0 : errno;
}

int truncate_fd(int fd, off_t length)
{
    int result;
    do {
        result = ::ftruncate(fd, length);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int change_mode(int fd, mode_t mode)
{
    if (::fchmod(fd, mode) == 0)
        return 0;
    if (errno != EBADF)
        return errno;
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    return ::chmod(link.c_str(), mode) == 0 ? 0 : errno;
}

UniqueFd make_event()
{
    return UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

void raise_event(int fd) noexcept
{
    ::eventfd_write(fd, 1);
}

UniqueFd open_process(pid_t pid)
{
    // Through syscall(2): Debian 12's <sys/pidfd.h> declares pidfd_open
    // without C linkage, so C++ cannot link against it.
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

int lock_file(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int access_at(int folder, const char *name, int mode)
{
    return ::faccessat(folder, name, mode, AT_EACCESS) == 0 ? 0 : errno;
}

int status_at(int folder, const char *name, struct stat &status, bool follow)
{
    return ::fstatat(folder, name, &status, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int rename_no_replace(const char *from, const char *to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // A file system without the flag (some network and FUSE ones): a plain
    // rename once the name is seen to be free.
    struct stat status {};
    if (::fstatat(AT_FDCWD, to, &status, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::rename(from, to) == 0 ? 0 : errno;
}

int mount_of(const char *name, dev_t &device, std::uint64_t &mount_id, bool &has_mount_id)
{
    struct statx status {};
    if (::statx(AT_FDCWD, name, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &status) != 0)
        return errno;
    device = makedev(status.stx_dev_major, status.stx_dev_minor);
    has_mount_id = (status.stx_mask & STATX_MNT_ID) != 0;
    mount_id = has_mount_id ? status.stx_mnt_id : 0;
    return 0;
}

ssize_t read_some(int fd, void *buffer, std::size_t size)
{
    ssize_t got;
    do {
        got = ::read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

ssize_t read_some_at(int fd, void *buffer, std::size_t size, off_t offset)
{
    ssize_t got;
    do {
        got = ::pread(fd, buffer, size, offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

int write_all_at(int fd, const char *data, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        offset += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int write_all(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int read_link_at(int folder, const char *name, std::string &target, std::size_t size_hint)
{
    // One byte more than the hint: a result that fills the buffer may have
    // been cut off, so the buffer grows until one does not.
    std::string buffer(size_hint > 0 ? size_hint + 1 : 256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name, buffer.data(), buffer.size());
        if (length < 0)
            return errno;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            target = std::move(buffer);
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

int list_folder(UniqueFd folder, OpenFolder &listing)
{
    // fdopendir takes the descriptor; a duplicate stays ours for the *at calls.
    UniqueFd reading = duplicate(folder.get());
    if (!reading.valid())
        return errno;
    const DirStream dir(::fdopendir(reading.get()));
    if (!dir.get())
        return errno;
    reading.release();
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry)
            break;
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        entries.push_back(FolderEntry{name, entry->d_type, 0});
    }
    if (errno != 0)
        return errno;
    for (FolderEntry &entry : entries) {
        if (entry.type != DT_UNKNOWN)
            continue;
        struct stat status {};
        entry.error = status_at(folder.get(), entry.name.c_str(), status, false);
        if (entry.error == 0)
            entry.type = type_of_mode(status.st_mode);
    }
    listing.fd = std::move(folder);
    listing.entries = std::move(entries);
    return 0;
}

} // namespace launchwright
