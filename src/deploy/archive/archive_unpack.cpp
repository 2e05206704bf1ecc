#include "deploy/archive/archive_unpack.h"

#include "deploy/archive/byte_path.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/trash.h"

#if LAUNCHWRIGHT_ARCHIVE
#include "deploy/archive/archive_handle.h"
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <vector>

namespace launchwright {

namespace {

// How many steps following links may take in one archive: far more than any
// real program's links need, and a second or two of work.
constexpr std::uint64_t LINK_STEP_LIMIT = std::uint64_t(1) << 24;

// The kernel follows at most this many links in one path.
constexpr int LINK_FOLLOW_LIMIT = 40;

const QByteArray unpacking_marker = QByteArrayLiteral(".unpacking-");

QByteArray hidden_name(const Path &destination, pid_t pid)
{
    return QFile::encodeName(QStringLiteral(".%1").arg(destination.final_name())) + unpacking_marker +
           QByteArray::number(pid);
}

// Whether a link in `folder` to `target` stays inside the unpacked tree,
// judged on the text; UnpackRules::resolve follows once all links exist.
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

// Removes everything inside the folder open as `fd`, which stays; for a
// folder this program made itself. 0 or the first errno value.
int empty_own_folder(int fd)
{
    // A new open of the folder: the listing's position is not the one `fd`
    // shares with its duplicates.
    UniqueFd again;
    if (const int error = open_at(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, again))
        return error;
    OpenFolder listing;
    if (const int error = list_folder(std::move(again), listing))
        return error;
    int first = 0;
    for (const FolderEntry &entry : listing.entries) {
        const QByteArray child = QByteArray::fromStdString(entry.name);
        const int error = entry.type == DT_DIR ? remove_own_tree(listing.fd.get(), child)
                                               : remove_at(listing.fd.get(), child.constData(), 0);
        if (first == 0)
            first = error;
    }
    return first;
}

// Opens `name` below `folder` without following any link on the way, and
// refusing "..": where openat2 is missing (a kernel before 5.6), a link
// that would stay inside is not followed either.
int open_without_links(int folder, const QByteArray &name, int flags, UniqueFd &fd)
{
    const QList<QByteArray> parts = name.split('/');
    UniqueFd at;
    int here = folder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray &part = parts.at(i);
        const bool last = i == parts.size() - 1;
        if (part == "..")
            return EXDEV;
        if ((part.isEmpty() || part == ".") && !last)
            continue;
        UniqueFd next;
        const int step_flags = last ? flags | O_NOFOLLOW | O_CLOEXEC : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        if (const int error = open_at(here, part.isEmpty() ? "." : part.constData(), step_flags, next))
            return error;
        at = std::move(next);
        here = at.get();
    }
    fd = std::move(at);
    return fd.valid() ? 0 : ENOENT;
}

// What stands at `name` in `parent` is the file open as `fd`.
bool holds(int parent, const QByteArray &name, int fd)
{
    struct stat mine = {};
    struct stat there = {};
    return status_of_fd(fd, mine) == 0 && status_at(parent, name.constData(), there, false) == 0 &&
           same_file(mine, there);
}

#if LAUNCHWRIGHT_ARCHIVE

class Unpacker final {
  public:
    Unpacker(const Path &file, const UnpackOptions &options, int root, std::uint64_t archive_size, mode_t umask,
             std::function<void()> check_place, std::function<void()> first_made)
        : file_(file), options_(options), root_(root), archive_size_(archive_size), umask_(umask),
          check_place_(std::move(check_place)), first_made_(std::move(first_made)),
          rules_(file.text(), QFile::encodeName(options.top_folder), options.log)
    {
        clock_.start();
    }

