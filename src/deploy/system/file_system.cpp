/*
 * Answers questions about whole paths and changes them, on top of wrappers that return errno
 * values, and turns those values into DeployError carrying the path's text. status_of decides
 * which errors mean "missing" and which are failures; path_exists relies on it and flattens the
 * failures to false.
 */
#include "deploy/system/file_system.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/posix.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

bool path_exists(const Path &path)
{
    try {
        return status_of(path).has_value();
    } catch (const DeployError &) {
        return false;
    }
}

void make_directories(const Path &folder, mode_t mode)
{
    // A relative folder starts from ".", which joined() drops again: "a/b" makes "a", then "a/b".
    Path prefix(folder.root().isEmpty() ? QStringLiteral(".") : folder.root());
    for (const QString &name : folder.components()) {
        prefix = prefix.joined(name);
        const QByteArray native = prefix.native();
        const int error = make_folder_at(AT_FDCWD, native.constData(), mode);
        if (error == 0)
            continue;
        struct stat st = {};
        // Creating first and looking afterwards accepts a folder that another process makes in
        // between. For a file in the way, `error` is still EEXIST when thrown below.
        if (error == EEXIST && status_at(AT_FDCWD, native.constData(), st, true) == 0 && S_ISDIR(st.st_mode))
            continue;
        throw_system_error(error, prefix.text());
    }
}

void flush_file_systems(const std::vector<Path> &folders)
{
    std::vector<dev_t> done;
    for (const Path &folder : folders) {
        UniqueFd fd;
        const int error = open_at(AT_FDCWD, folder.native().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, fd);
        if (error == EACCES) {
            // A folder the user may write but not read (syncfs needs an open
            // descriptor, which O_PATH is not): every file system then.
            ::sync();
            // sync() covers the folders still to come as well, so they are not even opened.
            return;
        }
        if (error)
            throw_system_error(error, folder.text());
        struct stat st = {};
        if (const int failed = status_of_fd(fd.get(), st))
            throw_system_error(failed, folder.text());
        // Folders with the same device number share a file system, which one syncfs has already
        // covered.
        if (std::find(done.begin(), done.end(), st.st_dev) != done.end())
            continue;
        if (const int failed = sync_file_system(fd.get()))
            throw_system_error(failed, folder.text());
        done.push_back(st.st_dev);
    }
}

} // namespace launchwright
