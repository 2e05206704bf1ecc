/*
 * Walks an archive's headers into a ProgramListing without unpacking it, and holds the name and
 * path tests that go with it. Both listing functions open an ArchiveHandle with the same limits
 * and pass it to walk(), which takes one entry at a time and reads what it needs of that entry's
 * data before asking for the next. A problem found on the way ends in refuse(), which throws, so a
 * caller gets a complete listing or none. Built without LAUNCHWRIGHT_ARCHIVE, the listing
 * functions refuse at once, while the name tests work as before.
 */
#include "deploy/archive/archive_listing.h"

#include "deploy/appimage/elf_needed.h"
#include "deploy/archive/archive_handle.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/posix.h"

#include <QCoreApplication>
#include <QList>

#include <algorithm>

#include <fcntl.h>

namespace launchwright {

namespace {

// Longest first, so ".tar.gz" is taken whole before ".gz" could be.
constexpr const char *archive_suffixes[] = {".tar.gz", ".tar.xz", ".tar.bz2", ".tar.zst", ".tgz", ".txz",
                                            ".tbz2",   ".tbz",    ".tzst",    ".tar",     ".zip", ".7z"};

// Never returns: callers go on without an else, and the listing functions of a build without
// libarchive end with it in place of a return.
[[noreturn]] void refuse(const QString &file, const QString &reason)
{
    throw DeployError(QCoreApplication::translate("launchwright::ArchiveListing", "Cannot read the archive %1: %2.")
                          .arg(file, reason));
}

#if LAUNCHWRIGHT_ARCHIVE

// For messages only: bytes that are not UTF-8 come out as replacement characters, so the result
// must not be used to find an entry again.
QString shown(const QByteArray &path)
{
    return QString::fromUtf8(path);
}

// The bounds of a listing, looked at as the bytes flow: the stop, the time
// limit, and the ratio of an archive bomb (the unpacking's own).
ArchiveHandle::Bounds listing_bounds(const std::stop_token &stop, const ListingProgress &progress = {})
{
    return ArchiveHandle::Bounds{.stop = stop,
                                 .seconds = LISTING_SECONDS_LIMIT,
                                 .ratio_limit = LISTING_RATIO_LIMIT,
                                 .ratio_floor = LISTING_RATIO_FLOOR,
                                 .progress = progress};
}

// The entry count, name lengths and total size are checked here from the headers, while time,
// ratio and stop are checked by the handle as it reads. An entry's data can only be read forward
// and before the next call of next(), so each entry is finished within its own turn of the loop.
ProgramListing walk(ArchiveHandle &archive, const QString &file, const ContentWanted &wanted,
                    const std::stop_token &stop, bool read_programs)
{
    ProgramListing listing;
    std::size_t contents = 0;
    qsizetype name_bytes = 0;
    qsizetype image_bytes = 0;
    for (;;) {
        ArchiveHandle::Header header;
        const ArchiveHandle::Next next = archive.next(header);
        if (next == ArchiveHandle::Next::end)
            break;
        if (next == ArchiveHandle::Next::failed)
            refuse(file, archive.error_text());
        stop_point(stop);
        // Checked before the entry is added, so the listing never holds more than 500,000.
        if (listing.entries.size() >= LISTING_ENTRY_LIMIT)
            refuse(file, QCoreApplication::translate("launchwright::ArchiveListing", "it lists more than %n entries",
                                                     nullptr, int(LISTING_ENTRY_LIMIT)));
        if (header.path.size() > LISTING_NAME_LIMIT)
            refuse(file, QCoreApplication::translate("launchwright::ArchiveListing",
                                                     "an entry's name is longer than %n bytes", nullptr,
                                                     int(LISTING_NAME_LIMIT)));
        const std::optional<QByteArray> path = clean_entry_path(header.path);
        if (!path)
            refuse(file, QCoreApplication::translate("launchwright::ArchiveListing",
                                                     "the entry %1 leads outside the folder it unpacks into")
                             .arg(shown(header.path)));
        if (header.encrypted)
            refuse(file, QCoreApplication::translate("launchwright::ArchiveListing",
                                                     "the entry %1 is encrypted, and encrypted archives are not "
                                                     "unpacked")
                             .arg(shown(*path)));
        // The archive's own top, listed as "./", cleans to an empty path and makes no entry.
        if (path->isEmpty())
            continue;
        // Link targets count too. The limits on single names are not enough: 500,000 names of
        // 4,096 bytes each would come to about 2 GB.
        name_bytes += path->size() + header.link_target.size();
        // Names alone may not fill the memory either.
        if (name_bytes > qsizetype(64) << 20)
            refuse(file, QCoreApplication::translate("launchwright::ArchiveListing",
                                                     "its entries' names take more than 64 MiB"));
        ProgramEntry entry;
        entry.path = *path;
        entry.kind = header.kind;
        entry.mode = header.mode;
        entry.size = header.size;
        // A hard link's target names another entry of the archive, so it is cleaned the same way
        // to match that entry's path. Any other target is kept as written, since a symbolic link
        // may well hold "..".
        if (entry.kind == ProgramEntry::Kind::hard_link) {
            const std::optional<QByteArray> target = clean_entry_path(header.link_target);
            if (!target || target->isEmpty())
                refuse(file, QCoreApplication::translate("launchwright::ArchiveListing",
                                                         "the hard link %1 leads outside the folder it unpacks into")
                                 .arg(shown(*path)));
            entry.link_target = *target;
        } else {
            entry.link_target = header.link_target;
        }
        if (entry.kind == ProgramEntry::Kind::file) {
            // Judged by the listed size, before any of this entry's data is read; exactly 64 GiB
            // still passes.
            if (listing.total_size + entry.size > LISTING_SIZE_LIMIT)
                refuse(file,
                       QCoreApplication::translate("launchwright::ArchiveListing", "its files hold more than %1 GiB")
                           .arg(LISTING_SIZE_LIMIT >> 30));
            listing.total_size += entry.size;
            // The callback comes last, so it is asked only about files small enough and while
            // fewer than 16 contents are kept. A file turned down here can still get its head, or
            // be kept as an image, in the branches below.
            const bool whole = contents < 16 && entry.size <= std::uint64_t(ENTRY_CONTENT_LIMIT) && wanted &&
                               wanted(entry.path, entry.size);
            if (whole) {
                if (!archive.read_start(entry.content, ENTRY_CONTENT_LIMIT))
                    refuse(file, archive.error_text());
                ++contents;
                // Cut from the content already held, because another read would go on after those
                // bytes instead of starting over.
                if ((entry.mode & 0111) != 0)
                    entry.head = entry.content.left(ENTRY_HEAD_SIZE);
            } else if ((entry.mode & 0111) != 0) {
                // An image with an execute bit ends up here and is not kept whole, but these 64
                // bytes cover the 24 a PNG's header needs. The ELF mark below is split in two
                // literals because "\x7fELF" would take the E as a further hex digit.
                if (!archive.read_start(entry.head, ENTRY_HEAD_SIZE))
                    refuse(file, archive.error_text());
                // The rest of an ELF program, for the libraries it links;
                // dropped once they are known.
                if (read_programs && entry.size <= PROGRAM_READ_LIMIT && !is_library_name(entry.path) &&
                    entry.head.startsWith("\x7f"
                                          "ELF")) {
                    // In pieces into one buffer, so that no more than the
                    // program and one piece are ever held.
                    QByteArray program = entry.head;
                    // The buffer starts with the head, as those bytes are already gone from the
                    // stream. Reserving the listed size, at most 64 MiB here, spares copies as it
                    // grows.
                    program.reserve(qsizetype(entry.size));
                    QByteArray piece;
                    // A program of 2.5 MiB has 64 bytes from the head, then takes pieces of at
                    // most 1 MiB: two full ones and a last one of 524,224 bytes.
                    while (program.size() < qsizetype(entry.size)) {
                        if (!archive.read_start(
                                piece, std::min<qsizetype>(qsizetype(entry.size) - program.size(), qsizetype(1) << 20)))
                            refuse(file, archive.error_text());
                        // The data ended before the listed size; without this the loop would never
                        // finish.
                        if (piece.isEmpty())
                            break;
                        program += piece;
                    }
                    entry.links_gui = links_window_library(elf_links(program));
                }
            } else if (has_image_name(entry.path) && entry.size <= std::uint64_t(IMAGE_CONTENT_LIMIT) &&
                       image_bytes + qsizetype(entry.size) <= IMAGE_CONTENTS_LIMIT) {
                // The room is checked with the listed size and used up by the bytes really read:
                // 32 images of 256 KiB fill the 8 MiB. After that a PNG still gets its header from
                // the last branch, while an SVG or XPM is listed without content.
                if (!archive.read_start(entry.content, IMAGE_CONTENT_LIMIT))
                    refuse(file, archive.error_text());
                image_bytes += entry.content.size();
                if (has_png_name(entry.path))
                    entry.head = entry.content.left(PNG_HEAD_SIZE);
            } else if (has_png_name(entry.path) && !archive.read_start(entry.head, PNG_HEAD_SIZE)) {
                // The read itself is in the condition, for a PNG too large or too late to be kept
                // whole; only its failure leads here.
                refuse(file, archive.error_text());
            }
        }
        listing.entries.push_back(std::move(entry));
    }
    return listing;
}

#endif

} // namespace

bool has_png_name(const QByteArray &path)
{
    return path.toLower().endsWith(".png");
}

bool has_image_name(const QByteArray &path)
{
    const QByteArray lower = path.toLower();
    return lower.endsWith(".png") || lower.endsWith(".svg") || lower.endsWith(".xpm");
}

// Only the part after the last "/" counts, so "lib.so.d/tool" is no library; without a slash the
// index is -1 and the whole path is the name. Case matters.
bool is_library_name(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    return name.endsWith(".so") || name.contains(".so.");
}

bool archive_reading_available()
{
    return LAUNCHWRIGHT_ARCHIVE != 0;
}

// The name must be longer than the suffix, so a file called just ".zip" does not count.
bool has_archive_name(const Path &file)
{
    const QString name = file.final_name().toLower();
    for (const char *suffix : archive_suffixes) {
        const QString text = QString::fromLatin1(suffix);
        if (name.size() > text.size() && name.endsWith(text))
            return true;
    }
    return false;
}

bool opens_as_archive(const Path &file)
{
#if LAUNCHWRIGHT_ARCHIVE
    if (!has_archive_name(file))
        return false;
    UniqueFd fd;
    struct stat status = {};
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer. The type is checked
    // on the open descriptor, so it is that of the very file read next.
    if (open_at(AT_FDCWD, file.native().constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, fd) != 0 ||
        status_of_fd(fd.get(), status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // A damaged or refused archive is still one: reading it then says why.
    if (ArchiveHandle::starts_like_archive(fd.get()))
        return true;
    // For a file whose first bytes do not settle it, one readable entry is the proof; an archive
    // without entries fails it.
    ArchiveHandle archive(listing_bounds({}));
    ArchiveHandle::Header header;
    return archive.open_fd(fd.get()) && archive.next(header) == ArchiveHandle::Next::entry;
#else
    // Without libarchive an archive's name is enough: reading it then says
    // that this build does not read archives.
    return has_archive_name(file);
#endif
}

// Matches in any case but cuts the name as written: "Tool-2.1.TAR.GZ" gives "Tool-2.1". One suffix
// is taken off at most, and a name without one comes back whole.
QString archive_stem(const Path &file)
{
    const QString name = file.final_name();
    for (const char *suffix : archive_suffixes) {
        const QString text = QString::fromLatin1(suffix);
        if (name.size() > text.size() && name.endsWith(text, Qt::CaseInsensitive))
            return name.left(name.size() - text.size());
    }
    return name;
}

// Any ".." is refused, even in "a/../b", which seems to stay inside: if "a" is a link, dropping
// both parts would name another file.
std::optional<QByteArray> clean_entry_path(const QByteArray &path)
{
    if (path.startsWith('/'))
        return std::nullopt;
    QList<QByteArray> kept;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        kept.append(part);
    }
    return kept.join('/');
}

ProgramListing list_archive(const Path &file, const ContentWanted &wanted, const std::stop_token &stop,
                            const ListingProgress &progress, bool read_programs)
{
#if LAUNCHWRIGHT_ARCHIVE
    // Declared before the handle, which reads from this descriptor without owning it, and so
    // closed after the handle is gone.
    UniqueFd fd;
    if (const int error =
            open_at(AT_FDCWD, file.native().constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, fd))
        refuse(file.text(), error_description(error));
    struct stat status = {};
    if (const int error = status_of_fd(fd.get(), status))
        refuse(file.text(), error_description(error));
    if (!S_ISREG(status.st_mode))
        refuse(file.text(), QCoreApplication::translate("launchwright::ArchiveListing", "it is not a regular file"));
    ArchiveHandle archive(listing_bounds(stop, progress));
    if (!archive.open_fd(fd.get()))
        refuse(file.text(), archive.error_text());
    return walk(archive, file.text(), wanted, stop, read_programs);
#else
    Q_UNUSED(wanted);
    Q_UNUSED(stop);
    Q_UNUSED(progress);
    Q_UNUSED(read_programs);
    refuse(file.text(), QCoreApplication::translate("launchwright::ArchiveListing",
                                                    "this build of Launchwright does not read archives"));
#endif
}

// Runs without a stop or progress reports, but under the same limits; `bytes` is only borrowed by
// the handle, which ends with this call.
ProgramListing list_archive_bytes(const QByteArray &bytes, const QString &name, const ContentWanted &wanted,
                                  bool read_programs)
{
#if LAUNCHWRIGHT_ARCHIVE
    ArchiveHandle archive(listing_bounds({}));
    if (!archive.open_memory(bytes))
        refuse(name, archive.error_text());
    return walk(archive, name, wanted, {}, read_programs);
#else
    Q_UNUSED(bytes);
    Q_UNUSED(wanted);
    Q_UNUSED(read_programs);
    refuse(name, QCoreApplication::translate("launchwright::ArchiveListing",
                                             "this build of Launchwright does not read archives"));
#endif
}

} // namespace launchwright
