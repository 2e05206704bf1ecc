#pragma once

#include "deploy/archive/archive_listing.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <ctime>

struct archive;

namespace launchwright {

// One archive open for reading through libarchive, freed with this object.
// Only the formats and filters a program download comes in are enabled
// (tar, zip and 7z; gzip, bzip2, xz, lzma, zstd and lz4), each built into the
// library: a filter that would start an outside program is never asked for.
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

    ArchiveHandle();
    ~ArchiveHandle();
    ArchiveHandle(const ArchiveHandle &) = delete;
    ArchiveHandle &operator=(const ArchiveHandle &) = delete;

    // Reads from `fd`, which stays the caller's and must stay open.
    bool open_fd(int fd);
    // Reads from `bytes`, which must outlive this object.
    bool open_memory(const QByteArray &bytes);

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

  private:
    struct archive *archive_ = nullptr;
    bool failed_setup_ = false;
};

} // namespace launchwright