    void run(ArchiveHandle &archive)
    {
        for (;;) {
            ArchiveHandle::Header header;
            const ArchiveHandle::Next next = archive.next(header);
            if (next == ArchiveHandle::Next::end)
                break;
            if (next == ArchiveHandle::Next::failed)
                damaged(archive);
            stop_point(options_.stop);
            // Nothing more goes into a folder that no longer stands at its
            // name.
            check_place_();
            const std::optional<QByteArray> path = clean_entry_path(header.path);
            if (!path)
                refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack",
                                         "The archive %1 holds an entry that leads outside its folder: %2"),
                       header.path);
            if (header.encrypted)
                refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack",
                                         "The archive %1 holds an encrypted entry, which is not unpacked: %2"),
                       *path);
            const UnpackRules::Step step = rules_.take(*path, header.kind, header.link_target, header.mode);
            if (!step.make)
                continue;
            switch (header.kind) {
            case ProgramEntry::Kind::folder:
                make_folder(step.relative, header.mode);
                break;
            case ProgramEntry::Kind::file:
                write_file(archive, step.relative, header);
                break;
            case ProgramEntry::Kind::link:
                make_link(step.relative, header.link_target);
                break;
            case ProgramEntry::Kind::hard_link:
                make_hard_link(step.relative, step.source);
                break;
            case ProgramEntry::Kind::other:
                break;
            }
            if (!made_any_) {
                made_any_ = true;
                if (first_made_)
                    first_made_();
            }
        }
        check_links();
    }

    // The mode of the new folder itself: as the archive gives it, less the
    // umask; always the owner's to change, as every folder inside.
    mode_t folder_mode() const { return ((rules_.top_mode().value_or(0755) & 0777) | 0700) & ~umask_; }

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
                // As tar makes a folder on the way: open to all, less the
                // umask.
                error = make_folder_at(at, part.constData(), 0777);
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
        // inside could not be made; never set-id or sticky; less the umask
        // (which mkdir takes off by itself).
        const mode_t wanted = ((mode & 0777) | 0700) & ~umask_;
        int error = make_folder_at(parent, name.constData(), wanted);
        if (error == EEXIST) {
            // Made on the way to an earlier entry: it takes its own mode now.
            UniqueFd folder;
            error = open_at(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, folder);
            if (error == ENOTDIR || error == ELOOP)
                error = EEXIST;
            if (error == 0)
                error = change_mode(folder.get(), wanted);
        }
        if (error != 0)
            fail(error, relative);
    }

    void count(std::uint64_t bytes)
    {
        written_ += bytes;
        check_unpacked_size(file_.text(), written_, archive_size_, options_);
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
        // A sparse file ends in a hole that no block wrote. Its length counts
        // as the listing counts it, so the plan's size check and this one
        // agree.
        if (header.size > std::uint64_t(end)) {
            count(header.size - std::uint64_t(end));
            if (const int error = truncate_fd(out.get(), off_t(header.size)))
                fail(error, relative);
        }
        // Only the permission bits, less the umask, as tar gives a user: a
        // set-id bit from a download is dropped, and a file the archive
        // makes writable for everyone is not.
        if (const int error = change_mode(out.get(), header.mode & 0777 & ~umask_))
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
        const int parent = open_folder(folder_part(relative), true, relative);
        if (const int error = make_link_at(target.constData(), parent, final_part(relative).constData()))
            fail(error, relative);
    }

    void make_hard_link(const QByteArray &relative, const QByteArray &source)
    {
        // Only a file this run unpacked is linked to: the source's folders
        // are opened without following links, and the entry must be a
        // regular file.
        UniqueFd source_folder;
        const int from = open_folder(folder_part(source), false, relative);
        if (const int error = duplicate(from, source_folder))
            fail(error, relative);
        struct stat status = {};
        if (status_at(source_folder.get(), final_part(source).constData(), status, false) != 0 ||
            !S_ISREG(status.st_mode))
            refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack",
                                     "The archive %1 holds a hard link to a file it did not unpack before: %2"),
                   relative);
        const int parent = open_folder(folder_part(relative), true, relative);
        if (const int error = make_hard_link_at(source_folder.get(), final_part(source).constData(), parent,
                                                final_part(relative).constData()))
            fail(error, relative);
    }

    void remove_link(const QByteArray &link)
    {
        const int parent = open_folder(folder_part(link), false, link);
        if (const int removed = remove_at(parent, final_part(link).constData(), 0))
            fail(removed, link);
    }

    // A link that looks inside on its own can still lead out through another
    // ("a" -> "b/..", where "b" is a link to ".."), or point at nothing yet
    // and out once a folder is made ("missing/../.."). Once all exist, the
    // rules follow each one below the new folder, and one that leads out or
    // to nothing is removed; then the kernel, resolving beneath the folder,
    // has the last word on those kept.
    void check_links()
    {
        for (const QByteArray &link : rules_.take_out_failing_links())
            remove_link(link);
        for (const QByteArray &link : rules_.links()) {
            UniqueFd fd;
            const int error = open_beneath(root_, link.constData(), O_PATH, fd);
            if (error == 0 || error == ENOSYS)
                continue;
            remove_link(link);
            if (options_.log)
                options_.log(UnpackRules::skipped_link_line(link, error == EXDEV ? UnpackRules::Resolved::outside
                                                                                 : UnpackRules::Resolved::missing));
        }
    }

    const Path &file_;
    const UnpackOptions &options_;
    int root_;
    std::uint64_t archive_size_;
    mode_t umask_;
    std::function<void()> check_place_;
    std::function<void()> first_made_;
    UnpackRules rules_;
    std::uint64_t written_ = 0;
    QElapsedTimer clock_;
    // The first block is reported at once.
    qint64 shown_at_ = -100;
    UniqueFd cached_;
    QByteArray cached_path_;
    bool made_any_ = false;
};

