#include "deploy/archive/archive_unpack.h"

#include "deploy/archive/archive_listing.h"
#include "deploy/archive/byte_path.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/posix.h"

#if LAUNCHWRIGHT_ARCHIVE
#include "deploy/archive/archive_handle.h"
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <climits>
#include <fcntl.h>

namespace launchwright {

namespace {

#if LAUNCHWRIGHT_ARCHIVE

// Whether a link in `folder` to `target` stays inside the unpacked tree,
// judged on the text; the kernel's own check follows once all links exist.
bool stays_inside(const QByteArray &folder, const QByteArray &target)
{
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    qsizetype depth = folder.isEmpty() ? 0 : folder.count('/') + 1;
    for (const QByteArray &part : target.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (--depth < 0)
                return false;
        } else {
            ++depth;
        }
    }
    return true;
}

class Unpacker final {
  public:
    Unpacker(const Path &file, const UnpackOptions &options, int root, std::uint64_t archive_size)
        : file_(file), options_(options), root_(root), archive_size_(archive_size)
    {
        clock_.start();
    }

    void run(ArchiveHandle &archive)
    {
        const QByteArray top = QFile::encodeName(options_.top_folder);
        for (;;) {
            ArchiveHandle::Header header;
            const ArchiveHandle::Next next = archive.next(header);
            if (next == ArchiveHandle::Next::end)
                break;
            if (next == ArchiveHandle::Next::failed)
                damaged(archive);
            stop_point(options_.stop);
            const std::optional<QByteArray> path = clean_entry_path(header.path);
            if (!path)
                refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack",
                                         "The archive %1 holds an entry that leads outside its folder: %2"),
                       header.path);
            if (header.encrypted)
                refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack",
                                         "The archive %1 holds an encrypted entry, which is not unpacked: %2"),
                       *path);
            const QByteArray relative = below_top(*path, top);
            if (relative.isEmpty())
                continue;
            for (const QByteArray &part : relative.split('/')) {
                if (part.size() > NAME_MAX)
                    fail(ENAMETOOLONG, relative);
            }
            switch (header.kind) {
            case ProgramEntry::Kind::folder:
                make_folder(relative, header.mode);
                break;
            case ProgramEntry::Kind::file:
                write_file(archive, relative, header);
                break;
            case ProgramEntry::Kind::link:
                make_link(relative, header.link_target);
                break;
            case ProgramEntry::Kind::hard_link:
                make_hard_link(relative, header.link_target, top);
                break;
            case ProgramEntry::Kind::other:
                log(QCoreApplication::translate("launchwright::ArchiveUnpack",
                                                "Skipped %1: device nodes, pipes and sockets are not unpacked.")
                        .arg(text_of(relative)));
                break;
            }
        }
        check_links();
    }

  private:
    [[noreturn]] void refuse(const char *sentence, const QByteArray &entry) const
    {
        throw DeployError(
            QCoreApplication::translate("launchwright::ArchiveUnpack", sentence).arg(file_.text(), text_of(entry)));
    }

    [[noreturn]] void damaged(const ArchiveHandle &archive) const
    {
        throw DeployError(
            QCoreApplication::translate("launchwright::ArchiveUnpack", "Cannot unpack the archive %1: %2.")
                .arg(file_.text(), archive.error_text()));
    }

    [[noreturn]] void fail(int error, const QByteArray &relative) const
    {
        throw DeployError(
            QCoreApplication::translate("launchwright::ArchiveUnpack", "Cannot unpack %1 from the archive %2: %3.")
                .arg(text_of(relative), file_.text(), error_description(error)));
    }

    void log(const QString &line) const
    {
        if (options_.log)
            options_.log(line);
    }

    QByteArray below_top(const QByteArray &path, const QByteArray &top) const
    {
        if (top.isEmpty())
            return path;
        if (path == top)
            return QByteArray();
        if (!path.startsWith(top + '/'))
            // The listing that the plan was made from had one top folder;
            // an archive changed since then is not unpacked.
            refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack",
                                     "The archive %1 changed while it was read: %2 lies outside its top folder"),
                   path);
        return path.mid(top.size() + 1);
    }

    // The folder `relative` inside the new tree, open; each step opened
    // without following a link, so an entry cannot be written through a link
    // that an earlier entry made. Missing folders are made when `create`.
    // Failures name `entry`, the entry being unpacked.
    int open_folder(const QByteArray &relative, bool create, const QByteArray &entry)
    {
        if (relative.isEmpty())
            return root_;
        if (cached_.valid() && cached_path_ == relative)
            return cached_.get();
        UniqueFd here;
        int at = root_;
        for (const QByteArray &part : relative.split('/')) {
            UniqueFd next;
            int error = open_at(at, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, next);
            if (error == ENOENT && create) {
                error = make_folder_at(at, part.constData(), 0755);
                if (error == 0 || error == EEXIST)
                    error = open_at(at, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, next);
            }
            if (error == ELOOP || error == ENOTDIR)
                refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack",
                                         "The archive %1 holds an entry that lies beyond a link or a file: %2"),
                       entry);
            if (error != 0)
                fail(error, entry);
            here = std::move(next);
            at = here.get();
        }
        cached_ = std::move(here);
        cached_path_ = relative;
        return cached_.get();
    }

    void make_folder(const QByteArray &relative, mode_t mode)
    {
        const int parent = open_folder(folder_part(relative), true, relative);
        const QByteArray name = final_part(relative);
        // Always writable and searchable for the owner, or the entries
        // inside could not be made; never set-id or sticky.
        int error = make_folder_at(parent, name.constData(), (mode & 0777) | 0700);
        if (error == EEXIST) {
            struct stat status = {};
            error = status_at(parent, name.constData(), status, false);
            if (error == 0 && !S_ISDIR(status.st_mode))
                error = EEXIST;
        }
        if (error != 0)
            fail(error, relative);
    }

    void count(std::uint64_t bytes)
    {
        written_ += bytes;
        if (written_ > options_.size_limit)
            throw DeployError(QCoreApplication::translate("launchwright::ArchiveUnpack",
                                                          "The archive %1 unpacks to more than %2 GiB; it was not "
                                                          "unpacked.")
                                  .arg(file_.text())
                                  .arg(options_.size_limit >> 30));
        if (written_ > options_.ratio_floor && written_ / options_.ratio_limit > archive_size_)
            throw DeployError(QCoreApplication::translate("launchwright::ArchiveUnpack",
                                                          "The archive %1 unpacks to more than %2 times its own size, "
                                                          "as an archive bomb does; it was not unpacked.")
                                  .arg(file_.text())
                                  .arg(options_.ratio_limit));
        if (options_.progress && clock_.elapsed() >= shown_at_ + 100) {
            shown_at_ = clock_.elapsed();
            options_.progress(written_);
        }
    }

    void write_file(ArchiveHandle &archive, const QByteArray &relative, const ArchiveHandle::Header &header)
    {
        if (header.size > options_.size_limit)
            count(header.size);
        const int parent = open_folder(folder_part(relative), true, relative);
        const QByteArray name = final_part(relative);
        UniqueFd out;
        // O_EXCL: a name given twice, or one an earlier entry made a link,
        // is never written through.
        if (const int error = open_at(parent, name.constData(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, out, 0600))
            fail(error, relative);
        std::int64_t end = 0;
        for (;;) {
            stop_point(options_.stop);
            const void *data = nullptr;
            std::size_t size = 0;
            std::int64_t offset = 0;
            const int got = archive.read_block(data, size, offset);
            if (got < 0)
                damaged(archive);
            if (got == 0)
                break;
            count(size);
            if (const int error = write_all_at(out.get(), static_cast<const char *>(data), size, offset))
                fail(error, relative);
            end = std::max<std::int64_t>(end, offset + std::int64_t(size));
        }
        // A sparse file ends in a hole that no block wrote.
        if (header.size > std::uint64_t(end)) {
            if (const int error = truncate_fd(out.get(), off_t(header.size)))
                fail(error, relative);
        }
        // Only the permission bits: a set-id bit from a download is dropped.
        if (const int error = change_mode(out.get(), header.mode & 0777))
            fail(error, relative);
        if (header.has_mtime) {
            const struct timespec times[2] = {header.mtime, header.mtime};
            if (const int error = set_times(out.get(), times))
                fail(error, relative);
        }
        if (const int error = out.close())
            fail(error, relative);
    }

    void make_link(const QByteArray &relative, const QByteArray &target)
    {
        if (!stays_inside(folder_part(relative), target)) {
            log(QCoreApplication::translate("launchwright::ArchiveUnpack",
                                            "Skipped the link %1: it points to %2, outside the program's folder.")
                    .arg(text_of(relative), text_of(target)));
            return;
        }
        const int parent = open_folder(folder_part(relative), true, relative);
        if (const int error = make_link_at(target.constData(), parent, final_part(relative).constData()))
            fail(error, relative);
        links_.append(relative);
    }

    void make_hard_link(const QByteArray &relative, const QByteArray &target, const QByteArray &top)
    {
        const std::optional<QByteArray> clean = clean_entry_path(target);
        if (!clean || clean->isEmpty())
            refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack",
                                     "The archive %1 holds a hard link that leads outside its folder: %2"),
                   relative);
        const QByteArray source = below_top(*clean, top);
        // Only a file this run unpacked is linked to: the source's folders
        // are opened without following links, and the entry must be a
        // regular file.
        UniqueFd source_folder;
        const int from = open_folder(folder_part(source), false, relative);
        if (const int error = duplicate(from, source_folder))
            fail(error, relative);
        struct stat status = {};
        if (source.isEmpty() || status_at(source_folder.get(), final_part(source).constData(), status, false) != 0 ||
            !S_ISREG(status.st_mode))
            refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack",
                                     "The archive %1 holds a hard link to a file it did not unpack before: %2"),
                   relative);
        const int parent = open_folder(folder_part(relative), true, relative);
        if (const int error = make_hard_link_at(source_folder.get(), final_part(source).constData(), parent,
                                                final_part(relative).constData()))
            fail(error, relative);
    }

    // A link that looks inside on its own can still lead out through another
    // ("a" -> "b/..", where "b" is a link to ".."). Once all exist, the
    // kernel resolves each one below the new folder, and one that gets out
    // is removed.
    void check_links()
    {
        for (const QByteArray &link : links_) {
            UniqueFd fd;
            const int error = open_beneath(root_, link.constData(), O_PATH, fd);
            if (error != EXDEV && error != ELOOP)
                continue;
            const int parent = open_folder(folder_part(link), false, link);
            if (const int removed = remove_at(parent, final_part(link).constData(), 0))
                fail(removed, link);
            log(QCoreApplication::translate("launchwright::ArchiveUnpack",
                                            "Skipped the link %1: it leads outside the program's folder.")
                    .arg(text_of(link)));
        }
    }

    const Path &file_;
    const UnpackOptions &options_;
    int root_;
    std::uint64_t archive_size_;
    std::uint64_t written_ = 0;
    QElapsedTimer clock_;
    // The first block is reported at once.
    qint64 shown_at_ = -100;
    UniqueFd cached_;
    QByteArray cached_path_;
    QList<QByteArray> links_;
};

