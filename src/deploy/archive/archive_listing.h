#pragma once

#include "deploy/system/path.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <sys/types.h>
#include <vector>

namespace launchwright {

// One entry of a program's tree, as an archive lists it or a folder holds
// it. The path is relative, in the bytes the archive or the file system
// gives (a name that is not UTF-8 stays as it is), without a leading "./".
struct ProgramEntry final {
    enum class Kind { file, folder, link, hard_link, other };

    QByteArray path;
    Kind kind = Kind::file;
    // The permission bits as listed, set-id bits included.
    mode_t mode = 0;
    std::uint64_t size = 0;
    // A link's target; for a hard link, the path of the entry it repeats.
    QByteArray link_target;
    // The first bytes of a regular file that has an execute bit: enough to
    // tell an ELF program or a script ("#!") from other files; of a PNG
    // image, its header with the picture's size.
    QByteArray head;
    // For an ELF program: whether it links a library for drawing windows
    // (false for one linked statically); nothing when that is not known (a
    // script, a damaged program, or one in an archive larger than
    // PROGRAM_READ_LIMIT).
    std::optional<bool> links_gui = std::nullopt;
    // The whole content of a file the caller asked for (a desktop entry),
    // when it is at most ENTRY_CONTENT_LIMIT bytes.
    QByteArray content;
};

struct ProgramListing final {
    std::vector<ProgramEntry> entries;
    // The sum of the regular files' listed sizes.
    std::uint64_t total_size = 0;
};

// How much of a listing is read before it is refused: an archive or folder
// larger than this is no program download that a menu entry is made for.
inline constexpr std::size_t LISTING_ENTRY_LIMIT = 500'000;
inline constexpr qsizetype LISTING_NAME_LIMIT = 4096;
inline constexpr std::uint64_t LISTING_SIZE_LIMIT = std::uint64_t(64) << 30;
inline constexpr int LISTING_SECONDS_LIMIT = 300;
// More unpacked than this many times the archive's bytes read so far, once
// past the floor, is an archive bomb: refused as it grows, within about the
// time an ordinary archive of its size takes to list.
inline constexpr std::uint64_t LISTING_RATIO_LIMIT = 250;
inline constexpr std::uint64_t LISTING_RATIO_FLOOR = std::uint64_t(64) << 20;
inline constexpr qsizetype ENTRY_HEAD_SIZE = 64;
inline constexpr qsizetype ENTRY_CONTENT_LIMIT = 1 << 20;
// An ELF program in an archive is read whole, one at a time and dropped
// once its libraries are known, when it is at most this large: the table of
// the libraries lies anywhere in the file. A larger one stays unknown.
inline constexpr std::uint64_t PROGRAM_READ_LIMIT = std::uint64_t(64) << 20;
// A PNG's signature and header, which give its width and height.
inline constexpr qsizetype PNG_HEAD_SIZE = 24;

// Whether the name is one of a PNG image's, whose head the listing keeps.
bool has_png_name(const QByteArray &path);
// An archive's small images are kept whole, each of at most
// IMAGE_CONTENT_LIMIT bytes and all of them together at most
// IMAGE_CONTENTS_LIMIT, so that the icon its profile picks can be shown
// before the archive is unpacked.
inline constexpr qsizetype IMAGE_CONTENT_LIMIT = qsizetype(256) << 10;
inline constexpr qsizetype IMAGE_CONTENTS_LIMIT = qsizetype(8) << 20;
// Whether the name is one of a PNG, SVG or XPM image's.
bool has_image_name(const QByteArray &path);
// Whether the entry, by its name, is no program even with an execute bit:
// a shared library ("libtool.so.1").
bool is_library_name(const QByteArray &path);

// Which entries' whole content the listing keeps (at most 16 are kept).
using ContentWanted = std::function<bool(const QByteArray &path, std::uint64_t size)>;

// How far a listing has come through the archive file: `done` of its
// `total` bytes. Called on the listing's own thread, and seldom: only once
// another hundredth of the file was read and LISTING_PROGRESS_INTERVAL_MS
// have passed since the last call, so that a front end's thread is never
// flooded.
using ListingProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;
inline constexpr int LISTING_PROGRESS_INTERVAL_MS = 50;

// Whether this build reads archives (it needs libarchive).
bool archive_reading_available();

// Whether the file's name ends like an archive this program unpacks: .tar
// with .gz, .xz, .bz2, .zst or none (and the short forms .tgz, .txz, .tbz2,
// .tzst), .zip and .7z. The name decides, not the content: a self-extracting
// program is a program, not an archive.
bool has_archive_name(const Path &file);

// Whether the file has an archive's name and this build reads its first
// entry: a file that only ends in ".tar.gz" is no archive.
bool opens_as_archive(const Path &file);

// The archive's name without its archive suffix: "Tool-2.1.tar.gz" gives
// "Tool-2.1".
QString archive_stem(const Path &file);

// Lists the archive without unpacking it: the headers are walked and the
// data skipped, but for the first bytes of files with an execute bit and of
// PNG images, the content `wanted` asks for, and with `read_programs` the
// whole of each ELF program up to PROGRAM_READ_LIMIT, for its libraries. Bounded by the limits above, which like the
// stop are looked at as the bytes flow, inside an entry too. Throws
// DeployError "Cannot read the archive {file}: {reason}." for a damaged,
// encrypted or oversized archive, and for an entry whose path is absolute or
// climbs out with "..", which no unpacking would accept; stopped_text() when
// `stop` is raised. `progress`, when given, hears how far the file was read.
// With `read_programs`, each program (up to PROGRAM_READ_LIMIT) is read
// whole, one at a time, for the libraries it links.
ProgramListing list_archive(const Path &file, const ContentWanted &wanted = {}, const std::stop_token &stop = {},
                            const ListingProgress &progress = {}, bool read_programs = false);

// The same for an archive held in memory (fuzzing and tests), with `name`
// standing for the file in messages.
ProgramListing list_archive_bytes(const QByteArray &bytes, const QString &name, const ContentWanted &wanted = {},
                                  bool read_programs = false);

// The path with "." components and doubled or trailing "/" dropped (so
// "./Tool/bin/" gives "Tool/bin", and "./" an empty path: the archive's own
// top); nothing when it is absolute or holds a ".." component.
std::optional<QByteArray> clean_entry_path(const QByteArray &path);

} // namespace launchwright
