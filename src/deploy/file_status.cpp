#include "file_status.h"

#include "deploy_error.h"

#include <cerrno>

namespace launchwright {

std::optional<struct stat> status_of(const Path &path, bool follow)
{
    struct stat st {};
    const QByteArray native = path.native();
    const int rc = follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    if (rc == 0)
        return st;
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
        return std::nullopt;
    throw_system_error(errno, path.text());
}

} // namespace launchwright
