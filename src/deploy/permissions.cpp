/*
 * Reads a file's mode and changes it only when the owner cannot execute it.
 */
#include "permissions.h"

#include "deploy_error.h"
#include "posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace launchwright {

bool ensure_executable(const Path &path)
{
    const QByteArray native = path.native();
    struct stat st {};
    if (const int error = status_at(AT_FDCWD, native.constData(), st, true))
        throw_system_error(error, path.text());
    if (st.st_mode & S_IXUSR)
        return false;
    // The mask drops the file type bits that st_mode also holds; 0644 becomes 0755.
    const mode_t mode = (st.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH;
    if (::chmod(native.constData(), mode) != 0)
        throw_system_error(errno, path.text());
    return true;
}

} // namespace launchwright