#endif

} // namespace

UnpackRules::UnpackRules(QString archive, QByteArray top, Log log)
    : archive_(std::move(archive)), top_(std::move(top)), log_(std::move(log))
{
}

void UnpackRules::refuse(const char *sentence, const QByteArray &entry) const
{
    throw DeployError(
        QCoreApplication::translate("launchwright::ArchiveUnpack", sentence).arg(archive_, text_of(entry)));
}

void UnpackRules::fail(int error, const QByteArray &entry) const
{
    throw DeployError(
        QCoreApplication::translate("launchwright::ArchiveUnpack", "Cannot unpack %1 from the archive %2: %3.")
            .arg(text_of(entry), archive_, error_description(error)));
}

void UnpackRules::refuse_listing(const QString &reason) const
{
    throw DeployError(QCoreApplication::translate("launchwright::ArchiveListing", "Cannot read the archive %1: %2.")
                          .arg(archive_, reason));
}

QByteArray UnpackRules::below_top(const QByteArray &path) const
{
    if (top_.isEmpty())
        return path;
    // "./" and the top folder's own entry are the new folder itself.
    if (path.isEmpty() || path == top_)
        return QByteArray();
    if (!path.startsWith(top_ + '/'))
        // The listing that the plan was made from had one top folder; an
        // archive changed since then is not unpacked.
        refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack",
                                 "The archive %1 changed while it was read: %2 lies outside its top folder"),
               path);
    return path.mid(top_.size() + 1);
}

void UnpackRules::make_way(const QByteArray &relative)
{
    const QByteArray folder = folder_part(relative);
    if (folder.isEmpty())
        return;
    // A folder in the tree has only folders above it.
    if (const auto known = tree_.constFind(folder); known != tree_.cend() && known->kind == Kind::folder)
        return;
    qsizetype from = 0;
    for (;;) {
        const qsizetype slash = folder.indexOf('/', from);
        const QByteArray prefix = slash < 0 ? folder : folder.left(slash);
        const auto found = tree_.constFind(prefix);
        if (found == tree_.cend())
            tree_.insert(prefix, Node{});
        else if (found->kind != Kind::folder)
            refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack",
                                     "The archive %1 holds an entry that lies beyond a link or a file: %2"),
                   relative);
        if (slash < 0)
            break;
        from = slash + 1;
    }
}

void UnpackRules::claim(const QByteArray &relative) const
{
    // Also two names that differ only in their Unicode form (NFC and NFD):
    // the library gives both in the same form.
    if (tree_.contains(relative))
        refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack", "The archive %1 holds two entries named %2"), relative);
}

