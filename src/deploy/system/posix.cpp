/*
 * Wraps system calls so that each failure comes back as a return value, 0 meaning success, and
 * results go into reference parameters; nothing here throws a DeployError. New descriptors are
 * handed over in a UniqueFd, which owns them from then on. resolve_stream_address differs in
 * returning getaddrinfo's own codes, and execute in returning only on failure. Callers must check
 * the return value first, since several functions set their result to 0 when they fail.
 */
#include "deploy/system/posix.h"

#include "deploy/system/file_kinds.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <netdb.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>

namespace launchwright {

namespace {

// 0 when a call that reports -1 on failure worked, else its errno value.
int outcome(long result)
{
    // errno holds only until the next call that may change it, so this must directly follow the
    // system call.
    return result < 0 ? errno : 0;
}

// A descriptor from a call that gives -1 on failure, into `fd`. The errno
// value is taken first: replacing what `fd` held closes it, which may
// change errno.
int take_fd(int result, UniqueFd &fd)
{
    const int error = outcome(result);
    // After a failed call `fd` holds -1, not its former descriptor.
    fd = UniqueFd(result);
    return error;
}

// closedir on every way out of list_folder.
class DirStream final {
  public:
    explicit DirStream(DIR *dir) : dir_(dir) {}
    ~DirStream()
    {
        // fdopendir may have failed, and closedir must not be given null.
        if (dir_)
            ::closedir(dir_);
    }
    // A copy would close the same stream twice.
    DirStream(const DirStream &) = delete;
    DirStream &operator=(const DirStream &) = delete;

    DIR *get() const noexcept { return dir_; }

  private:
    DIR *dir_;
};

} // namespace

int UniqueFd::close() noexcept
{
    // Ownership is given up before closing, so the destructor cannot close the number again. On
    // Linux the descriptor is gone even when close reports an error, so there is no retry on
    // EINTR: the number may already belong to another thread's file.
    const int fd = release();
    return fd < 0 ? 0 : outcome(::close(fd));
}

QString error_description(int error)
{
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in buffer.
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

int open_at(int folder, const char *name, int flags, UniqueFd &fd, mode_t mode)
{
    return take_fd(::openat(folder, name, flags, mode), fd);
}

int duplicate(int fd, UniqueFd &copy)
{
    // Unlike dup(), this sets close-on-exec on the copy in the same step. The copy shares its file
    // position with the original.
    return take_fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0), copy);
}

int status_of_fd(int fd, struct stat &status)
{
    return outcome(::fstat(fd, &status));
}

int truncate_fd(int fd, off_t length)
{
    int result;
    do {
        result = ::ftruncate(fd, length);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int sync_file(int fd)
{
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int sync_file_system(int fd)
{
    // Writes out the whole file system that holds `fd`, not just the one file.
    return outcome(::syncfs(fd));
}

int change_mode(int fd, mode_t mode)
{
    if (::fchmod(fd, mode) == 0)
        return 0;
    // fchmod refuses an O_PATH descriptor with EBADF. The /proc link leads to the very file the
    // descriptor holds, even if its name has since been given to another.
    if (errno != EBADF)
        return errno;
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    return outcome(::chmod(link.c_str(), mode));
}

int set_times(int fd, const struct timespec (&times)[2])
{
    return outcome(::futimens(fd, times));
}

int set_times_at(int folder, const char *name, const struct timespec (&times)[2], bool follow)
{
    return outcome(::utimensat(folder, name, times, follow ? 0 : AT_SYMLINK_NOFOLLOW));
}

int make_event(UniqueFd &fd)
{
    // Non-blocking, so that reading an event that was not raised fails with EAGAIN and does not
    // hang.
    return take_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), fd);
}

// The result can be ignored: a non-blocking counter too full to take the 1 is readable already,
// and that is the signal.
void raise_event(int fd) noexcept
{
    ::eventfd_write(fd, 1);
}

int open_process(pid_t pid, UniqueFd &fd)
{
    // Through syscall(2): Debian 12's <sys/pidfd.h> declares pidfd_open
    // without C linkage, so C++ cannot link against it.
    return take_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)), fd);
}

