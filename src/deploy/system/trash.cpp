#include "deploy/system/trash.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/posix.h"
#include "deploy/system/system_failure.h"
#include "deploy/system/xdg_folders.h"

#include <QCoreApplication>

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace launchwright {

namespace {

// One trash folder, and the folder that relative Path= values start from
// (none for the home trash, which records absolute paths).
struct TrashFolder final {
    Path root;
    std::optional<Path> topdir;
};

} // namespace

Path home_trash_folder()
{
    const auto data_home = xdg_data_home();
    const Path base = data_home ? *data_home : home_directory().joined(QStringLiteral(".local/share"));
    return base.joined(QStringLiteral("Trash"));
}

namespace {

// Creates a folder only its owner can enter, or accepts a real folder that is
// already there; a link in its place is not followed.
std::optional<SystemFailure> make_private_folder(const Path &folder)
{
    const QByteArray native = folder.native();
    const int error = make_folder_at(AT_FDCWD, native.constData(), 0700);
    if (error == 0)
        return std::nullopt;
    struct stat st = {};
    if (error != EEXIST)
        return SystemFailure{error, folder};
    if (const int failed = status_at(AT_FDCWD, native.constData(), st, false))
        return SystemFailure{failed, folder};
    if (!S_ISDIR(st.st_mode))
        return SystemFailure{ENOTDIR, folder};
    return std::nullopt;
}

// The home trash and the folders above it are made as needed, owner-only,
// as for any data folder of the user; the user may have made any of them a
// link. The folders inside a trash must be real ones.
std::optional<SystemFailure> prepare(const TrashFolder &trash)
{
    if (!trash.topdir) {
        Path prefix(trash.root.root());
        for (const QString &name : trash.root.parent().components()) {
            prefix = prefix.joined(name);
            const QByteArray native = prefix.native();
            struct stat st = {};
            if (const int error = make_folder_at(AT_FDCWD, native.constData(), 0700); error != 0 && error != EEXIST)
                return SystemFailure{error, prefix};
            if (const int error = status_at(AT_FDCWD, native.constData(), st, true))
                return SystemFailure{error, prefix};
            if (!S_ISDIR(st.st_mode))
                return SystemFailure{ENOTDIR, prefix};
        }
    }
    for (const Path &folder :
         {trash.root, trash.root.joined(QStringLiteral("files")), trash.root.joined(QStringLiteral("info"))}) {
        if (auto failure = make_private_folder(folder))
            return failure;
    }
    return std::nullopt;
}

// Path= holds the bytes of the original path with everything but unreserved
// characters and "/" percent-encoded; in a top-folder trash it is relative to
// that folder, so the record stays right wherever the disk is mounted next.
QByteArray info_text(const Path &entry, const TrashFolder &trash)
{
    QByteArray original = entry.native();
    if (trash.topdir) {
        const QByteArray top = trash.topdir->native();
        original = original.mid(top.endsWith('/') ? top.size() : top.size() + 1);
    }
    QByteArray encoded;
    for (const char c : original) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == '/')
            encoded += c;
        else
            encoded += '%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
    }
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    return "[Trash Info]\nPath=" + encoded + "\nDeletionDate=" + date.toUtf8() + "\n";
}

// The name of the entry's attempt-th try in the Trash (".2", ".3", ... after
// the first), cut so that its information file's name, with ".trashinfo",
// still fits in a folder entry: any name the system allows can then be
// trashed. Path= keeps the whole original path, so a restore puts the entry
// back under its own name.
QString trash_name(const QString &name, int attempt)
{
    const QString tail = attempt == 1 ? QString() : QStringLiteral(".%1").arg(attempt);
    const qsizetype room = NAME_MAX - qsizetype(sizeof ".trashinfo" - 1) - QFile::encodeName(tail).size();
    QString base = name;
    while (QFile::encodeName(base).size() > room) {
        // Never half of a surrogate pair.
        base.chop(base.size() > 1 && base.back().isLowSurrogate() ? 2 : 1);
    }
    return base + tail;
}

// Claims a unique name with an information file, then renames the entry into
// files/ under that name, which `moved_to` receives. On any failure the
// information file is removed again and the entry has not moved.
std::optional<SystemFailure> move_into(const Path &entry, const TrashFolder &trash, Path &moved_to)
{
    if (auto failure = prepare(trash))
        return failure;
    const QString name = entry.final_name();
    const QByteArray text = info_text(entry, trash);
    for (int attempt = 1;; ++attempt) {
        const QString unique = trash_name(name, attempt);
        const Path info = trash.root.joined(QStringLiteral("info/") + unique + QStringLiteral(".trashinfo"));
        const QByteArray info_native = info.native();
        UniqueFd fd;
        int error =
            open_at(AT_FDCWD, info_native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fd, 0600);
        if (error != 0) {
            if (error == EEXIST)
                continue;
            return SystemFailure{error, info};
        }
        error = write_all(fd.get(), text);
        if (const int closed = fd.close(); error == 0)
            error = closed;
        if (error != 0) {
            ::unlink(info_native.constData());
            return SystemFailure{error, info};
        }
        const Path target = trash.root.joined(QStringLiteral("files/") + unique);
        error = rename_no_replace(entry.native().constData(), target.native().constData());
        if (error == 0) {
            moved_to = target;
            return std::nullopt;
        }
        ::unlink(info_native.constData());
        // An entry left in files/ without its information file keeps its
        // name; any other failure ends the attempt.
        if (error != EEXIST)
            return SystemFailure{error, entry};
    }
}