#endif

} // namespace

int remove_own_tree(int parent, const QByteArray &name)
{
    UniqueFd fd;
    if (const int error = open_at(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, fd))
        return error == ENOTDIR || error == ELOOP ? remove_at(parent, name.constData(), 0) : error;
    OpenFolder listing;
    if (const int error = list_folder(std::move(fd), listing))
        return error;
    int first = 0;
    for (const FolderEntry &entry : listing.entries) {
        const QByteArray child = QByteArray::fromStdString(entry.name);
        const int error = entry.type == DT_DIR ? remove_own_tree(listing.fd.get(), child)
                                               : remove_at(listing.fd.get(), child.constData(), 0);
        if (first == 0)
            first = error;
    }
    const int error = remove_at(parent, name.constData(), AT_REMOVEDIR);
    return first != 0 ? first : error;
}

void unpack_archive(const Path &file, const Path &destination, const UnpackOptions &options)
{
#if LAUNCHWRIGHT_ARCHIVE
    UniqueFd archive_fd;
    if (const int error =
            open_at(AT_FDCWD, file.native().constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, archive_fd))
        throw_system_error(error, file.text());
    struct stat status = {};
    if (const int error = status_of_fd(archive_fd.get(), status))
        throw_system_error(error, file.text());
    if (!S_ISREG(status.st_mode))
        throw DeployError(QCoreApplication::translate("launchwright::ArchiveUnpack",
                                                      "Cannot unpack the archive %1: it is not a regular file.")
                              .arg(file.text()));

    const Path parent_path = destination.parent();
    UniqueFd parent;
    if (const int error =
            open_at(AT_FDCWD, parent_path.native().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, parent))
        throw_system_error(error, parent_path.text());
    const QByteArray hidden =
        QFile::encodeName(QStringLiteral(".%1.unpacking-%2").arg(destination.final_name()).arg(::getpid()));
    // One left by a run that was killed is this program's own.
    if (const int error = remove_own_tree(parent.get(), hidden); error != 0 && error != ENOENT)
        throw_system_error(error, parent_path.joined(QFile::decodeName(hidden)).text());
    if (const int error = make_folder_at(parent.get(), hidden.constData(), 0700))
        throw_system_error(error, parent_path.joined(QFile::decodeName(hidden)).text());
    try {
        UniqueFd root;
        if (const int error =
                open_at(parent.get(), hidden.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, root))
            throw_system_error(error, parent_path.joined(QFile::decodeName(hidden)).text());
        // The stop reaches into libarchive's reading, block by block.
        ArchiveHandle archive(ArchiveHandle::Bounds{.stop = options.stop});
        if (!archive.open_fd(archive_fd.get()))
            throw DeployError(
                QCoreApplication::translate("launchwright::ArchiveUnpack", "Cannot unpack the archive %1: %2.")
                    .arg(file.text(), archive.error_text()));
        Unpacker(file, options, root.get(), std::uint64_t(status.st_size)).run(archive);
        if (const int error = change_mode(root.get(), 0755))
            throw_system_error(error, destination.text());
        stop_point(options.stop);
        if (options.make_room)
            options.make_room();
        const QByteArray hidden_path = parent_path.joined(QFile::decodeName(hidden)).native();
        if (const int error = rename_no_replace(hidden_path.constData(), destination.native().constData()))
            throw_system_error(error, destination.text());
    } catch (...) {
        remove_own_tree(parent.get(), hidden);
        throw;
    }
#else
    Q_UNUSED(destination);
    Q_UNUSED(options);
    throw DeployError(
        QCoreApplication::translate("launchwright::ArchiveListing", "Cannot read the archive %1: %2.")
            .arg(file.text(), QCoreApplication::translate("launchwright::ArchiveListing",
                                                          "this build of Launchwright does not read archives")));
#endif
}

} // namespace launchwright
