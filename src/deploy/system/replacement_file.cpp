#include "deploy/system/replacement_file.h"

#include "deploy/system/deploy_error.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launchwright {

namespace {

// A hidden name that does not depend on the destination's, so that it fits
// in a folder entry however long the destination's name is.
const QByteArray temporary_prefix = QByteArrayLiteral(".launchwright-");

QByteArray temporary_name()
{
    return temporary_prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// A new file younger than this may still be between its creation and its
// lock (below), so it is never taken for a leftover.
constexpr std::time_t leftover_age_seconds = 10;

} // namespace

ReplacementFile::ReplacementFile(Path destination, mode_t mode) : destination_(std::move(destination))
{
    // O_PATH: only the folder's search permission is needed, as for any
    // path inside it.
    if (const int error =
            open_at(AT_FDCWD, destination_.parent().native().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC, folder_))
        throw_system_error(error, destination_.text());
    for (;;) {
        name_ = temporary_name();
        const int error = open_at(folder_.get(), name_.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, file_, mode);
        if (error == 0) {
            // Held while the file lives, so that a run looking for what a
            // killed run left (remove_leftover_files) leaves this one alone;
            // the system lets it go when this process ends, however it ends.
            (void)lock_file(file_.get(), LOCK_EX);
            return;
        }
        if (error != EEXIST)
            throw_system_error(error, destination_.text());
    }
}

ReplacementFile::~ReplacementFile()
{
    if (!committed_ && !name_.isEmpty())
        ::unlinkat(folder_.get(), name_.constData(), 0);
}

void ReplacementFile::commit()
{
    // On the disk before it takes the name: a power cut after the rename
    // must not leave an empty file in the old one's place.
    if (const int error = sync_file(file_.get()))
        throw_system_error(error, destination_.text());
    if (const int error = file_.close())
        throw_system_error(error, destination_.text());
    const QByteArray final_name = QFile::encodeName(destination_.final_name());
    if (const int error = rename_at(folder_.get(), name_.constData(), folder_.get(), final_name.constData()))
        throw_system_error(error, destination_.text());
    committed_ = true;
}

QStringList remove_leftover_files(const Path &folder)
{
    QStringList removed;
    UniqueFd fd;
    if (open_at(AT_FDCWD, folder.native().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, fd) != 0)
        return removed;
    OpenFolder listing;
    if (list_folder(std::move(fd), listing) != 0)
        return removed;
    const std::time_t now = std::time(nullptr);
    for (const FolderEntry &entry : listing.entries) {
        const QByteArray name = QByteArray::fromStdString(entry.name);
        if (!name.startsWith(temporary_prefix) || entry.type != DT_REG)
            continue;
        UniqueFd file;
        if (open_at(listing.fd.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    file) != 0)
            continue;
        struct stat st = {};
        if (status_of_fd(file.get(), st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            now - st.st_mtime < leftover_age_seconds || lock_file(file.get(), LOCK_EX) != 0)
            continue;
        // Still the file that was looked at, not one renamed in meanwhile.
        struct stat now_there = {};
        if (status_at(listing.fd.get(), name.constData(), now_there, false) != 0 || now_there.st_ino != st.st_ino ||
            now_there.st_dev != st.st_dev)
            continue;
        if (::unlinkat(listing.fd.get(), name.constData(), 0) == 0)
            removed << folder.joined(QFile::decodeName(name)).text();
    }
    return removed;
}

} // namespace launchwright