struct MountPoint final {
    dev_t device = 0;
    std::uint64_t id = 0;
    bool has_id = false;

    bool operator==(const MountPoint &other) const
    {
        return device == other.device && (!has_id || !other.has_id || id == other.id);
    }
};

std::optional<MountPoint> mount_point_of(const Path &path)
{
    MountPoint mount;
    if (mount_of(path.native().constData(), mount.device, mount.id, mount.has_id) != 0)
        return std::nullopt;
    return mount;
}

// The top folder of the file system that holds `entry`'s folder: the highest
// folder above it that is still on the same mount.
Path top_folder_of(const Path &entry)
{
    Path top = entry.parent();
    const auto mount = mount_point_of(top);
    for (;;) {
        const Path up = top.parent();
        if (up == top)
            return top;
        const auto above = mount_point_of(up);
        if (!mount || !above || !(*above == *mount))
            return top;
        top = up;
    }
}

// Whether the user's folder in a shared trash may be used: missing (it is
// then made, owner-only) or a real folder of the user's own. One that
// another user made, or a link, would hand the entry and its record to
// someone else.
bool is_own_or_missing(const Path &folder)
{
    struct stat st = {};
    const int error = status_at(AT_FDCWD, folder.native().constData(), st, false);
    return error == ENOENT || (error == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid());
}

// $topdir/.Trash/$uid when an administrator made $topdir/.Trash a real,
// sticky folder and $uid in it is the user's, else $topdir/.Trash-$uid,
// which must be the user's own.
std::optional<SystemFailure> move_into_top_folder(const Path &entry, Path &moved_to)
{
    const Path top = top_folder_of(entry);
    const QString uid = QString::number(::getuid());
    const Path shared = top.joined(QStringLiteral(".Trash"));
    struct stat st = {};
    if (status_at(AT_FDCWD, shared.native().constData(), st, false) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_ISVTX) && is_own_or_missing(shared.joined(uid))) {
        if (!move_into(entry, TrashFolder{shared.joined(uid), top}, moved_to))
            return std::nullopt;
    }
    const Path own = top.joined(QStringLiteral(".Trash-") + uid);
    if (auto failure = make_private_folder(own))
        return failure;
    if (status_at(AT_FDCWD, own.native().constData(), st, false) == 0 && st.st_uid != ::getuid())
        return SystemFailure{EPERM, own};
    return move_into(entry, TrashFolder{own, top}, moved_to);
}

// The first of the home trash's folders that is there but is not the
// user's own: the home trash is used only when it is, else what is moved
// would be handed to its owner.
std::optional<Path> foreign_part_of(const Path &trash)
{
    for (const Path &folder : {trash, trash.joined(QStringLiteral("files")), trash.joined(QStringLiteral("info"))}) {
        struct stat st = {};
        if (status_at(AT_FDCWD, folder.native().constData(), st, false) == 0 && st.st_uid != ::geteuid())
            return folder;
    }
    return std::nullopt;
}

// The nearest folder on the way to `path` that exists.
Path existing_ancestor(Path path)
{
    while (!status_of(path, false) && path.parent() != path)
        path = path.parent();
    return path;
}

} // namespace

Path move_to_trash(const Path &path)
{
    // The folder that holds the entry, with every link on the way replaced:
    // its real place decides which file system, and so which trash, it is
    // on, and is where a restore puts it back. The entry itself may be a
    // link, which is moved as a link.
    const Path entry = resolve(path.parent()).joined(path.final_name());
    const TrashFolder home{home_trash_folder(), std::nullopt};
    const auto entry_mount = mount_point_of(entry.parent());
    const auto home_mount = mount_point_of(existing_ancestor(home.root));

    Path moved_to;
    std::optional<SystemFailure> failure = SystemFailure{EXDEV, entry};
    if (entry_mount && home_mount && *entry_mount == *home_mount) {
        if (const auto foreign = foreign_part_of(home.root))
            throw DeployError(QCoreApplication::translate("launchwright::Trash",
                                                          "Could not move %1 to the Trash, so it was left in place: "
                                                          "the Trash folder %2 belongs to another user.")
                                  .arg(path.text(), foreign->text()));
        failure = move_into(entry, home, moved_to);
    }
    // Another file system, or another mount of the same one: a rename into
    // the home trash cannot work, and copying is not what a trash does.
    if (failure && failure->error == EXDEV)
        failure = move_into_top_folder(entry, moved_to);
    if (failure)
        throw DeployError(QCoreApplication::translate("launchwright::Trash",
                                                      "Could not move %1 to the Trash, so it was left in place.\n%2")
                              .arg(path.text(), system_error_text(failure->error, failure->path.text())));
    return moved_to;
}

bool lies_in_top_folder_trash(const Path &path)
{
    const QString own = QStringLiteral(".Trash-") + QString::number(::getuid());
    for (Path folder = path; folder.parent() != folder; folder = folder.parent()) {
        const QString name = folder.final_name();
        if ((name == QStringLiteral(".Trash") || name == own) && top_folder_of(folder) == folder.parent())
            return true;
    }
    return false;
}

} // namespace launchwright
