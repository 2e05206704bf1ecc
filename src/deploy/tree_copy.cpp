#include "tree_copy.h"

#include "deploy_error.h"
#include "descriptor_copy.h"
#include "file_system.h"
#include "posix.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace launchwright {

namespace {

struct FailedEntry final {
    QString source;
    QString destination;
    QString reason;
};

// What became of one file or link: the errno value of the step that failed,
// or the kind found in place of a regular file (one swapped in since the
// listing), which is refused rather than copied.
struct EntryOutcome final {
    int error = 0;
    bool refused = false;
    unsigned char found_type = DT_UNKNOWN;
};

// A folder to copy from: opened like a source file (without marking it as
// read), its status taken on that descriptor, and its listing read before
// anything is created, so that a folder that cannot be listed is not created.
struct SourceFolder final {
    struct stat status {};
    OpenFolder listing;
};

// 0, or the errno value of the step that failed.
int open_source_folder(int folder, const char *name, int extra_flags, detail::CopyMethods &methods,
                       SourceFolder &opened)
{
    UniqueFd fd = detail::open_source(folder, name, O_DIRECTORY | extra_flags, methods);
    if (!fd.valid())
        return errno;
    if (::fstat(fd.get(), &opened.status) != 0)
        return errno;
    return list_folder(std::move(fd), opened.listing);
}

// Creates a folder to copy into, owner-only while it fills (the source's
// mode comes last), and opens it. mkdir neither follows nor replaces:
// anything in the way, a dangling link included, fails here. 0, or the errno
// value of the step that failed.
int make_destination_folder(int folder, const char *name, UniqueFd &opened)
{
    if (::mkdirat(folder, name, 0700) != 0)
        return errno;
    opened = open_at(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return opened.valid() ? 0 : errno;
}

// Why an entry of this kind is not copied. A device node in particular is
// never read: a terminal or /dev/zero has no end, and reading one "to its end"
// would hang the deployment while it filled the disk.
QString refusal_reason(unsigned char type)
{
    switch (type) {
    case DT_FIFO:
        return QStringLiteral("Is a named pipe: only files, folders and links are copied");
    case DT_SOCK:
        return QStringLiteral("Is a socket: only files, folders and links are copied");
    case DT_CHR:
        return QStringLiteral("Is a character device: only files, folders and links are copied");
    case DT_BLK:
        return QStringLiteral("Is a block device: only files, folders and links are copied");
    default:
        return QStringLiteral("Is of an unknown kind: only files, folders and links are copied");
    }
}

class TreeCopier final {
  public:
    std::vector<FailedEntry> failures;
    detail::CopyMethods methods;

    // Copies the listed entries of one folder, then gives the destination
    // folder its source's times, attributes and mode: last, because every
    // entry created inside it changes its times, and a read-only mode would
    // refuse the entries.
    void copy_folder(const SourceFolder &source, const Path &source_path, int destination, const Path &destination_path)
    {
        const int source_fd = source.listing.fd.get();
        for (const FolderEntry &entry : source.listing.entries)
            copy_entry(source_fd, source_path, entry, destination, destination_path);
        if (const detail::CopyFailure failure = detail::copy_metadata(source_fd, source.status, destination))
            fail(source_path, destination_path, error_description(failure.error));
    }

  private:
    void fail(const Path &source, const Path &destination, const QString &reason)
    {
        failures.push_back(FailedEntry{source.text(), destination.text(), reason});
    }

    void fail_entry(const Path &source_folder, const Path &destination_folder, const FolderEntry &entry,
                    const QString &reason)
    {
        const QString name = QFile::decodeName(entry.name.c_str());
        fail(source_folder.joined(name), destination_folder.joined(name), reason);
    }

    void copy_entry(int source, const Path &source_folder, const FolderEntry &entry, int destination,
                    const Path &destination_folder)
    {
        if (entry.error != 0)
            return fail_entry(source_folder, destination_folder, entry, error_description(entry.error));
        EntryOutcome outcome;
        switch (entry.type) {
        case DT_REG:
            outcome = copy_regular(source, entry.name.c_str(), destination);
            break;
        case DT_LNK:
            outcome = copy_link(source, entry.name.c_str(), destination);
            break;
        case DT_DIR:
            copy_subfolder(source, source_folder, entry, destination, destination_folder);
            return;
        default:
            return fail_entry(source_folder, destination_folder, entry, refusal_reason(entry.type));
        }
        if (outcome.error != 0)
            fail_entry(source_folder, destination_folder, entry, error_description(outcome.error));
        else if (outcome.refused)
            fail_entry(source_folder, destination_folder, entry, refusal_reason(outcome.found_type));
    }

    EntryOutcome copy_regular(int source, const char *name, int destination)
    {
        // O_NOFOLLOW: the listing said regular file; a link that took its
        // place since must not lead the copy elsewhere.
        const UniqueFd in = detail::open_source(source, name, O_NOFOLLOW, methods);
        if (!in.valid())
            return {errno};
        struct stat status {};
        if (::fstat(in.get(), &status) != 0)
            return {errno};
        if (!S_ISREG(status.st_mode))
            return {0, true, type_of_mode(status.st_mode)};
        // The folder was created by this copy, so the name is free: O_EXCL
        // creates without ever opening something that appeared meanwhile.
        const UniqueFd out = open_at(destination, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (!out.valid())
            return {errno};
        return {detail::copy_content_and_metadata(in.get(), status, out.get(), methods).error};
    }

    static EntryOutcome copy_link(int source, const char *name, int destination)
    {
        struct stat status {};
        if (const int error = status_at(source, name, status, false))
            return {error};
        // The link's size is its target's length; some file systems say 0.
        std::string target;
        if (const int error = read_link_at(source, name, target, static_cast<std::size_t>(status.st_size)))
            return {error};
        if (::symlinkat(target.c_str(), destination, name) != 0)
            return {errno};
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        if (::utimensat(destination, name, times, AT_SYMLINK_NOFOLLOW) != 0)
            return {errno};
        return {};
    }

    void copy_subfolder(int source, const Path &source_folder, const FolderEntry &entry, int destination,
                        const Path &destination_folder)
    {
        const char *name = entry.name.c_str();
        SourceFolder opened;
        UniqueFd out;
        int error = open_source_folder(source, name, O_NOFOLLOW, methods, opened);
        if (error == 0)
            error = make_destination_folder(destination, name, out);
        if (error != 0)
            return fail_entry(source_folder, destination_folder, entry, error_description(error));
        const QString text = QFile::decodeName(name);
        copy_folder(opened, source_folder.joined(text), out.get(), destination_folder.joined(text));
    }
};

} // namespace

void copy_tree(const Path &source, const Path &destination)
{
    TreeCopier copier;
    SourceFolder opened;
    if (const int error = open_source_folder(AT_FDCWD, source.native().constData(), 0, copier.methods, opened))
        throw_system_error(error, source.text());

    make_directories(destination.parent());
    UniqueFd out;
    if (const int error = make_destination_folder(AT_FDCWD, destination.native().constData(), out))
        throw_system_error(error, destination.text());

    copier.copy_folder(opened, source, out.get(), destination);
    if (copier.failures.empty())
        return;

    const std::size_t count = copier.failures.size();
    QString message = (count == 1 ? QStringLiteral("Could not copy 1 entry of %1 to %2:")
                                  : QStringLiteral("Could not copy %1 entries of %2 to %3:").arg(count))
                          .arg(source.text(), destination.text());
    for (const FailedEntry &failure : copier.failures)
        message += QStringLiteral("\n%1 -> %2: %3").arg(failure.source, failure.destination, failure.reason);
    throw DeployError(message);
}

namespace {

// Empties the open folder `folder` (whose path is `path`), depth first.
void remove_contents(int folder, const Path &path)
{
    OpenFolder listing;
    UniqueFd reading = duplicate(folder);
    if (!reading.valid())
        throw_system_error(errno, path.text());
    if (const int error = list_folder(std::move(reading), listing))
        throw_system_error(error, path.text());
    for (const FolderEntry &entry : listing.entries) {
        const char *name = entry.name.c_str();
        if (entry.error != 0)
            throw_system_error(entry.error, path.joined(QFile::decodeName(name)).text());
        if (entry.type == DT_DIR) {
            const Path inner = path.joined(QFile::decodeName(name));
            // O_NOFOLLOW: a link is removed as a link, never entered.
            const UniqueFd fd = open_at(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (!fd.valid())
                throw_system_error(errno, inner.text());
            remove_contents(fd.get(), inner);
        }
        if (::unlinkat(folder, name, entry.type == DT_DIR ? AT_REMOVEDIR : 0) != 0)
            throw_system_error(errno, path.joined(QFile::decodeName(name)).text());
    }
}

} // namespace

void remove_tree(const Path &folder)
{
    const QByteArray native = folder.native();
    const UniqueFd fd = open_at(AT_FDCWD, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (!fd.valid())
        throw_system_error(errno, folder.text());
    remove_contents(fd.get(), folder);
    if (::rmdir(native.constData()) != 0)
        throw_system_error(errno, folder.text());
}

} // namespace launchwright
