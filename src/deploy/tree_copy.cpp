#include "tree_copy.h"

#include "copy_primitives.h"
#include "deploy_error.h"
#include "unique_fd.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace launchwright {

namespace {

struct Entry {
    std::string name;
    unsigned char type;
};

class DirHandle final {
public:
    explicit DirHandle(DIR *dir) : dir_(dir) {}
    DirHandle(const DirHandle &) = delete;
    DirHandle &operator=(const DirHandle &) = delete;
    ~DirHandle()
    {
        if (dir_ != nullptr)
            ::closedir(dir_);
    }
    DIR *get() const noexcept { return dir_; }
    int fd() const noexcept { return ::dirfd(dir_); }

private:
    DIR *dir_;
};

// Opens the folder named by `name` relative to `parent` and lists it. Returns
// 0 or an errno value; `dir` owns the descriptor afterwards.
int open_and_list(int parent, const char *name, int flags, std::unique_ptr<DirHandle> &dir, std::vector<Entry> &entries)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (fd < 0)
        return errno;
    DIR *stream = ::fdopendir(fd);
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    dir = std::make_unique<DirHandle>(stream);
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(stream);
        if (entry == nullptr)
            return errno;
        const char *n = entry->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        entries.push_back(Entry{n, entry->d_type});
    }
}

unsigned char type_of_mode(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG: return DT_REG;
    case S_IFDIR: return DT_DIR;
    case S_IFLNK: return DT_LNK;
    case S_IFIFO: return DT_FIFO;
    case S_IFSOCK: return DT_SOCK;
    case S_IFCHR: return DT_CHR;
    case S_IFBLK: return DT_BLK;
    default: return DT_UNKNOWN;
    }
}

