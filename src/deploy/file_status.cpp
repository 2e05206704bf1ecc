/*
 * Tells what stands at a path, with absence as an empty result and other failures thrown, and
 * creates a folder along with its missing parents.
 */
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
    // A file used as a folder on the way, or a loop of links, counts as absence too.
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
        return std::nullopt;
    throw_system_error(errno, path.text());
}

void make_directories(const Path &folder)
{
    Path prefix(folder.root().isEmpty() ? QStringLiteral(".") : folder.root());
    for (const QString &name : folder.components()) {
        prefix = prefix.joined(name);
        const QByteArray native = prefix.native();
        if (::mkdir(native.constData(), 0777) == 0)
            continue;
        // Kept aside because the stat below may overwrite errno.
        const int error = errno;
        struct stat st {};
        if (error == EEXIST && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        throw_system_error(error, prefix.text());
    }
}

} // namespace launchwright
