#include "deploy/system/xdg_folders.h"

#include "deploy/system/posix.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launchwright {

namespace {

std::optional<Path> absolute_variable(const char *name)
{
    const QByteArray value = qgetenv(name);
    if (!value.startsWith('/'))
        return std::nullopt;
    return Path(QFile::decodeName(value));
}

} // namespace

std::optional<Path> xdg_data_home()
{
    return absolute_variable("XDG_DATA_HOME");
}

std::optional<Path> xdg_cache_home()
{
    return absolute_variable("XDG_CACHE_HOME");
}

Path user_cache_folder()
{
    if (const auto cache = xdg_cache_home())
        return *cache;
    return home_directory().joined(QStringLiteral(".cache"));
}

std::optional<Path> runtime_folder()
{
    const auto folder = absolute_variable("XDG_RUNTIME_DIR");
    struct stat st = {};
    if (!folder || status_at(AT_FDCWD, folder->native().constData(), st, true) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    // One the user cannot write into (another user's, or on a read-only
    // mount) is as good as none: what goes there goes elsewhere.
    if (access_at(AT_FDCWD, folder->native().constData(), W_OK | X_OK) != 0)
        return std::nullopt;
    return folder;
}

} // namespace launchwright
