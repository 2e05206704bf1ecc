#include "deploy/copy/file_copy.h"

#include "deploy/copy/descriptor_copy.h"
#include "deploy/deploy_error.h"
#include "deploy/system/posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launchwright {

namespace {

[[noreturn]] void refuse_kind(const Path &path)
{
    throw DeployError(QStringLiteral("Not a regular file: %1").arg(path.text()));
}

// Opens the destination for writing without ever replacing a file that
// stands there: a new file is created, an existing one is opened in place, so
// a read-only earlier copy or a running executable fails with the system's
// text instead of being swapped for a new inode behind the user's back.
// Nothing is written through a symbolic link: the link itself is removed and
// a new file made in its place, so the file or folder it points to, which may
// be anywhere, is left alone. Nothing is truncated here; the caller first
// makes sure the file is not the source. Throws DeployError.
UniqueFd open_destination(const Path &destination, bool &existed)
{
    const QByteArray native = destination.native();
    for (;;) {
        existed = false;
        UniqueFd fd = open_at(AT_FDCWD, native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd.valid())
            return fd;
        if (errno != EEXIST)
            throw_system_error(errno, destination.text());
        existed = true;
        // O_NONBLOCK: a named pipe without a reader fails at once with ENXIO
        // instead of waiting for one forever.
        fd = open_at(AT_FDCWD, native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
        if (fd.valid())
            return fd;
        const int error = errno;
        struct stat st {};
        if (error == ELOOP && status_at(AT_FDCWD, native.constData(), st, false) == 0 && S_ISLNK(st.st_mode)) {
            if (::unlink(native.constData()) != 0 && errno != ENOENT)
                throw_system_error(errno, destination.text());
            continue;
        }
        // A named pipe or socket with nobody at the other end.
        if (error == ENXIO)
            refuse_kind(destination);
        throw_system_error(error, destination.text());
    }
}

Path copy_open_source(int source, const struct stat &status, const Path &source_path, const Path &destination,
                      detail::CopyMethods &methods, const std::stop_token &stop)
{
    bool existed = false;
    UniqueFd out = open_destination(destination, existed);

    if (existed) {
        struct stat target {};
        if (::fstat(out.get(), &target) != 0)
            throw_system_error(errno, destination.text());
        if (target.st_dev == status.st_dev && target.st_ino == status.st_ino)
            throw DeployError(QStringLiteral("Cannot copy a file onto itself: %1 and %2 are the same file")
                                  .arg(source_path.text(), destination.text()));
        // A pipe with a reader, a device: never written to, nor given the
        // source's mode.
        if (!S_ISREG(target.st_mode))
            refuse_kind(destination);
        if (::ftruncate(out.get(), 0) != 0)
            throw_system_error(errno, destination.text());
    }

    // A stop asked for in the middle of a large file is seen within a chunk;
    // what was written of the file stays.
    const detail::ChunkCallback chunk = [&stop](std::uint64_t) { return !stop.stop_requested(); };
    const detail::CopyEnds ends{source_path, destination};
    if (const auto failure = detail::copy_content_and_metadata(source, status, out.get(), ends, methods, chunk)) {
        if (failure->error == ECANCELED)
            stop_point(stop);
        throw_system_error(*failure);
    }
    return destination;
}

} // namespace

Path copy_file(const Path &source, const Path &destination, const std::stop_token &stop)
{
    detail::CopyMethods methods;
    // Follows a link at the source: the content of what it points to is copied.
    const UniqueFd in = detail::open_source(AT_FDCWD, source.native().constData(), 0, methods);
    if (!in.valid())
        throw_system_error(errno, source.text());
    struct stat status {};
    if (::fstat(in.get(), &status) != 0)
        throw_system_error(errno, source.text());
    if (S_ISDIR(status.st_mode))
        throw_system_error(EISDIR, source.text());
    if (!S_ISREG(status.st_mode))
        refuse_kind(source);
    return copy_open_source(in.get(), status, source, destination, methods, stop);
}

} // namespace launchwright
