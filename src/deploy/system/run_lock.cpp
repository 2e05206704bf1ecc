#include "deploy/system/run_lock.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/xdg_folders.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace launchwright {

namespace {

// Opening neither follows a link nor blocks on a pipe put in the file's
// place.
constexpr int open_flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The folder of the lock files: made for the user alone, inside a runtime
// folder that is the user's own or a cache folder made as needed.
void make_lock_folder(const Path &folder)
{
    if (!runtime_folder())
        make_directories(folder.parent());
    const int error = make_folder_at(AT_FDCWD, folder.native().constData(), 0700);
    if (error == 0)
        return;
    const auto st = status_of(folder);
    if (error != EEXIST || !st || !S_ISDIR(st->st_mode))
        throw_system_error(error == EEXIST ? ENOTDIR : error, folder.text());
}

Path cache_home()
{
    if (const auto cache = xdg_cache_home())
        return *cache;
    const Path home = home_directory();
    if (!home.is_absolute() || home.components().isEmpty())
        throw DeployError(QCoreApplication::translate("launchwright::RunLock",
                                                      "There is no folder for the run's lock: XDG_RUNTIME_DIR and "
                                                      "XDG_CACHE_HOME are not set and the home folder \"%1\" is not "
                                                      "an absolute path other than \"/\".")
                              .arg(home.text()));
    return home.joined(QStringLiteral(".cache"));
}

} // namespace

QString run_lock_text(const QString &name)
{
    return QCoreApplication::translate("launchwright::RunLock", "Another deployment of %1 is running.").arg(name);
}

Path run_lock_path(const QString &name)
{
    if (const auto runtime = runtime_folder())
        return runtime->joined(QStringLiteral("launchwright")).joined(name + QStringLiteral(".lock"));
    return cache_home().joined(QStringLiteral("launchwright/locks")).joined(name + QStringLiteral(".lock"));
}

RunLock lock_run(const QString &name)
{
    const Path path = run_lock_path(name);
    make_lock_folder(path.parent());
    UniqueFd fd;
    if (const int error = open_at(AT_FDCWD, path.native().constData(), O_RDWR | O_CREAT | open_flags, fd, 0600))
        throw_system_error(error, path.text());
    if (const int error = lock_file(fd.get(), LOCK_EX)) {
        if (error == EWOULDBLOCK)
            throw DeployError(run_lock_text(name));
        throw_system_error(error, path.text());
    }
    return RunLock(std::move(fd));
}

void check_run_unlocked(const QString &name)
{
    const Path path = run_lock_path(name);
    UniqueFd fd;
    if (const int error = open_at(AT_FDCWD, path.native().constData(), O_RDONLY | open_flags, fd)) {
        // No file: no run has taken the lock since the folder was made.
        if (error == ENOENT || error == ENOTDIR)
            return;
        throw_system_error(error, path.text());
    }
    // A shared lock is refused only while a run holds its exclusive one, and
    // is let go at once.
    if (const int error = lock_file(fd.get(), LOCK_SH)) {
        if (error == EWOULDBLOCK)
            throw DeployError(run_lock_text(name));
        throw_system_error(error, path.text());
    }
}

} // namespace launchwright
