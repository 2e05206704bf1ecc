#include "deploy/system/small_file.h"

#include "deploy/deploy_error.h"
#include "deploy/system/file_kinds.h"
#include "deploy/system/posix.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace launchwright {

QByteArray read_small_file(const Path &path, qint64 limit)
{
    UniqueFd fd = open_at(AT_FDCWD, path.native().constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (!fd.valid())
        throw_system_error(errno, path.text());
    struct stat st {};
    if (const int error = status_of_fd(fd.get(), st))
        throw_system_error(error, path.text());
    if (!S_ISREG(st.st_mode))
        throw DeployError(QCoreApplication::translate("launchwright::SmallFile", "%1 is %2, not a regular file.")
                              .arg(path.text(), kind_of_mode(st.st_mode)));
    if (st.st_size > limit)
        throw DeployError(QCoreApplication::translate("launchwright::SmallFile", "%1 is too large: more than %2 bytes.")
                              .arg(path.text())
                              .arg(limit));
    QByteArray content;
    char buffer[16384];
    for (;;) {
        const ssize_t count = read_some(fd.get(), buffer, sizeof buffer);
        if (count < 0)
            throw_system_error(errno, path.text());
        if (count == 0)
            return content;
        // The file may have grown since fstat.
        if (content.size() + count > limit)
            throw DeployError(
                QCoreApplication::translate("launchwright::SmallFile", "%1 is too large: more than %2 bytes.")
                    .arg(path.text())
                    .arg(limit));
        content.append(buffer, count);
    }
}

} // namespace launchwright
