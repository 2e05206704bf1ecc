#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The environment of this process, for the programs it starts.
extern char **environ;

namespace launchwright {

// The engine's one door to the system calls on files: an owned descriptor,
// an open folder with its listing, the loops that every caller would
// otherwise write again (EINTR, short writes, a link target of unknown
// length), and the system's text for an errno value. Failures come back as
// errno values, as the calls themselves give them, so that each caller
// decides which path its message names; above this file a failure travels as
// a SystemFailure (system_failure.h), the errno with that path.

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
    int close() noexcept
    {
        const int fd = release();
        return fd < 0 || ::close(fd) == 0 ? 0 : errno;
    }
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

// openat(2) into an owned descriptor; AT_FDCWD as `folder` for a plain path.
// An invalid descriptor with errno set when it failed.
UniqueFd open_at(int folder, const char *name, int flags, mode_t mode = 0);

// A second descriptor for the same open file, closed on exec; an invalid one
// with errno set when it failed.
UniqueFd duplicate(int fd);

// fstat(2) of an open descriptor: 0, or the errno value of the failure.
int status_of_fd(int fd, struct stat &status);

// ftruncate(2): 0, or the errno value of the failure.
int truncate_fd(int fd, off_t length);

// Sets the twelve permission bits of the file open as `fd`, also when that
// descriptor was opened with O_PATH (through its /proc/self/fd entry, as
// fchmod refuses such a descriptor): 0, or the errno value of the failure.
int change_mode(int fd, mode_t mode);

// An eventfd(2), non-blocking and closed on exec, that a poll loop can watch
// for a wake-up from another thread; an invalid descriptor with errno set
// when it failed.
UniqueFd make_event();
// Makes the eventfd `fd` readable; safe from any thread.
void raise_event(int fd) noexcept;

// A pidfd(2) for child `pid`, closed on exec, that poll reports readable once
// the child has ended; an invalid descriptor with errno set when it failed
// (a kernel older than 5.3).
UniqueFd open_process(pid_t pid);

// flock(2) without waiting: 0 when the lock of `operation` (LOCK_EX or
// LOCK_SH) was taken, or the errno value (EWOULDBLOCK while another open file
// holds a lock that conflicts).
int lock_file(int fd, int operation);

// faccessat(2) with the effective ids: 0 when `mode` is granted on `name`, or
// the errno value. A read-only mount refuses W_OK with EROFS, for root too.
int access_at(int folder, const char *name, int mode);

// fstatat(2): 0, or the errno value of the failure. `follow` false looks at
// a link itself.
int status_at(int folder, const char *name, struct stat &status, bool follow);

// renameat2(2) with RENAME_NOREPLACE on plain paths: moves `from` to `to`,
// never replacing what stands at `to`; on a file system that does not know
// the flag, rename(2) after seeing that `to` is free. 0, or the errno value.
int rename_no_replace(const char *from, const char *to);

// Which mount a path lies on, without following a link at its end: 0 with
// `device` and, where the kernel tells (`has_mount_id`), the mount's id, or
// the errno value. Two places on one device can still be different mounts
// (a bind mount), and a rename between them fails with EXDEV.
int mount_of(const char *name, dev_t &device, std::uint64_t &mount_id, bool &has_mount_id);

// read(2), repeated when a signal interrupts it: the byte count, 0 at the
// end, or -1 with errno set.
ssize_t read_some(int fd, void *buffer, std::size_t size);

// pread(2) at `offset`, repeated when a signal interrupts it: the byte
// count, 0 at the end, or -1 with errno set.
ssize_t read_some_at(int fd, void *buffer, std::size_t size, off_t offset);

// Writes all of `size` bytes at `offset` with pwrite(2), however many calls
// it takes: 0, or the errno value of the failure.
int write_all_at(int fd, const char *data, std::size_t size, off_t offset);

// Writes all of `size` bytes, however many calls it takes: 0, or the errno
// value of the failure.
int write_all(int fd, const char *data, std::size_t size);
inline int write_all(int fd, const QByteArray &bytes)
{
    return write_all(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The target of the link `name` in `folder` (AT_FDCWD for a plain path),
// however long it is: 0 with `target` filled, or the errno value.
// `size_hint`, a link's st_size, saves a second call when it is right; some
// file systems report 0 there.
int read_link_at(int folder, const char *name, std::string &target, std::size_t size_hint = 0);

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
// into `listing`: 0, or the errno value of the failure.
int list_folder(UniqueFd folder, OpenFolder &listing);

} // namespace launchwright