int lock_file(int fd, int operation)
{
    int result;
    do {
        // LOCK_NB is added to every request: a lock held elsewhere gives EWOULDBLOCK at once.
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int access_at(int folder, const char *name, int mode)
{
    // AT_EACCESS checks with the effective user and group, as opening the file would; plain
    // access() uses the real ones.
    return outcome(::faccessat(folder, name, mode, AT_EACCESS));
}

int status_at(int folder, const char *name, struct stat &status, bool follow)
{
    return outcome(::fstatat(folder, name, &status, follow ? 0 : AT_SYMLINK_NOFOLLOW));
}

int make_folder_at(int folder, const char *name, mode_t mode)
{
    return outcome(::mkdirat(folder, name, mode));
}

int make_link_at(const char *target, int folder, const char *name)
{
    return outcome(::symlinkat(target, folder, name));
}

int remove_at(int folder, const char *name, int flags)
{
    // A folder is removed only with AT_REMOVEDIR in `flags`, and only when empty.
    return outcome(::unlinkat(folder, name, flags));
}

int make_hard_link_at(int from_folder, const char *from, int to_folder, const char *to)
{
    // Without AT_SYMLINK_FOLLOW, a symbolic link at `from` is itself given the second name, not
    // its target.
    return outcome(::linkat(from_folder, from, to_folder, to, 0));
}

int open_beneath(int folder, const char *name, int flags, UniqueFd &fd)
{
    struct open_how how = {};
    how.flags = static_cast<std::uint64_t>(flags) | O_CLOEXEC;
    // A path that leaves `folder`, by "..", an absolute link or an absolute name, fails with
    // EXDEV. Links inside the folder are still followed, except the magic ones of /proc.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long result = 0;
    do
        result = ::syscall(SYS_openat2, folder, name, &how, sizeof how);
    while (result < 0 && errno == EINTR);
    // A kernel without openat2 answers ENOSYS, which is passed on for the caller to handle.
    if (result < 0)
        return errno;
    fd.reset(static_cast<int>(result));
    return 0;
}

int rename_at(int from_folder, const char *from, int to_folder, const char *to)
{
    // An existing file at `to` is replaced in one step; rename_no_replace_at is the variant that
    // refuses.
    return outcome(::renameat(from_folder, from, to_folder, to));
}

int rename_no_replace(const char *from, const char *to)
{
    return rename_no_replace_at(AT_FDCWD, from, AT_FDCWD, to);
}

int rename_no_replace_at(int from_folder, const char *from, int to_folder, const char *to)
{
    if (::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Moving a folder into itself also gives EINVAL; the plain rename below then reports it again.
    if (errno != EINVAL)
        return errno;
    // A file system without the flag (some network and FUSE ones): a plain
    // rename once the name is seen to be free.
    struct stat status = {};
    // Not following links makes even a dangling link count as a taken name.
    if (::fstatat(to_folder, to, &status, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return outcome(::renameat(from_folder, from, to_folder, to));
}

int lower_thread_priority(int steps)
{
    // On Linux PRIO_PROCESS with a thread id concerns that thread alone, so the rest of the
    // process keeps its priority.
    const auto thread = static_cast<id_t>(gettid());
    // -1 is a nice value too: errno alone tells a failure.
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (now == -1 && errno != 0)
        return errno;
    // A higher nice value is a lower priority. The kernel caps it at 19: 15 with 10 steps asks for
    // 25 and gets 19.
    return setpriority(PRIO_PROCESS, thread, now + steps) == 0 ? 0 : errno;
}

int current_umask(mode_t &mask)
{
    UniqueFd fd;
    // umask() can only report the mask by replacing it, for all threads at once. Reading it from
    // /proc leaves it untouched.
    if (open_at(AT_FDCWD, "/proc/self/status", O_RDONLY | O_CLOEXEC | O_NOCTTY, fd) == 0) {
        std::string text;
        char buffer[4096];
        std::size_t count = 0;
        // The file is a few kilobytes; the line comes early in it.
        while (text.size() < 64 * 1024 && read_some(fd.get(), buffer, sizeof buffer, count) == 0 && count > 0)
            text.append(buffer, count);
        // The newline ties the match to the start of a line. The 7 below is the length of this
        // search text, and strtoul skips the tab after it: "\nUmask:\t0022" gives octal 022.
        const std::size_t at = text.find("\nUmask:");
        if (at != std::string::npos) {
            char *end = nullptr;
            const unsigned long value = std::strtoul(text.c_str() + at + 7, &end, 8);
            // No digits at all, or a value beyond the permission bits, leads to the fallback
            // below.
            if (end != text.c_str() + at + 7 && value <= 0777) {
                mask = static_cast<mode_t>(value);
                return 0;
            }
        }
    }
    // While the mask is replaced, another thread may create a file; 077 gives that file fewer
    // permissions for group and others, not more.
    const mode_t old = ::umask(077);
    ::umask(old);
    mask = old;
    return 0;
}

int mount_of(const char *name, dev_t &device, std::uint64_t &mount_id, bool &has_mount_id)
{
    struct statx status = {};
    if (::statx(AT_FDCWD, name, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &status) != 0)
        return errno;
    device = makedev(status.stx_dev_major, status.stx_dev_minor);
    // The kernel sets the bit only when it filled in the mount id; without it the field must not
    // be used, and the device number is all there is.
    has_mount_id = (status.stx_mask & STATX_MNT_ID) != 0;
    mount_id = has_mount_id ? status.stx_mnt_id : 0;
    return 0;
}

int current_folder(std::string &folder)
{
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return errno;
        buffer.resize(buffer.size() * 2);
    }
    // getcwd ends the text with a null byte, and the rest of the buffer is padding to cut off.
    buffer.resize(std::strlen(buffer.c_str()));
    folder = std::move(buffer);
    return 0;
}

int read_some(int fd, void *buffer, std::size_t size, std::size_t &count)
{
    ssize_t got;
    do {
        got = ::read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    // A return of 0 with a count of 0 means end of file. A smaller count than `size` is normal and
    // does not.
    count = got < 0 ? 0 : static_cast<std::size_t>(got);
    return outcome(got);
}

int read_some_at(int fd, void *buffer, std::size_t size, off_t offset, std::size_t &count)
{
    ssize_t got;
    do {
        // pread leaves the descriptor's own position alone, so reads at different offsets do not
        // disturb each other.
        got = ::pread(fd, buffer, size, offset);
    } while (got < 0 && errno == EINTR);
    count = got < 0 ? 0 : static_cast<std::size_t>(got);
    return outcome(got);
}

int write_all_at(int fd, const char *data, std::size_t size, off_t offset)
{
    while (size > 0) {
        // The system may take only part: if 4 of 10 bytes are written, the next round writes the
        // other 6 at offset + 4.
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
            // The parts written before the error stay written, and the caller is not told how many
            // bytes they were.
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
        // readlinkat adds no null byte, so the length alone marks the end. With a hint of 10 the
        // buffer has 11 bytes: a target of 10 is accepted, one of 11 fills it and is read again
        // with 22.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            target = std::move(buffer);
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

int clone_file(int destination, int source)
{
    // The destination comes to share the source's data blocks, which works only within a file
    // system that supports it; elsewhere the error tells the caller to copy.
    return outcome(::ioctl(destination, FICLONE, source));
}

int copy_range(int source, off_t &source_offset, int destination, off_t &destination_offset, std::size_t size,
               std::size_t &count)
{
    ssize_t done;
    do {
        // The kernel advances both offsets by what it copied and leaves the descriptors' own
        // positions alone, so calling again with the same variables continues the copy. A count of
        // 0 without an error means that the source has ended.
        done = ::copy_file_range(source, &source_offset, destination, &destination_offset, size, 0);
    } while (done < 0 && errno == EINTR);
    count = done < 0 ? 0 : static_cast<std::size_t>(done);
    return outcome(done);
}

int seek(int fd, off_t offset, int whence, off_t &position)
{
    const off_t result = ::lseek(fd, offset, whence);
    position = result < 0 ? 0 : result;
    return outcome(result);
}

int list_attributes(int fd, char *buffer, std::size_t size, std::size_t &length)
{
    // A `size` of 0 only asks for the length needed; a buffer that is too small gives ERANGE. The
    // names come one after another, each ended by a null byte.
    const ssize_t result = ::flistxattr(fd, buffer, size);
    length = result < 0 ? 0 : static_cast<std::size_t>(result);
    return outcome(result);
}

int get_attribute(int fd, const char *name, void *buffer, std::size_t size, std::size_t &length)
{
    // As with the list, a `size` of 0 asks for the length. The value is raw bytes without a
    // terminator.
    const ssize_t result = ::fgetxattr(fd, name, buffer, size);
    length = result < 0 ? 0 : static_cast<std::size_t>(result);
    return outcome(result);
}

int set_attribute(int fd, const char *name, const void *value, std::size_t size)
{
    // Flags of 0 create the attribute or replace its value, whichever applies.
    return outcome(::fsetxattr(fd, name, value, size, 0));
}

int make_pipe(UniqueFd &read_end, UniqueFd &write_end)
{
    int fds[2];
    // Setting the flag in the same call leaves no moment in which a program started from another
    // thread could inherit the pipe.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    read_end = UniqueFd(fds[0]);
    write_end = UniqueFd(fds[1]);
    return 0;
}

int poll_events(struct pollfd *fds, std::size_t count, int timeout_ms)
{
    // A timeout also returns 0, so the caller must look at `revents`. EINTR is passed on, since a
    // retry here would start the timeout afresh.
    return outcome(::poll(fds, count, timeout_ms));
}

int make_stream_socket(int domain, UniqueFd &fd)
{
    return take_fd(::socket(domain, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0), fd);
}

// On a non-blocking socket EINPROGRESS is the usual answer: wait until the socket is writable,
// then ask connection_result how it went.
int connect_socket(int fd, const SocketAddress &address)
{
    const int error = outcome(::connect(fd, address.get(), address.length));
    // A non-blocking connect interrupted by a signal goes on connecting.
    return error == EINTR ? EINPROGRESS : error;
}

int connection_result(int fd, int &error)
{
    socklen_t length = sizeof error;
    // Two errors are kept apart: the return value says whether the question could be asked,
    // `error` how the connection fared. Asking clears the socket's pending error.
    return outcome(::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length));
}

int peer_address(int fd, SocketAddress &address)
{
    // The length goes in as the room available and comes out as the address's real size.
    address.length = sizeof address.storage;
    return outcome(::getpeername(fd, reinterpret_cast<sockaddr *>(&address.storage), &address.length));
}

int shut_down_socket(int fd)
{
    // Ends both directions but keeps the descriptor open, so its number cannot be reused while
    // another thread still works with it.
    return outcome(::shutdown(fd, SHUT_RDWR));
}

int resolve_stream_address(const char *host, const char *service, bool numeric, std::vector<SocketAddress> &addresses)
{
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // `service` must be a port number, as service names are not looked up; with `numeric` the host
    // must be an address too, which avoids a name server query.
    hints.ai_flags = AI_NUMERICSERV | (numeric ? AI_NUMERICHOST : 0);
    addrinfo *found = nullptr;
    // This is an EAI_ code, not an errno value, so error_description does not fit it. `addresses`
    // keeps its earlier contents in this case.
    if (const int error = ::getaddrinfo(host, service, &hints, &found))
        return error;
    addresses.clear();
    for (const addrinfo *entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        SocketAddress address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return 0;
}

int host_name(std::string &name)
{
    // A host name is at most HOST_NAME_MAX (64) bytes on Linux.
    char buffer[256] = {};
    // The last byte is withheld from the call and stays zero, so the text is terminated even if
    // the name was cut off.
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return errno;
    name = buffer;
    return 0;
}

int wait_for_child(pid_t pid, int &status)
{
    pid_t result;
    do {
        // Blocks until the child ends. `status` is the raw wait status, to be taken apart with
        // WIFEXITED and its relatives.
        result = ::waitpid(pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    return outcome(result);
}

int fork_process(pid_t &pid)
{
    // On success this returns in both processes: `pid` is 0 in the child and the child's id in the
    // parent.
    pid = ::fork();
    return outcome(pid);
}

int change_folder(const char *folder)
{
    return outcome(::chdir(folder));
}

int duplicate_onto(int fd, int target)
{
    // The new descriptor does not carry close-on-exec, so `target` survives an exec even if `fd`
    // would not.
    return outcome(::dup2(fd, target));
}

// Comes back only on failure. `program` is taken as a path, without a search through PATH, and
// gets this process's environment.
int execute(const char *program, char *const argv[])
{
    ::execve(program, argv, environ);
    return errno;
}

int list_folder(UniqueFd folder, OpenFolder &listing)
{
    // fdopendir takes the descriptor; a duplicate stays ours for the *at calls.
    UniqueFd reading;
    if (const int error = duplicate(folder.get(), reading))
        return error;
    const DirStream dir(::fdopendir(reading.get()));
    if (!dir.get())
        return errno;
    // The stream owns the descriptor now and closedir will close it; keeping it here too would
    // close it twice. On the failure path above, `reading` still closes it.
    reading.release();
    std::vector<FolderEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared before each call because push_back may have changed it.
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry)
            break;
        const char *name = entry->d_name;
        // Skips exactly "." and ".."; hidden names such as ".a" and even "..." are kept.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        entries.push_back(FolderEntry{name, entry->d_type, 0});
    }
    if (errno != 0)
        return errno;
    for (FolderEntry &entry : entries) {
        // Some file systems do not report types in a listing, so those entries are looked up one
        // by one, without following links.
        if (entry.type != DT_UNKNOWN)
            continue;
        struct stat status = {};
        // A failed lookup, say of an entry removed meanwhile, is recorded in that entry alone; its
        // type stays DT_UNKNOWN and the listing goes on.
        entry.error = status_at(folder.get(), entry.name.c_str(), status, false);
        if (entry.error == 0)
            entry.type = type_of_mode(status.st_mode);
    }
    // `listing` is filled only once nothing can fail any more, so an error leaves it as it was.
    listing.fd = std::move(folder);
    listing.entries = std::move(entries);
    return 0;
}

} // namespace launchwright
