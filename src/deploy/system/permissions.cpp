#include "deploy/system/permissions.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/file_kinds.h"
#include "deploy/system/posix.h"

#include <QCoreApplication>

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace launchwright {

namespace {

// openat2 with RESOLVE_BENEATH, or ENOSYS on a kernel before 5.6.
int open_beneath(int folder, const char *name, UniqueFd &fd)
{
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long result;
    do {
        result = ::syscall(SYS_openat2, folder, name, &how, sizeof how);
    } while (result < 0 && (errno == EINTR || errno == EAGAIN));
    if (result < 0)
        return errno;
    fd = UniqueFd(static_cast<int>(result));
    return 0;
}

} // namespace

bool ensure_executable(const Path &path)
{
    // O_PATH opens nothing: a device or a pipe that stands at the path is
    // neither started nor blocked on, and the kind and the change both
    // concern the one file the descriptor holds, whatever is renamed there
    // meanwhile. O_NOFOLLOW: a link opens as itself and is refused below.
    UniqueFd fd;
    if (const int error = open_at(AT_FDCWD, path.native().constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC, fd))
        throw_system_error(error, path.text());
    return ensure_executable(fd.get(), path);
}

bool ensure_executable_beneath(const Path &folder, const QString &relative, const Path &path)
{
    UniqueFd base;
    if (const int error = open_at(AT_FDCWD, folder.native().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC, base))
        throw_system_error(error, path.text());
    const QByteArray name = QFile::encodeName(relative);
    UniqueFd fd;
    int error = open_beneath(base.get(), name.constData(), fd);
    if (error == ENOSYS) {
        // Without openat2 no link is followed on the way at all.
        UniqueFd at = std::move(base);
        const QList<QByteArray> parts = name.split('/');
        for (qsizetype i = 0; i < parts.size() && error == ENOSYS; ++i) {
            if (parts.at(i).isEmpty() || parts.at(i) == ".")
                continue;
            if (parts.at(i) == "..") {
                error = EXDEV;
                break;
            }
            UniqueFd next;
            if (const int failed = open_at(at.get(), parts.at(i).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC, next))
                error = failed;
            else
                at = std::move(next);
        }
        if (error == ENOSYS) {
            fd = std::move(at);
            error = 0;
        }
    }
    if (error)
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
