#include "deploy/system/file_system.h"

#include "deploy/deploy_error.h"
#include "deploy/system/posix.h"

#include <cerrno>
#include <fcntl.h>

namespace launchwright {

std::optional<struct stat> status_of(const Path &path, bool follow)
{
    struct stat st = {};
    const int error = status_at(AT_FDCWD, path.native().constData(), st, follow);
    if (error == 0)
        return st;
    if (error == ENOENT || error == ENOTDIR || error == ELOOP)
        return std::nullopt;
    throw_system_error(error, path.text());
}

void make_directories(const Path &folder)
{
    Path prefix(folder.root().isEmpty() ? QStringLiteral(".") : folder.root());
    for (const QString &name : folder.components()) {
        prefix = prefix.joined(name);
        const QByteArray native = prefix.native();
        const int error = make_folder_at(AT_FDCWD, native.constData(), 0777);
        if (error == 0)
            continue;
        struct stat st = {};
        if (error == EEXIST && status_at(AT_FDCWD, native.constData(), st, true) == 0 && S_ISDIR(st.st_mode))
            continue;
        throw_system_error(error, prefix.text());
    }
}

} // namespace launchwright
