#pragma once

#include "deploy/archive/archive_listing.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <ctime>
#include <memory>
#include <stop_token>

struct archive;

namespace launchwright {

// One archive open for reading through libarchive, freed with this object.
// Only the formats and compressions a program download comes in are read:
// tar, alone or compressed once with gzip, bzip2, xz, lzma, zstd or lz4; zip;
// and 7z. The archive's first bytes decide which one libarchive is handed,
// each reader built into the library (a filter that would start an outside
// program is never asked for), and what it may cost is bounded before the
// library allocates: a 7z's list of files is checked first (its size, what
// it declares and the dictionaries its data needs), and xz and lzma are
// unpacked here under a memory limit, so that no dictionary larger than
// xz -9 uses is ever made.
class ArchiveHandle final {
  public:
    struct Header final {
        QByteArray path;
        ProgramEntry::Kind kind = ProgramEntry::Kind::file;
        mode_t mode = 0;
        std::uint64_t size = 0;
        QByteArray link_target;
        bool encrypted = false;
        bool has_mtime = false;
        timespec mtime{};
    };
    enum class Next { entry, end, failed };

    // Checked as the bytes flow, inside an entry as well as between entries:
    // in each block of an entry's data and in each read of the archive file.
    // A stop ends the call that was reading with stopped_text(); the time
    // limit and a bomb end it as failed, with the reason as error_text().
    struct Bounds final {
        std::stop_token stop = {};
        // How long the reading may take from the open on; 0 for no limit.
        int seconds = 0;
        // More bytes unpacked than `ratio_limit` times the archive's bytes
        // read so far, once past `ratio_floor`: a compression bomb, refused
        // as it grows. 0 for no limit.
        std::uint64_t ratio_limit = 0;
        std::uint64_t ratio_floor = 0;
        // Told how far into the file the reading has come, as often as
        // ListingProgress promises; empty for no reports.
        ListingProgress progress = {};
    };

    ArchiveHandle();
    explicit ArchiveHandle(const Bounds &bounds);
    ~ArchiveHandle();
    ArchiveHandle(const ArchiveHandle &) = delete;
    ArchiveHandle &operator=(const ArchiveHandle &) = delete;

    // Reads from `fd`, a regular file that stays the caller's and must stay
    // open. False with the reason as error_text() when the archive cannot
    // be read or is refused before the library reads it.
    bool open_fd(int fd);
    // Reads from `bytes`, which must outlive this object.
    bool open_memory(const QByteArray &bytes);

    // The next entry; what the caller left unread of the one before is
    // skipped block by block, within the bounds.
    Next next(Header &header);
    // At most `limit` bytes of the current entry's data into `bytes`.
    bool read_start(QByteArray &bytes, qsizetype limit);
    // The next block of the current entry's data: 1 with a block, 0 at its
    // end, -1 on failure. `offset` is where the block goes in the file (a
    // sparse file leaves holes between blocks).
    int read_block(const void *&data, std::size_t &size, std::int64_t &offset);
    // How many bytes of the archive file were read so far.
    std::int64_t archive_bytes_read() const;
    QString error_text() const;

    // Whether the file's first bytes are those of an archive or compression
    // this class reads, whatever comes after them (a damaged or refused
    // archive still is one).
    static bool starts_like_archive(int fd);

    struct Reader;

  private:
    bool open();
    bool drain();
    [[nodiscard]] bool within_bounds();
    void end_if_stopped() const;

    struct archive *archive_ = nullptr;
    std::unique_ptr<Reader> reader_;
};

} // namespace launchwright
