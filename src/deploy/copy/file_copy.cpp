#include "deploy/copy/file_copy.h"

#include "deploy/copy/descriptor_copy.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/permissions.h"
#include "deploy/system/posix.h"
#include "deploy/system/replacement_file.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launchwright {

namespace {

[[noreturn]] void refuse_kind(const Path &path)
{
    throw DeployError(QCoreApplication::translate("launchwright::FileCopy", "Not a regular file: %1").arg(path.text()));
}

// What may stand at the destination: nothing, a regular file other than the
// source, or a link (to anything, or dangling). Both are replaced by name;
// a folder or a pipe there would take the copy inside it or be written to.
void check_destination(const Path &destination, const struct stat &source_status, const Path &source_path)
{
    struct stat target = {};
    const int error = status_at(AT_FDCWD, destination.native().constData(), target, false);
    if (error == ENOENT)
        return;
    if (error != 0)
        throw_system_error(error, destination.text());
    if (S_ISDIR(target.st_mode))
        throw_system_error(EISDIR, destination.text());
    if (S_ISLNK(target.st_mode))
        return;
    if (!S_ISREG(target.st_mode))
        refuse_kind(destination);
    if (target.st_dev == source_status.st_dev && target.st_ino == source_status.st_ino)
        throw DeployError(QCoreApplication::translate("launchwright::FileCopy",
                                                      "Cannot copy a file onto itself: %1 and %2 are the same file")
                              .arg(source_path.text(), destination.text()));
}

// `executable` set: the copy is made executable on its own descriptor before
// it takes its name, and whether that changed its mode is stored there.
Path copy_open_source(int source, const struct stat &status, const Path &source_path, const Path &destination,
                      detail::CopyMethods &methods, const std::stop_token &stop, bool *executable = nullptr)
{
    check_destination(destination, status, source_path);
    ReplacementFile out(destination);

    // A stop asked for in the middle of a large file is seen within a chunk;
    // the partial copy is removed and the earlier file stays.
    const detail::ChunkCallback chunk = [&stop](std::uint64_t) { return !stop.stop_requested(); };
    const detail::CopyEnds ends{source_path, destination};
    if (const auto failure = detail::copy_content_and_metadata(source, status, out.fd(), ends, methods, chunk)) {
        if (failure->error == ECANCELED)
            stop_point(stop);
        throw_system_error(*failure);
    }
    if (executable)
        *executable = ensure_executable(out.fd(), destination);
    out.commit();
    return destination;
}

// Opens the source, following a link there, and checks that it is a regular
// file.
UniqueFd open_regular_source(const Path &source, detail::CopyMethods &methods, struct stat &status)
{
    UniqueFd in;
    if (const int error = detail::open_source(AT_FDCWD, source.native().constData(), 0, methods, in))
        throw_system_error(error, source.text());
    if (const int error = status_of_fd(in.get(), status))
        throw_system_error(error, source.text());
    if (S_ISDIR(status.st_mode))
        throw_system_error(EISDIR, source.text());
    if (!S_ISREG(status.st_mode))
        refuse_kind(source);
    return in;
}

} // namespace

Path copy_file(const Path &source, const Path &destination, const std::stop_token &stop)
{
    detail::CopyMethods methods;
    struct stat status = {};
    const UniqueFd in = open_regular_source(source, methods, status);
    return copy_open_source(in.get(), status, source, destination, methods, stop);
}

Path copy_open_file(int source, const Path &source_path, const Path &destination, const std::stop_token &stop)
{
    detail::CopyMethods methods;
    struct stat status = {};
    if (const int error = status_of_fd(source, status))
        throw_system_error(error, source_path.text());
    if (S_ISDIR(status.st_mode))
        throw_system_error(EISDIR, source_path.text());
    if (!S_ISREG(status.st_mode))
        refuse_kind(source_path);
    return copy_open_source(source, status, source_path, destination, methods, stop);
}

bool copy_executable(const Path &source, const Path &destination, const std::stop_token &stop)
{
    detail::CopyMethods methods;
    struct stat status = {};
    const UniqueFd in = open_regular_source(source, methods, status);
    bool changed = false;
    copy_open_source(in.get(), status, source, destination, methods, stop, &changed);
    return changed;
}

} // namespace launchwright
