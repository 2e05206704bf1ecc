#include "file_copy.h"

#include "deploy_error.h"
#include "descriptor_copy.h"
#include "posix.h"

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

// Opens the destination for writing without ever replacing what stands
// there: a new file is created, an existing one is opened in place, so a
// read-only earlier copy or a running executable fails with the system's text
// instead of being swapped for a new inode behind the user's back. Nothing is
// truncated here; the caller first makes sure the file is not the source.
// Returns an invalid descriptor with errno set when the open failed.
UniqueFd open_destination(const Path &destination, bool &existed)
{
    const QByteArray native = destination.native();
    existed = false;
    UniqueFd fd = open_at(AT_FDCWD, native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd.valid() || errno != EEXIST)
        return fd;
    existed = true;
    // O_NONBLOCK: a named pipe without a reader fails at once with ENXIO
    // instead of waiting for one forever.
    return open_at(AT_FDCWD, native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

Path copy_open_source(int source, const struct stat &status, const Path &source_path, const Path &destination,
                      bool may_enter_folder, detail::CopyMethods &methods)
{
    bool existed = false;
    UniqueFd out = open_destination(destination, existed);
    if (!out.valid()) {
        const int error = errno;
        // A folder, or a link to one, receives the copy under the source's
        // own name; one level only, as cp does.
        if (error == EISDIR && may_enter_folder)
            return copy_open_source(source, status, source_path, destination.joined(source_path.final_name()), false,
                                    methods);
        // The name is taken (O_EXCL said so) yet cannot be opened: a link
        // whose target is missing. Writing through it would create a file
        // wherever the link points.
        if (error == ENOENT && existed)
            throw DeployError(
                QStringLiteral("Will not write through a dangling symbolic link: %1").arg(destination.text()));
        // A named pipe or socket with nobody at the other end.
        if (error == ENXIO && existed)
            refuse_kind(destination);
        throw_system_error(error, destination.text());
    }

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

    if (const detail::CopyFailure failure = detail::copy_content_and_metadata(source, status, out.get(), methods))
        throw_system_error(failure.error, failure.at_source ? source_path.text() : destination.text());
    return destination;
}

} // namespace

Path copy_file(const Path &source, const Path &destination)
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
    return copy_open_source(in.get(), status, source, destination, true, methods);
}

} // namespace launchwright
