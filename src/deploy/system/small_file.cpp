/*
 * Reads a file into memory under a byte limit. Open, status and reads share one descriptor, so the
 * kind and size checked belong to the very file that is read, even if the path comes to name
 * another meanwhile.
 */
#include "deploy/system/small_file.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/file_kinds.h"
#include "deploy/system/posix.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>

namespace launchwright {

QByteArray read_small_file(const Path &path, qint64 limit)
{
    UniqueFd fd;
    if (const int error =
            open_at(AT_FDCWD, path.native().constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, fd))
        throw_system_error(error, path.text());
    struct stat st = {};
    if (const int error = status_of_fd(fd.get(), st))
        throw_system_error(error, path.text());
    if (!S_ISREG(st.st_mode))
        throw DeployError(QCoreApplication::translate("launchwright::SmallFile", "%1 is %2, not a regular file.")
                              .arg(path.text(), kind_of_mode(st.st_mode)));
    // Turns away an oversized file before any of it is read; one of exactly `limit` bytes passes.
    if (st.st_size > limit)
        throw DeployError(QCoreApplication::translate("launchwright::SmallFile", "%1 is too large: more than %2 bytes.")
                              .arg(path.text())
                              .arg(limit));
    QByteArray content;
    char buffer[16384];
    for (;;) {
        std::size_t got = 0;
        if (const int error = read_some(fd.get(), buffer, sizeof buffer, got))
            throw_system_error(error, path.text());
        const auto count = static_cast<qsizetype>(got);
        // Zero bytes without an error is the end of the file, the only way out with a result.
        if (count == 0)
            return content;
        // The file may have grown since fstat.
        if (content.size() + count > limit)
            throw DeployError(
                QCoreApplication::translate("launchwright::SmallFile", "%1 is too large: more than %2 bytes.")
                    .arg(path.text())
                    .arg(limit));
        // With a limit of 20000, 16384 bytes and then 3616 just fit; one more would have thrown
        // above.
        content.append(buffer, count);
    }
}

} // namespace launchwright
