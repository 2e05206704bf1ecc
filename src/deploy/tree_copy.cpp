#include "tree_copy.h"

#include "deploy_error.h"
#include "descriptor_copy.h"
#include "file_status.h"
#include "unique_fd.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace launchwright {

namespace {

struct Entry final {
    std::string name;
    unsigned char type; // d_type: DT_UNKNOWN when the file system does not say
};

struct FailedEntry final {
    QString source;
    QString destination;
    QString reason;
};

class DirCloser final {
  public:
    explicit DirCloser(DIR *dir) : dir_(dir) {}
    ~DirCloser()
    {
        if (dir_)
            ::closedir(dir_);
    }
    DirCloser(const DirCloser &) = delete;
    DirCloser &operator=(const DirCloser &) = delete;

  private:
    DIR *dir_;
};

// A folder opened and read to its end. The whole listing is taken before
// anything is created, so an unreadable folder leaves nothing behind and the
// destination never shows up in its own source's listing.
struct Listing final {
    UniqueFd fd;
    std::vector<Entry> entries;
};

// Reads every entry of the open folder `fd` (taking it over). Returns the
// errno value of a failure, 0 on success.
int read_listing(UniqueFd fd, Listing &listing)
{
    // fdopendir takes the descriptor; a duplicate stays ours for openat.
    UniqueFd reading(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!reading.valid())
        return errno;
    DIR *dir = ::fdopendir(reading.get());
    if (!dir)
        return errno;
    reading.release();
    const DirCloser closer(dir);
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        listing.entries.push_back(Entry{name, entry->d_type});
    }
    if (errno != 0)
        return errno;
    listing.fd = std::move(fd);
    return 0;
}