UnpackRules::Step UnpackRules::take(const QByteArray &path, ProgramEntry::Kind kind, const QByteArray &link_target,
                                    mode_t mode)
{
    // The listing's own bounds, for an unpacking that reads an archive
    // changed since it was listed.
    if (++entries_ > LISTING_ENTRY_LIMIT)
        refuse_listing(QCoreApplication::translate("launchwright::ArchiveListing", "it lists more than %n entries",
                                                   nullptr, int(LISTING_ENTRY_LIMIT)));
    if (path.size() > LISTING_NAME_LIMIT)
        refuse_listing(QCoreApplication::translate("launchwright::ArchiveListing",
                                                   "an entry's name is longer than %n bytes", nullptr,
                                                   int(LISTING_NAME_LIMIT)));
    name_bytes_ += path.size() + link_target.size();
    if (name_bytes_ > qsizetype(64) << 20)
        refuse_listing(
            QCoreApplication::translate("launchwright::ArchiveListing", "its entries' names take more than 64 MiB"));

    Step step;
    step.relative = below_top(path);
    if (step.relative.isEmpty()) {
        if (kind == ProgramEntry::Kind::folder && (top_.isEmpty() ? path.isEmpty() : path == top_))
            top_mode_ = mode;
        return step;
    }
    const QByteArray &relative = step.relative;
    for (const QByteArray &part : relative.split('/')) {
        if (part.size() > NAME_MAX)
            fail(ENAMETOOLONG, relative);
    }
    switch (kind) {
    case ProgramEntry::Kind::folder:
        make_way(relative);
        if (const auto found = tree_.constFind(relative); found != tree_.cend()) {
            if (found->kind != Kind::folder)
                claim(relative);
        } else {
            tree_.insert(relative, Node{});
        }
        break;
    case ProgramEntry::Kind::file:
        make_way(relative);
        claim(relative);
        tree_.insert(relative, Node{Kind::file, {}});
        break;
    case ProgramEntry::Kind::link:
        if (!stays_inside(folder_part(relative), link_target)) {
            if (log_)
                log_(QCoreApplication::translate("launchwright::ArchiveUnpack",
                                                 "Skipped the link %1: it points to %2, outside the program's folder.")
                         .arg(text_of(relative), text_of(link_target)));
            return step;
        }
        // The system keeps no longer link.
        if (link_target.size() >= PATH_MAX)
            fail(ENAMETOOLONG, relative);
        make_way(relative);
        claim(relative);
        tree_.insert(relative, Node{Kind::link, link_target});
        links_.append(relative);
        break;
    case ProgramEntry::Kind::hard_link: {
        const std::optional<QByteArray> clean = clean_entry_path(link_target);
        if (!clean || clean->isEmpty())
            refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack",
                                     "The archive %1 holds a hard link that leads outside its folder: %2"),
                   relative);
        QByteArray source;
        if (top_.isEmpty())
            source = *clean;
        else if (clean->startsWith(top_ + '/'))
            source = clean->mid(top_.size() + 1);
        // A file unpacked before, reached through folders only: a folder in
        // the tree has only folders above it.
        const auto found = source.isEmpty() ? tree_.cend() : tree_.constFind(source);
        const QByteArray source_folder = folder_part(source);
        const auto above = source_folder.isEmpty() ? tree_.cend() : tree_.constFind(source_folder);
        if (found == tree_.cend() || found->kind != Kind::file ||
            (!source_folder.isEmpty() && (above == tree_.cend() || above->kind != Kind::folder)))
            refuse(QT_TRANSLATE_NOOP("launchwright::ArchiveUnpack",
                                     "The archive %1 holds a hard link to a file it did not unpack before: %2"),
                   relative);
        make_way(relative);
        claim(relative);
        tree_.insert(relative, Node{Kind::file, {}});
        step.source = source;
        break;
    }
    case ProgramEntry::Kind::other:
        if (log_)
            log_(QCoreApplication::translate("launchwright::ArchiveUnpack",
                                             "Skipped %1: device nodes, pipes and sockets are not unpacked.")
                     .arg(text_of(relative)));
        return step;
    }
    step.make = true;
    return step;
}

UnpackRules::Resolved UnpackRules::resolve(const QByteArray &relative)
{
    // The parts still to walk, the next one last.
    std::vector<QByteArray> pending;
    const auto push = [&pending](const QByteArray &path) {
        const QList<QByteArray> parts = path.split('/');
        for (auto part = parts.crbegin(); part != parts.crend(); ++part)
            pending.push_back(*part);
    };
    push(relative);
    QByteArray here;
    int links = 0;
    bool at_file = false;
    while (!pending.empty()) {
        if (++steps_ > LINK_STEP_LIMIT)
            throw DeployError(QCoreApplication::translate("launchwright::ArchiveUnpack",
                                                          "The archive %1 holds links that take too long to follow; "
                                                          "it was not unpacked.")
                                  .arg(archive_));
        const QByteArray part = std::move(pending.back());
        pending.pop_back();
        // Anything after a file, even "." or a final "/", asks for a folder.
        if (at_file)
            return Resolved::not_folder;
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (here.isEmpty())
                return Resolved::outside;
            here = folder_part(here);
            continue;
        }
        const QByteArray child = here.isEmpty() ? part : here + '/' + part;
        const auto found = tree_.constFind(child);
        if (found == tree_.cend())
            return Resolved::missing;
        if (found->kind == Kind::link) {
            if (++links > LINK_FOLLOW_LIMIT)
                return Resolved::loop;
            if (found->target.startsWith('/'))
                return Resolved::outside;
            // Followed from the folder that holds the link.
            push(found->target);
            continue;
        }
        here = child;
        at_file = found->kind == Kind::file;
    }
    return at_file ? Resolved::file : Resolved::folder;
}

