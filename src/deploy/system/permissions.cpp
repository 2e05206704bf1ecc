#include "deploy/system/permissions.h"

#include "deploy/deploy_error.h"
#include "deploy/system/file_kinds.h"
#include "deploy/system/posix.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>

namespace launchwright {

bool ensure_executable(const Path &path)
{
    // O_PATH opens nothing: a device or a pipe that stands at the path is
    // neither started nor blocked on, and the kind and the change both
    // concern the one file the descriptor holds, whatever is renamed there
    // meanwhile.
    UniqueFd fd;
    if (const int error = open_at(AT_FDCWD, path.native().constData(), O_PATH | O_CLOEXEC, fd))
        throw_system_error(error, path.text());
    return ensure_executable(fd.get(), path);
}

bool ensure_executable(int fd, const Path &path)
{
    struct stat st = {};
    if (const int error = status_of_fd(fd, st))
        throw_system_error(error, path.text());
    if (!S_ISREG(st.st_mode))
        throw DeployError(QCoreApplication::translate("launchwright::Permissions",
                                                      "Cannot make %1 executable: it is %2, not a regular file.")
                              .arg(path.text(), kind_of_mode(st.st_mode)));
    if (st.st_mode & S_IXUSR)
        return false;
    const mode_t mode = (st.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH;
    if (const int error = change_mode(fd, mode))
        throw_system_error(error, path.text());
    return true;
}

} // namespace launchwright
