#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The environment of this process, for the programs it starts.
extern char **environ;

namespace launchwright {

// The engine's one door to the system calls: an owned descriptor, an open
// folder with its listing, the loops that every caller would otherwise write
// again (EINTR, short reads and writes, a link target of unknown length), and
// the system's text for an errno value. Every call here reports in one
// shape: it returns 0, or the errno value of the failure, and gives what it
// made or read through a parameter; errno itself is never left for a caller
// to read. These calls get a folder's descriptor and a name, so they cannot
// know which path a message should name: the caller does, and one step up a
// failure travels as a SystemFailure (system_failure.h), the errno with that
// path.

// An owned file descriptor that closes itself.
class UniqueFd final {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    UniqueFd(UniqueFd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes now and says how that went: 0, or the errno value. A full disk
    // on some file systems only shows here.
    [[nodiscard]] int close() noexcept;
    void reset(int fd = -1) noexcept
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

// The system's description of an errno value, without a path.
QString error_description(int error);

// openat(2) into `fd`, which holds no descriptor when it failed; AT_FDCWD as
// `folder` for a plain path.
[[nodiscard]] int open_at(int folder, const char *name, int flags, UniqueFd &fd, mode_t mode = 0);

// A second descriptor for the same open file, closed on exec, into `copy`.
[[nodiscard]] int duplicate(int fd, UniqueFd &copy);

// fstat(2) of an open descriptor.
[[nodiscard]] int status_of_fd(int fd, struct stat &status);

// ftruncate(2).
[[nodiscard]] int truncate_fd(int fd, off_t length);

// Sets the twelve permission bits of the file open as `fd`, also when that
// descriptor was opened with O_PATH (through its /proc/self/fd entry, as
// fchmod refuses such a descriptor).
[[nodiscard]] int change_mode(int fd, mode_t mode);

// futimens(2): the access and modification times of the file open as `fd`.
[[nodiscard]] int set_times(int fd, const struct timespec (&times)[2]);

// utimensat(2) on `name` in `folder`; `follow` false changes a link itself.
[[nodiscard]] int set_times_at(int folder, const char *name, const struct timespec (&times)[2], bool follow);

// An eventfd(2) into `fd`, non-blocking and closed on exec, that a poll loop
// can watch for a wake-up from another thread.
[[nodiscard]] int make_event(UniqueFd &fd);
// Makes the eventfd `fd` readable; safe from any thread. Nothing to report:
// the only failure is a counter that has already been raised 2^64-2 times,
// which is as readable as it gets.
void raise_event(int fd) noexcept;

// A pidfd(2) into `fd` for child `pid`, closed on exec, that poll reports
// readable once the child has ended; fails on a kernel older than 5.3.
[[nodiscard]] int open_process(pid_t pid, UniqueFd &fd);

// flock(2) without waiting: 0 when the lock of `operation` (LOCK_EX or
// LOCK_SH) was taken, EWOULDBLOCK while another open file holds a lock that
// conflicts.
[[nodiscard]] int lock_file(int fd, int operation);

// faccessat(2) with the effective ids: 0 when `mode` is granted on `name`. A
// read-only mount refuses W_OK with EROFS, for root too.
[[nodiscard]] int access_at(int folder, const char *name, int mode);

// fstatat(2). `follow` false looks at a link itself.
[[nodiscard]] int status_at(int folder, const char *name, struct stat &status, bool follow);

// mkdirat(2): neither follows nor replaces what stands at `name`.
[[nodiscard]] int make_folder_at(int folder, const char *name, mode_t mode);

// symlinkat(2): a link `name` in `folder` that points to `target`.
[[nodiscard]] int make_link_at(const char *target, int folder, const char *name);

// unlinkat(2): removes the entry `name` in `folder`; AT_REMOVEDIR in
// `flags` removes an empty folder.
[[nodiscard]] int remove_at(int folder, const char *name, int flags);

// linkat(2) without following a link at `from`: a second name `to` in
// `to_folder` for the entry `from` in `from_folder`.
[[nodiscard]] int make_hard_link_at(int from_folder, const char *from, int to_folder, const char *to);

// openat2(2) with RESOLVE_BENEATH and RESOLVE_NO_MAGICLINKS: opens `name`
// only when resolving it, links included, never leaves `folder`; EXDEV when
// it would. ENOSYS on a kernel older than 5.6.
[[nodiscard]] int open_beneath(int folder, const char *name, int flags, UniqueFd &fd);

// renameat(2), replacing what stands at `to`.
[[nodiscard]] int rename_at(int from_folder, const char *from, int to_folder, const char *to);

// renameat2(2) with RENAME_NOREPLACE on plain paths: moves `from` to `to`,
// never replacing what stands at `to`; on a file system that does not know
// the flag, rename(2) after seeing that `to` is free.
[[nodiscard]] int rename_no_replace(const char *from, const char *to);

// The same relative to open folders: `from` in `from_folder` becomes `to` in
// `to_folder`, so that a folder on the way renamed meanwhile cannot send the
// entry anywhere else.
[[nodiscard]] int rename_no_replace_at(int from_folder, const char *from, int to_folder, const char *to);

// The process's file mode creation mask, read without changing it where the
// kernel tells it (/proc/self/status, Linux 4.7); else umask(2) is set to
// 077 and restored at once, so a file another thread creates in between is
// only ever made more private.
[[nodiscard]] int current_umask(mode_t &mask);

// Raises the nice value of the calling thread by `steps` (Linux keeps one
// per thread), so that the other threads of the program, a front end's
// among them, get the processor first when both want it.
[[nodiscard]] int lower_thread_priority(int steps);

// Whether two status records describe the same file: device and inode.
inline bool same_file(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Which mount a path lies on, without following a link at its end: `device`
// and, where the kernel tells (`has_mount_id`), the mount's id. Two places on
// one device can still be different mounts (a bind mount), and a rename
// between them fails with EXDEV.
[[nodiscard]] int mount_of(const char *name, dev_t &device, std::uint64_t &mount_id, bool &has_mount_id);

// fsync(2) of an open file: its content and size are on the disk.
[[nodiscard]] int sync_file(int fd);

// syncfs(2): everything written to the file system that holds `fd` is on
// the disk.
[[nodiscard]] int sync_file_system(int fd);

// The current working directory, however long it is.
[[nodiscard]] int current_folder(std::string &folder);

// read(2), repeated when a signal interrupts it: `count` bytes read, 0 at
// the end.
[[nodiscard]] int read_some(int fd, void *buffer, std::size_t size, std::size_t &count);

// pread(2) at `offset`, repeated when a signal interrupts it: `count` bytes
// read, 0 at the end.
[[nodiscard]] int read_some_at(int fd, void *buffer, std::size_t size, off_t offset, std::size_t &count);

// Writes all of `size` bytes at `offset` with pwrite(2), however many calls
// it takes.
[[nodiscard]] int write_all_at(int fd, const char *data, std::size_t size, off_t offset);

// Writes all of `size` bytes, however many calls it takes.
[[nodiscard]] int write_all(int fd, const char *data, std::size_t size);
[[nodiscard]] inline int write_all(int fd, const QByteArray &bytes)
{
    return write_all(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The target of the link `name` in `folder` (AT_FDCWD for a plain path),
// however long it is, into `target`. `size_hint`, a link's st_size, saves a
// second call when it is right; some file systems report 0 there.
[[nodiscard]] int read_link_at(int folder, const char *name, std::string &target, std::size_t size_hint = 0);

// ioctl(FICLONE): `destination` shares the content of `source` (a reflink)
// where the file system can.
[[nodiscard]] int clone_file(int destination, int source);

// copy_file_range(2) of at most `size` bytes, repeated when a signal
// interrupts it: `count` bytes copied, both offsets moved on by that much; 0
// at the end of the source.
[[nodiscard]] int copy_range(int source, off_t &source_offset, int destination, off_t &destination_offset,
                             std::size_t size, std::size_t &count);

// lseek(2) into `position`; with SEEK_DATA or SEEK_HOLE, where the next data
// or hole from `offset` starts.
[[nodiscard]] int seek(int fd, off_t offset, int whence, off_t &position);

// flistxattr(2): the names of the extended attributes of the file open as
// `fd` into `buffer`, `length` bytes of them; with `size` 0, only the length
// they need.
[[nodiscard]] int list_attributes(int fd, char *buffer, std::size_t size, std::size_t &length);

// fgetxattr(2): the value of attribute `name` into `buffer`, `length` bytes
// of it; with `size` 0, only the length it needs.
[[nodiscard]] int get_attribute(int fd, const char *name, void *buffer, std::size_t size, std::size_t &length);

// fsetxattr(2).
[[nodiscard]] int set_attribute(int fd, const char *name, const void *value, std::size_t size);

// pipe2(2) with O_CLOEXEC into its two ends.
[[nodiscard]] int make_pipe(UniqueFd &read_end, UniqueFd &write_end);

// poll(2) once; EINTR comes back to the caller, who knows how much of its
// time is left.
[[nodiscard]] int poll_events(struct pollfd *fds, std::size_t count, int timeout_ms);

// A socket address of any family, as the socket calls take and give it.
struct SocketAddress final {
    sockaddr_storage storage{};
    socklen_t length = 0;

    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&storage); }
    int family() const { return storage.ss_family; }
};

// A stream socket(2) of `domain`, non-blocking and closed on exec, into `fd`.
[[nodiscard]] int make_stream_socket(int domain, UniqueFd &fd);

// connect(2) once on a non-blocking socket: 0 when connected at once,
// EINPROGRESS while a network connection is under way (poll says when it is
// done, and connection_result how it went), EAGAIN while a local socket's
// queue is full.
[[nodiscard]] int connect_socket(int fd, const SocketAddress &address);

// How the connection poll reported done went: SO_ERROR into `error`.
[[nodiscard]] int connection_result(int fd, int &error);

// getpeername(2): the address the socket is connected to.
[[nodiscard]] int peer_address(int fd, SocketAddress &address);

// shutdown(2) both ways: whoever waits on the socket, in any thread, wakes to
// its end.
[[nodiscard]] int shut_down_socket(int fd);

// getaddrinfo(2) for stream sockets: the addresses of `host` at port
// `service`, only a numeric host when `numeric` is true (which never asks a
// name server). Returns 0 or getaddrinfo's own EAI_ code, not an errno value.
[[nodiscard]] int resolve_stream_address(const char *host, const char *service, bool numeric,
                                         std::vector<SocketAddress> &addresses);

// gethostname(2).
[[nodiscard]] int host_name(std::string &name);

// waitpid(2) for child `pid`, repeated when a signal interrupts it.
[[nodiscard]] int wait_for_child(pid_t pid, int &status);

// fork(2): `pid` is 0 in the child, the child's id in the parent.
[[nodiscard]] int fork_process(pid_t &pid);

// chdir(2).
[[nodiscard]] int change_folder(const char *folder);

// dup2(2): `target` becomes a copy of `fd`.
[[nodiscard]] int duplicate_onto(int fd, int target);

// execve(2) with this process's environment; it returns only when it
// failed, with the errno value.
[[nodiscard]] int execute(const char *program, char *const argv[]);

struct FolderEntry final {
    std::string name;
    // The kind as d_type. A file system that does not say is asked once, by
    // fstatat without following a link; when even that fails, the type stays
    // DT_UNKNOWN and `error` holds its errno value.
    unsigned char type = DT_UNKNOWN;
    int error = 0;
};

// A folder opened and read to its end, "." and ".." left out. The whole
// listing is taken before anything is done with it, so an unreadable folder
// fails before any work starts, and a folder created meanwhile inside it
// never shows up. The descriptor stays open for the *at calls on the entries.
struct OpenFolder final {
    UniqueFd fd;
    std::vector<FolderEntry> entries;
};

// Reads the listing of the open folder `folder`, taking the descriptor over
// into `listing`.
[[nodiscard]] int list_folder(UniqueFd folder, OpenFolder &listing);

} // namespace launchwright