QList<QByteArray> UnpackRules::take_out_failing_links()
{
    QList<QByteArray> failing;
    // A link that fails takes every link through it along, on the same walk
    // or the next.
    bool again = true;
    while (again) {
        again = false;
        QList<QByteArray> kept;
        for (const QByteArray &link : std::as_const(links_)) {
            const Resolved how = resolve(link);
            if (how == Resolved::file || how == Resolved::folder) {
                kept.append(link);
                continue;
            }
            tree_.remove(link);
            failing.append(link);
            again = true;
            if (log_)
                log_(skipped_link_line(link, how));
        }
        links_ = kept;
    }
    return failing;
}

QString UnpackRules::skipped_link_line(const QByteArray &link, Resolved how)
{
    if (how == Resolved::outside)
        return QCoreApplication::translate("launchwright::ArchiveUnpack",
                                           "Skipped the link %1: it leads outside the program's folder.")
            .arg(text_of(link));
    return QCoreApplication::translate("launchwright::ArchiveUnpack",
                                       "Skipped the link %1: it leads to nothing inside the program's folder.")
        .arg(text_of(link));
}

void check_unpacked_size(const QString &archive, std::uint64_t unpacked, std::uint64_t archive_size,
                         const UnpackOptions &options)
{
    if (unpacked > options.size_limit)
        throw DeployError(QCoreApplication::translate("launchwright::ArchiveUnpack",
                                                      "The archive %1 unpacks to more than %2 GiB; it was not "
                                                      "unpacked.")
                              .arg(archive)
                              .arg(options.size_limit >> 30));
    if (unpacked > options.ratio_floor && unpacked / options.ratio_limit > archive_size)
        throw DeployError(QCoreApplication::translate("launchwright::ArchiveUnpack",
                                                      "The archive %1 unpacks to more than %2 times its own size, "
                                                      "as an archive bomb does; it was not unpacked.")
                              .arg(archive)
                              .arg(options.ratio_limit));
}

void UnpackedFolder::check_in_place()
{
    if (holds(parent_.get(), name_, root_.get()))
        return;
    // Swapped: what stands there now is never used. A link in its place is
    // only a name in the deployment folder and goes; what was unpacked goes
    // from the folder wherever it was moved, through its own descriptor.
    struct stat there = {};
    if (status_at(parent_.get(), name_.constData(), there, false) == 0 && S_ISLNK(there.st_mode))
        (void)remove_at(parent_.get(), name_.constData(), 0);
    (void)empty_own_folder(root_.get());
    throw DeployError(QCoreApplication::translate("launchwright::ArchiveUnpack",
                                                  "The folder unpacked as %1 was replaced by something else while "
                                                  "the run used it; nothing was done through what took its place.")
                          .arg(path_.text()));
}

UniqueFd UnpackedFolder::open_inside(const QString &relative, int flags, const Path &shown)
{
    check_in_place();
    const QByteArray name = QFile::encodeName(relative);
    UniqueFd fd;
    int error = open_beneath(root_.get(), name.constData(), flags, fd);
    if (error == ENOSYS)
        error = open_without_links(root_.get(), name, flags, fd);
    if (error != 0)
        throw_system_error(error, shown.text());
    return fd;
}

int remove_own_tree(int parent, const QByteArray &name)
{
    UniqueFd fd;
    if (const int error = open_at(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, fd))
        return error == ENOTDIR || error == ELOOP ? remove_at(parent, name.constData(), 0) : error;
    const int first = empty_own_folder(fd.get());
    const int error = remove_at(parent, name.constData(), AT_REMOVEDIR);
    return first != 0 ? first : error;
}