QString text_of(const std::string &bytes)
{
    return QFile::decodeName(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString reason_of(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class TreeCopier final {
public:
    struct Failure {
        std::string source;
        std::string destination;
        QString reason;
    };

    std::vector<Failure> failures;

    // Copies the listed entries of the source folder `source_fd` into the new
    // folder `destination_fd`, then gives that folder the source's metadata.
    void copy_folder(int source_fd, const std::vector<Entry> &entries, int destination_fd, const std::string &source_path,
                     const std::string &destination_path)
    {
        for (const Entry &entry : entries)
            copy_entry(source_fd, entry, destination_fd, source_path, destination_path);
        finish_folder(source_fd, destination_fd, source_path, destination_path);
    }

private:
    void fail(const std::string &source_path, const std::string &destination_path, const std::string &name,
              QString reason)
    {
        failures.push_back({source_path + '/' + name, destination_path + '/' + name, std::move(reason)});
    }

    void copy_entry(int source_fd, const Entry &entry, int destination_fd, const std::string &source_path,
                    const std::string &destination_path)
    {
        const char *name = entry.name.c_str();
        unsigned char type = entry.type;
        if (type == DT_UNKNOWN) {
            // Some file systems do not fill in the type while listing.
            struct stat st {};
            if (::fstatat(source_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return fail(source_path, destination_path, entry.name, reason_of(errno));
            type = type_of_mode(st.st_mode);
        }
        switch (type) {
        case DT_REG:
            return copy_regular(source_fd, name, destination_fd, source_path, destination_path);
        case DT_LNK:
            return copy_link(source_fd, name, destination_fd, source_path, destination_path);
        case DT_DIR:
            return copy_subfolder(source_fd, name, destination_fd, source_path, destination_path);
        case DT_FIFO:
            return fail(source_path, destination_path, entry.name,
                        QStringLiteral("is a named pipe; only files, folders and links are copied"));
        case DT_SOCK:
            return fail(source_path, destination_path, entry.name,
                        QStringLiteral("is a socket; only files, folders and links are copied"));
        case DT_CHR:
        case DT_BLK:
            // A device's content may never end (a terminal, /dev/zero): reading
            // it "to its end" would hang the run and fill the disk.
            return fail(source_path, destination_path, entry.name,
                        QStringLiteral("is a device node; only files, folders and links are copied"));
        default:
            return fail(source_path, destination_path, entry.name, QStringLiteral("is of an unknown kind"));
        }
    }

    void copy_regular(int source_fd, const char *name, int destination_fd, const std::string &source_path,
                      const std::string &destination_path)
    {
        UniqueFd in(::openat(source_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (!in.valid())
            return fail(source_path, destination_path, name, reason_of(errno));
        struct stat st {};
        if (::fstat(in.get(), &st) != 0)
            return fail(source_path, destination_path, name, reason_of(errno));
        if (!S_ISREG(st.st_mode))
            return fail(source_path, destination_path, name, QStringLiteral("changed into something other than a file"));
        const mode_t created = st.st_mode & 0777;
        UniqueFd out(::openat(destination_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, created));
        if (!out.valid())
            return fail(source_path, destination_path, name, reason_of(errno));
        // The creation mode already holds the right bits unless the umask took
        // some away or special bits are wanted: only then is fchmod needed.
        const bool set_mode = (created & ~context_.umask_bits()) != (st.st_mode & 07777);
        bool at_source = false;
        if (const int error = copy_open_file(context_, in.get(), st, out.get(), set_mode, at_source))
            return fail(source_path, destination_path, name, reason_of(error));
        if (::close(out.release()) != 0)
            return fail(source_path, destination_path, name, reason_of(errno));
    }

    void copy_link(int source_fd, const char *name, int destination_fd, const std::string &source_path,
                   const std::string &destination_path)
    {
        std::vector<char> target(4096);
        for (;;) {
            const ssize_t n = ::readlinkat(source_fd, name, target.data(), target.size());
            if (n < 0)
                return fail(source_path, destination_path, name, reason_of(errno));
            if (static_cast<std::size_t>(n) < target.size()) {
                target[static_cast<std::size_t>(n)] = '\0';
                break;
            }
            target.resize(target.size() * 2);
        }
        if (::symlinkat(target.data(), destination_fd, name) != 0)
            return fail(source_path, destination_path, name, reason_of(errno));
        struct stat st {};
        if (::fstatat(source_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(source_path, destination_path, name, reason_of(errno));
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (::utimensat(destination_fd, name, times, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(source_path, destination_path, name, reason_of(errno));
    }

    void copy_subfolder(int source_fd, const char *name, int destination_fd, const std::string &source_path,
                        const std::string &destination_path)
    {
        std::unique_ptr<DirHandle> dir;
        std::vector<Entry> entries;
        // A sub-folder that cannot be listed is not created at all.
        if (const int error = open_and_list(source_fd, name, O_NOFOLLOW, dir, entries))
            return fail(source_path, destination_path, name, reason_of(error));
        // Owner-only while it fills; its own mode comes last.
        if (::mkdirat(destination_fd, name, 0700) != 0)
            return fail(source_path, destination_path, name, reason_of(errno));
        UniqueFd created(::openat(destination_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!created.valid())
            return fail(source_path, destination_path, name, reason_of(errno));
        copy_folder(dir->fd(), entries, created.get(), source_path + '/' + name, destination_path + '/' + name);
    }

    void finish_folder(int source_fd, int destination_fd, const std::string &source_path,
                       const std::string &destination_path)
    {
        struct stat st {};
        int error = ::fstat(source_fd, &st) == 0 ? 0 : errno;
        if (error == 0)
            error = copy_xattrs(source_fd, destination_fd);
        if (error == 0 && ::fchmod(destination_fd, st.st_mode & 07777) != 0)
            error = errno;
        // Times last: every entry created inside changed them.
        if (error == 0)
            error = copy_times(destination_fd, st);
        if (error != 0)
            failures.push_back({source_path, destination_path, reason_of(error)});
    }

    CopyContext context_;
};

// mkdir -p for the folders above a new tree.
void make_parents(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return;
    const std::string parent = path.substr(0, slash);
    if (::mkdir(parent.c_str(), 0777) == 0)
        return;
    if (errno == ENOENT) {
        make_parents(parent);
        ::mkdir(parent.c_str(), 0777);
    }
}

void remove_entries(int folder_fd, const std::string &path)
{
    std::unique_ptr<DirHandle> dir;
    std::vector<Entry> entries;
    if (const int error = open_and_list(folder_fd, ".", 0, dir, entries))
        throw_system_error(error, text_of(path));
    for (const Entry &entry : entries) {
        const std::string entry_path = path + '/' + entry.name;
        unsigned char type = entry.type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dir->fd(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                throw_system_error(errno, text_of(entry_path));
            type = type_of_mode(st.st_mode);
        }
        if (type == DT_DIR) {
            // O_NOFOLLOW: what is a folder now must not turn into a link to
            // somewhere else between the listing and the removal.
            UniqueFd sub(::openat(dir->fd(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub.valid())
                throw_system_error(errno, text_of(entry_path));
            remove_entries(sub.get(), entry_path);
            if (::unlinkat(dir->fd(), entry.name.c_str(), AT_REMOVEDIR) != 0)
                throw_system_error(errno, text_of(entry_path));
        } else if (::unlinkat(dir->fd(), entry.name.c_str(), 0) != 0) {
            throw_system_error(errno, text_of(entry_path));
        }
    }
}

} // namespace

void copy_tree(const Path &source, const Path &destination)
{
    const std::string source_path = source.native().toStdString();
    const std::string destination_path = destination.native().toStdString();

    std::unique_ptr<DirHandle> dir;
    std::vector<Entry> entries;
    if (const int error = open_and_list(AT_FDCWD, source_path.c_str(), 0, dir, entries))
        throw_system_error(error, source.text());

    if (::mkdir(destination_path.c_str(), 0700) != 0) {
        if (errno != ENOENT)
            throw_system_error(errno, destination.text());
        make_parents(destination_path);
        if (::mkdir(destination_path.c_str(), 0700) != 0)
            throw_system_error(errno, destination.text());
    }
    UniqueFd created(::open(destination_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!created.valid())
        throw_system_error(errno, destination.text());

    TreeCopier copier;
    copier.copy_folder(dir->fd(), entries, created.get(), source_path, destination_path);
    if (copier.failures.empty())
        return;

    QString message = QStringLiteral("%1 of %2 could not be copied to %3:")
                          .arg(copier.failures.size() == 1 ? QStringLiteral("1 entry")
                                                            : QStringLiteral("%1 entries").arg(copier.failures.size()),
                               source.text(), destination.text());
    for (const auto &failure : copier.failures)
        message += QStringLiteral("\n%1 -> %2: %3").arg(text_of(failure.source), text_of(failure.destination), failure.reason);
    throw DeployError(message);
}

void remove_tree(const Path &folder)
{
    UniqueFd fd(::open(folder.native().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        throw_system_error(errno, folder.text());
    remove_entries(fd.get(), folder.native().toStdString());
    fd.reset();
    if (::rmdir(folder.native().constData()) != 0)
        throw_system_error(errno, folder.text());
}

} // namespace launchwright