unsigned char type_of_mode(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG:
        return DT_REG;
    case S_IFDIR:
        return DT_DIR;
    case S_IFLNK:
        return DT_LNK;
    case S_IFIFO:
        return DT_FIFO;
    case S_IFSOCK:
        return DT_SOCK;
    case S_IFCHR:
        return DT_CHR;
    case S_IFBLK:
        return DT_BLK;
    default:
        return DT_UNKNOWN;
    }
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
    void copy_folder(const Listing &source, const struct stat &status, const Path &source_path, int destination,
                     const Path &destination_path)
    {
        for (const Entry &entry : source.entries)
            copy_entry(source.fd.get(), source_path, entry, destination, destination_path);
        if (const detail::CopyFailure failure = detail::copy_metadata(source.fd.get(), status, destination))
            fail(source_path, destination_path, detail::error_description(failure.error));
    }

  private:
    void fail(const Path &source, const Path &destination, const QString &reason)
    {
        failures.push_back(FailedEntry{source.text(), destination.text(), reason});
    }

    void fail_entry(const Path &source_folder, const Path &destination_folder, const Entry &entry,
                    const QString &reason)
    {
        const QString name = QFile::decodeName(entry.name.c_str());
        fail(source_folder.joined(name), destination_folder.joined(name), reason);
    }

    void copy_entry(int source, const Path &source_folder, const Entry &entry, int destination,
                    const Path &destination_folder)
    {
        unsigned char type = entry.type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(source, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return fail_entry(source_folder, destination_folder, entry, detail::error_description(errno));
            type = type_of_mode(st.st_mode);
        }
        int error = 0;
        switch (type) {
        case DT_REG:
            error = copy_regular(source, entry.name.c_str(), destination);
            break;
        case DT_LNK:
            error = copy_link(source, entry.name.c_str(), destination);
            break;
        case DT_DIR:
            copy_subfolder(source, source_folder, entry, destination, destination_folder);
            return;
        default:
            return fail_entry(source_folder, destination_folder, entry, refusal_reason(type));
        }
        if (error > 0)
            fail_entry(source_folder, destination_folder, entry, detail::error_description(error));
        else if (error < 0)
            fail_entry(source_folder, destination_folder, entry, refusal_reason(static_cast<unsigned char>(-error)));
    }

    // Returns 0, an errno value, or minus the d_type of what was found
    // instead of a regular file (one swapped in since the listing).
    int copy_regular(int source, const char *name, int destination)
    {
        // O_NOFOLLOW: the listing said regular file; a link that took its
        // place since must not lead the copy elsewhere.
        const UniqueFd in(detail::open_source(source, name, O_NOFOLLOW, methods));
        if (!in.valid())
            return errno;
        struct stat status {};
        if (::fstat(in.get(), &status) != 0)
            return errno;
        if (!S_ISREG(status.st_mode))
            return -type_of_mode(status.st_mode);
        // The folder was created by this copy, so the name is free: O_EXCL
        // creates without ever opening something that appeared meanwhile.
        const UniqueFd out(::openat(destination, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
        if (!out.valid())
            return errno;
        detail::CopyFailure failure = detail::copy_content(in.get(), status, out.get(), methods);
        if (!failure)
            failure = detail::copy_metadata(in.get(), status, out.get());
        return failure.error;
    }

    static int copy_link(int source, const char *name, int destination)
    {
        struct stat status {};
        if (::fstatat(source, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        // The link's size is its target's length; some file systems say 0.
        std::string target(status.st_size > 0 ? static_cast<std::size_t>(status.st_size) + 1 : 256, '\0');
        for (;;) {
            const ssize_t length = ::readlinkat(source, name, target.data(), target.size());
            if (length < 0)
                return errno;
            if (static_cast<std::size_t>(length) < target.size()) {
                target.resize(static_cast<std::size_t>(length));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (::symlinkat(target.c_str(), destination, name) != 0)
            return errno;
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        if (::utimensat(destination, name, times, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        return 0;
    }

    void copy_subfolder(int source, const Path &source_folder, const Entry &entry, int destination,
                        const Path &destination_folder)
    {
        const char *name = entry.name.c_str();
        const auto failed = [&](int error) {
            fail_entry(source_folder, destination_folder, entry, detail::error_description(error));
        };
        // A folder that cannot be listed is not created.
        // Opened like a source file, without marking the folder as read.
        UniqueFd opened(detail::open_source(source, name, O_DIRECTORY | O_NOFOLLOW, methods));
        if (!opened.valid())
            return failed(errno);
        struct stat status {};
        if (::fstat(opened.get(), &status) != 0)
            return failed(errno);
        Listing listing;
        if (const int error = read_listing(std::move(opened), listing))
            return failed(error);
        // Owner-only while it fills: the source's mode comes last.
        if (::mkdirat(destination, name, 0700) != 0)
            return failed(errno);
        const UniqueFd out(::openat(destination, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!out.valid())
            return failed(errno);
        const QString text = QFile::decodeName(name);
        copy_folder(listing, status, source_folder.joined(text), out.get(), destination_folder.joined(text));
    }
};

} // namespace

void copy_tree(const Path &source, const Path &destination)
{
    TreeCopier copier;
    UniqueFd opened(detail::open_source(AT_FDCWD, source.native().constData(), O_DIRECTORY, copier.methods));
    if (!opened.valid())
        throw_system_error(errno, source.text());
    struct stat status {};
    if (::fstat(opened.get(), &status) != 0)
        throw_system_error(errno, source.text());
    Listing listing;
    if (const int error = read_listing(std::move(opened), listing))
        throw_system_error(error, source.text());

    make_directories(destination.parent());
    const QByteArray native = destination.native();
    // mkdir neither follows nor replaces: anything in the way, a dangling
    // link included, fails here.
    if (::mkdir(native.constData(), 0700) != 0)
        throw_system_error(errno, destination.text());
    const UniqueFd out(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!out.valid())
        throw_system_error(errno, destination.text());

    copier.copy_folder(listing, status, source, out.get(), destination);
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
    Listing listing;
    UniqueFd reading(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!reading.valid())
        throw_system_error(errno, path.text());
    if (const int error = read_listing(std::move(reading), listing))
        throw_system_error(error, path.text());
    for (const Entry &entry : listing.entries) {
        const char *name = entry.name.c_str();
        unsigned char type = entry.type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                throw_system_error(errno, path.joined(QFile::decodeName(name)).text());
            type = type_of_mode(st.st_mode);
        }
        if (type == DT_DIR) {
            const Path inner = path.joined(QFile::decodeName(name));
            // O_NOFOLLOW: a link is removed as a link, never entered.
            const UniqueFd fd(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!fd.valid())
                throw_system_error(errno, inner.text());
            remove_contents(fd.get(), inner);
        }
        if (::unlinkat(folder, name, type == DT_DIR ? AT_REMOVEDIR : 0) != 0)
            throw_system_error(errno, path.joined(QFile::decodeName(name)).text());
    }
}

} // namespace

void remove_tree(const Path &folder)
{
    const QByteArray native = folder.native();
    const UniqueFd fd(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        throw_system_error(errno, folder.text());
    remove_contents(fd.get(), folder);
    if (::rmdir(native.constData()) != 0)
        throw_system_error(errno, folder.text());
}

} // namespace launchwright