bool is_unpacking_name(const QByteArray &name)
{
    const qsizetype marker = name.lastIndexOf(unpacking_marker);
    if (!name.startsWith('.') || marker < 2)
        return false;
    const QByteArray pid = name.mid(marker + unpacking_marker.size());
    return !pid.isEmpty() && std::all_of(pid.cbegin(), pid.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

QStringList trash_unpacking_leftovers(const Path &folder, const std::function<void(const QString &line)> &log)
{
    QStringList moved;
    UniqueFd fd;
    if (open_at(AT_FDCWD, folder.native().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, fd) != 0)
        return moved;
    OpenFolder listing;
    if (list_folder(std::move(fd), listing) != 0)
        return moved;
    for (const FolderEntry &entry : listing.entries) {
        const QByteArray name = QByteArray::fromStdString(entry.name);
        if (!is_unpacking_name(name))
            continue;
        // Only a folder of this user's is an unpacking's; it is left alone
        // while its lock is held: that unpacking is alive. A process that
        // ends, however it ends, lets its lock go.
        UniqueFd leftover;
        struct stat status = {};
        if (open_at(listing.fd.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, leftover) !=
                0 ||
            status_of_fd(leftover.get(), status) != 0 || status.st_uid != ::geteuid() ||
            lock_file(leftover.get(), LOCK_EX) != 0 || !holds(listing.fd.get(), name, leftover.get()))
            continue;
        const Path path = folder.joined(QFile::decodeName(name));
        try {
            move_to_trash(path);
            moved << path.text();
        } catch (const DeployError &error) {
            if (log)
                log(error.message());
        }
    }
    return moved;
}

UnpackedFolder unpack_archive(const Path &file, const Path &destination, const UnpackOptions &options)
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

    UnpackedFolder folder;
    folder.path_ = destination;
    const Path parent_path = destination.parent();
    if (const int error =
            open_at(AT_FDCWD, parent_path.native().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, folder.parent_))
        throw_system_error(error, parent_path.text());
    const int parent = folder.parent_.get();
    const QByteArray hidden = hidden_name(destination, ::getpid());
    const Path hidden_path = parent_path.joined(QFile::decodeName(hidden));
    // One left by a killed run that had this process id is this program's
    // own, once no process holds its lock.
    {
        UniqueFd earlier;
        const int error = open_at(parent, hidden.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, earlier);
        if (error == 0 && lock_file(earlier.get(), LOCK_EX) == 0)
            (void)remove_own_tree(parent, hidden);
    }
    if (const int error = make_folder_at(parent, hidden.constData(), 0700))
        throw_system_error(error, hidden_path.text());
    if (const int error =
            open_at(parent, hidden.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, folder.root_))
        throw_system_error(error, hidden_path.text());
    // Held until the run lets the folder go: a later run leaves the folder
    // of a living unpacking alone, and takes the one of a killed run to the
    // Trash. A file system without locks only loses that tidying.
    (void)lock_file(folder.root_.get(), LOCK_EX);
    folder.name_ = hidden;
    const auto at_point = [&options](UnpackPoint point, const Path &where) {
        if (options.at_point)
            options.at_point(point, where);
    };
    try {
        // The name might already hold something else than what was made.
        folder.check_in_place();
        mode_t umask = 0;
        if (const int error = current_umask(umask))
            throw_system_error(error, hidden_path.text());
        // The stop reaches into libarchive's reading, block by block.
        ArchiveHandle archive(ArchiveHandle::Bounds{.stop = options.stop});
        if (!archive.open_fd(archive_fd.get()))
            throw DeployError(
                QCoreApplication::translate("launchwright::ArchiveUnpack", "Cannot unpack the archive %1: %2.")
                    .arg(file.text(), archive.error_text()));
        Unpacker unpacker(
            file, options, folder.root_.get(), std::uint64_t(status.st_size), umask,
            [&folder] { folder.check_in_place(); },
            [&at_point, &hidden_path] { at_point(UnpackPoint::unpacking, hidden_path); });
        unpacker.run(archive);
        if (const int error = change_mode(folder.root_.get(), unpacker.folder_mode()))
            throw_system_error(error, hidden_path.text());
        stop_point(options.stop);
        if (options.make_room)
            options.make_room();
        at_point(UnpackPoint::before_rename, hidden_path);
        folder.check_in_place();
        const QByteArray final_name = QFile::encodeName(destination.final_name());
        // Relative to the folder held open: both names are in that folder,
        // whatever is renamed above it meanwhile.
        if (const int error = rename_no_replace_at(parent, hidden.constData(), parent, final_name.constData()))
            throw_system_error(error, destination.text());
        folder.name_ = final_name;
        at_point(UnpackPoint::after_rename, destination);
        // What was renamed is what was made: nothing swapped in between the
        // check and the rename.
        folder.check_in_place();
    } catch (...) {
        if (holds(parent, folder.name_, folder.root_.get())) {
            if (folder.name_ == hidden)
                (void)remove_own_tree(parent, hidden);
        } else {
            (void)empty_own_folder(folder.root_.get());
        }
        throw;
    }
    return folder;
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
