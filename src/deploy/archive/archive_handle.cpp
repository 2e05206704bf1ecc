#include "deploy/archive/archive_handle.h"

#include "deploy/archive/seven_zip_header.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/posix.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace launchwright {

namespace {

// What the archive's first bytes say it is.
enum class Packing { other, seven_zip, xz, lzma, gzip, bzip2, zstd, lz4 };

// How much of the archive file one read takes, and how much unpacked data
// one call hands on: small enough that the bounds are looked at often.
constexpr std::size_t READ_SIZE = 1 << 17;
constexpr std::size_t HEAD_SIZE = 512;

QString text(const char *sentence)
{
    return QCoreApplication::translate("launchwright::ArchiveListing", sentence);
}

// The header of an lzma file has no signature; libarchive takes the same
// signs: a valid properties byte, a dictionary of 2^n or 3 * 2^n bytes, and
// an unknown or plausible size.
bool lzma_alone(const QByteArray &start)
{
    if (start.size() < 13 || static_cast<std::uint8_t>(start.at(0)) > 224)
        return false;
    std::uint32_t dictionary = 0;
    for (int k = 4; k >= 1; --k)
        dictionary = (dictionary << 8) | static_cast<std::uint8_t>(start.at(k));
    if (dictionary < 4096)
        return false;
    const std::uint32_t top = dictionary & (~dictionary + 1);
    if (dictionary != top && dictionary != top * 3)
        return false;
    std::uint64_t size = 0;
    for (int k = 12; k >= 5; --k)
        size = (size << 8) | static_cast<std::uint8_t>(start.at(k));
    return size == ~std::uint64_t(0) || size < (std::uint64_t(1) << 40);
}

Packing packing_of(const QByteArray &start)
{
    if (start.startsWith(QByteArray("7z\xbc\xaf\x27\x1c", 6)))
        return Packing::seven_zip;
    if (start.startsWith(QByteArray("\xfd"
                                    "7zXZ\x00",
                                    6)))
        return Packing::xz;
    if (start.startsWith("\x1f\x8b"))
        return Packing::gzip;
    if (start.size() > 3 && start.startsWith("BZh") && start.at(3) >= '1' && start.at(3) <= '9')
        return Packing::bzip2;
    if (start.startsWith("\x28\xb5\x2f\xfd"))
        return Packing::zstd;
    if (start.startsWith("\x04\x22\x4d\x18") || start.startsWith("\x02\x21\x4c\x18"))
        return Packing::lz4;
    if (lzma_alone(start))
        return Packing::lzma;
    return Packing::other;
}

} // namespace

// The archive's bytes as libarchive reads them, through the callbacks below:
// from the file or memory, unpacked here first for xz and lzma, with the
// bounds looked at on every call.
struct ArchiveHandle::Reader final {
    Bounds bounds;
    QElapsedTimer clock;
    struct archive *archive = nullptr;

    int fd = -1;
    const QByteArray *memory = nullptr;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    std::uint64_t raw_read = 0;
    QByteArray raw;

    Packing packing = Packing::other;
    bool decoding = false;
    bool decoded_end = false;
    lzma_stream stream = LZMA_STREAM_INIT;
    QByteArray decoded;
    std::uint64_t decoded_total = 0;

    // Entry data handed out or skipped block by block.
    std::uint64_t data_bytes = 0;
    bool in_entry = false;
    QString refusal;
    bool stopped = false;

    // The position last reported to bounds.progress, and when.
    std::uint64_t reported = 0;
    QElapsedTimer report_clock;

    ~Reader()
    {
        if (decoding)
            lzma_end(&stream);
    }

    bool read_at(std::uint64_t offset, std::size_t count, QByteArray &bytes) const
    {
        if (offset > size || count > size - offset)
            return false;
        if (memory) {
            bytes = memory->mid(qsizetype(offset), qsizetype(count));
            return true;
        }
        bytes.resize(qsizetype(count));
        std::size_t got = 0;
        return read_some_at(fd, bytes.data(), count, off_t(offset), got) == 0 && got == count;
    }

    bool within_bounds()
    {
        if (stopped || !refusal.isEmpty())
            return false;
        if (bounds.stop.stop_requested()) {
            stopped = true;
            return false;
        }
        if (bounds.seconds > 0 && clock.elapsed() > qint64(bounds.seconds) * 1000) {
            refusal = QCoreApplication::translate("launchwright::ArchiveListing",
                                                  "listing it takes longer than %n seconds", nullptr, bounds.seconds);
            return false;
        }
        if (bounds.ratio_limit > 0) {
            // What a compression filter handed on; without one, the file's
            // own position moves with every seek and says nothing.
            const bool filtered = packing == Packing::gzip || packing == Packing::bzip2 || packing == Packing::zstd ||
                                  packing == Packing::lz4;
            const std::uint64_t handed_on =
                filtered && archive ? std::uint64_t(std::max<la_int64_t>(archive_filter_bytes(archive, 0), 0)) : 0;
            const std::uint64_t unpacked = std::max({decoded_total, data_bytes, handed_on});
            if (unpacked > bounds.ratio_floor && unpacked / bounds.ratio_limit > raw_read) {
                refusal = QCoreApplication::translate("launchwright::ArchiveListing",
                                                      "it unpacks to more than %1 times its size, as an archive "
                                                      "bomb does")
                              .arg(bounds.ratio_limit);
                return false;
            }
        }
        report();
        return true;
    }

    // The position in the file is how far the reading has come: a plain
    // tar or a zip moves on by seeking past what it skips, without reading
    // it. A zip reads its directory at the end first, so the report never
    // goes back.
    void report()
    {
        if (!bounds.progress || size == 0)
            return;
        const std::uint64_t done = std::min(position, size);
        if (done <= reported || (done - reported) < size / 100)
            return;
        if (report_clock.isValid() && report_clock.elapsed() < LISTING_PROGRESS_INTERVAL_MS)
            return;
        report_clock.start();
        reported = done;
        bounds.progress(done, size);
    }

    // The next bytes of the file: a pointer into memory, or a read into
    // `raw`. 0 at its end, -1 with errno's value in `error`.
    la_ssize_t read_raw(const void *&buffer, int &error)
    {
        const std::uint64_t count = position < size ? std::min<std::uint64_t>(READ_SIZE, size - position) : 0;
        if (memory) {
            buffer = memory->constData() + position;
        } else {
            raw.resize(READ_SIZE);
            std::size_t got = 0;
            if ((error = read_some_at(fd, raw.data(), std::size_t(count), off_t(position), got)) != 0)
                return -1;
            buffer = raw.constData();
            position += got;
            raw_read += got;
            return la_ssize_t(got);
        }
        position += count;
        raw_read += count;
        return la_ssize_t(count);
    }

    // The next unpacked block of an xz or lzma file, made here under the
    // memory limit: liblzma refuses a block whose dictionary would pass it
    // before it makes the dictionary.
    la_ssize_t decode(const void *&buffer)
    {
        if (decoded_end)
            return 0;
        decoded.resize(READ_SIZE);
        stream.next_out = reinterpret_cast<std::uint8_t *>(decoded.data());
        stream.avail_out = READ_SIZE;
        bool input_end = false;
        while (stream.avail_out == READ_SIZE) {
            if (stream.avail_in == 0 && !input_end) {
                const void *bytes = nullptr;
                int error = 0;
                const la_ssize_t count = read_raw(bytes, error);
                if (count < 0) {
                    refusal = error_description(error);
                    return -1;
                }
                input_end = count == 0;
                stream.next_in = static_cast<const std::uint8_t *>(bytes);
                stream.avail_in = std::size_t(count);
                if (!within_bounds())
                    return -1;
            }
            const lzma_ret result = lzma_code(&stream, input_end ? LZMA_FINISH : LZMA_RUN);
            if (result == LZMA_STREAM_END) {
                decoded_end = true;
                break;
            }
            if (result == LZMA_MEMLIMIT_ERROR) {
                refusal = dictionary_refusal();
                return -1;
            }
            if (result == LZMA_BUF_ERROR) {
                refusal = text(QT_TRANSLATE_NOOP("launchwright::ArchiveListing", "it is cut short"));
                return -1;
            }
            if (result != LZMA_OK) {
                refusal = text(QT_TRANSLATE_NOOP("launchwright::ArchiveListing", "its compressed data is damaged"));
                return -1;
            }
        }
        const std::size_t produced = READ_SIZE - stream.avail_out;
        decoded_total += produced;
        buffer = decoded.constData();
        return la_ssize_t(produced);
    }
};

namespace {

la_ssize_t on_read(struct archive *archive, void *data, const void **buffer)
{
    auto &reader = *static_cast<ArchiveHandle::Reader *>(data);
    if (!reader.within_bounds()) {
        archive_set_error(archive, ECANCELED, "%s", "stopped");
        return -1;
    }
    if (reader.decoding) {
        const la_ssize_t count = reader.decode(*buffer);
        if (count < 0)
            archive_set_error(archive, EINVAL, "%s", "refused");
        return count;
    }
    int error = 0;
    const la_ssize_t count = reader.read_raw(*buffer, error);
    if (count < 0)
        archive_set_error(archive, error, "%s", error_description(error).toLocal8Bit().constData());
    return count;
}

la_int64_t on_skip(struct archive *, void *data, la_int64_t request)
{
    auto &reader = *static_cast<ArchiveHandle::Reader *>(data);
    if (request <= 0)
        return 0;
    const std::uint64_t left = reader.position < reader.size ? reader.size - reader.position : 0;
    const std::uint64_t skipped = std::min<std::uint64_t>(std::uint64_t(request), left);
    reader.position += skipped;
    return la_int64_t(skipped);
}

la_int64_t on_seek(struct archive *, void *data, la_int64_t offset, int whence)
{
    auto &reader = *static_cast<ArchiveHandle::Reader *>(data);
    const la_int64_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? la_int64_t(reader.position)
                                                 : la_int64_t(reader.size);
    if (offset < -base || (offset > 0 && base > INT64_MAX - offset))
        return ARCHIVE_FATAL;
    reader.position = std::uint64_t(base + offset);
    return la_int64_t(reader.position);
}

} // namespace

ArchiveHandle::ArchiveHandle() : ArchiveHandle(Bounds{})
{
}

ArchiveHandle::ArchiveHandle(const Bounds &bounds) : reader_(std::make_unique<Reader>())
{
    reader_->bounds = bounds;
    reader_->clock.start();
}

ArchiveHandle::~ArchiveHandle()
{
    if (archive_)
        archive_read_free(archive_);
}

bool ArchiveHandle::open_fd(int fd)
{
    struct stat status = {};
    if (const int error = status_of_fd(fd, status)) {
        reader_->refusal = error_description(error);
        return false;
    }
    reader_->fd = fd;
    reader_->size = std::uint64_t(std::max<off_t>(status.st_size, 0));
    return open();
}

bool ArchiveHandle::open_memory(const QByteArray &bytes)
{
    reader_->memory = &bytes;
    reader_->size = std::uint64_t(bytes.size());
    return open();
}

bool ArchiveHandle::open()
{
    Reader &reader = *reader_;
    QByteArray start;
    reader.read_at(0, std::size_t(std::min<std::uint64_t>(HEAD_SIZE, reader.size)), start);
    reader.packing = packing_of(start);
    if (reader.packing == Packing::seven_zip) {
        // libarchive reads the whole list of files before the first entry:
        // what it declares is checked first.
        reader.refusal =
            seven_zip_refusal([&reader](std::uint64_t offset, std::size_t count,
                                        QByteArray &bytes) { return reader.read_at(offset, count, bytes); },
                              reader.size, reader.bounds.stop);
        if (!reader.refusal.isEmpty())
            return false;
    }
    archive_ = archive_read_new();
    reader.archive = archive_;
    if (!archive_)
        return false;
    int setup = ARCHIVE_OK;
    const auto enable = [&setup](int result) { setup = std::min(setup, result); };
    // Each reader is enabled alone for what the first bytes said, so that
    // nothing is unpacked twice over (a gzip inside a gzip) and a 7z is
    // read only where it was checked, at the start of the file.
    switch (reader.packing) {
    case Packing::seven_zip:
        enable(archive_read_support_format_7zip(archive_));
        break;
    case Packing::xz:
    case Packing::lzma: {
        const std::uint64_t memory = DICTIONARY_LIMIT + (std::uint64_t(1) << 20);
        const lzma_ret started = reader.packing == Packing::xz
                                     ? lzma_stream_decoder(&reader.stream, memory, LZMA_CONCATENATED)
                                     : lzma_alone_decoder(&reader.stream, memory);
        if (started != LZMA_OK)
            return false;
        reader.decoding = true;
        enable(archive_read_support_format_tar(archive_));
        break;
    }
    case Packing::gzip:
    case Packing::bzip2:
    case Packing::zstd:
    case Packing::lz4: {
        // A filter that libarchive would run as an outside program answers
        // ARCHIVE_WARNING; such a build is not trusted with hostile input.
        auto *filter = reader.packing == Packing::gzip    ? archive_read_support_filter_gzip
                       : reader.packing == Packing::bzip2 ? archive_read_support_filter_bzip2
                       : reader.packing == Packing::zstd  ? archive_read_support_filter_zstd
                                                          : archive_read_support_filter_lz4;
        enable(filter(archive_));
        enable(archive_read_support_format_tar(archive_));
        break;
    }
    case Packing::other:
        // A zip is read from its central directory, the only way that skips
        // an entry without unpacking it.
        enable(archive_read_support_format_tar(archive_));
        enable(archive_read_support_format_zip_seekable(archive_));
        break;
    }
    if (setup != ARCHIVE_OK)
        return false;
    archive_read_set_callback_data(archive_, reader_.get());
    archive_read_set_read_callback(archive_, on_read);
    if (!reader.decoding) {
        archive_read_set_skip_callback(archive_, on_skip);
        archive_read_set_seek_callback(archive_, on_seek);
    }
    if (archive_read_open1(archive_) != ARCHIVE_OK) {
        end_if_stopped();
        return false;
    }
    // The filter and the file itself: one more is a compression inside the
    // compression.
    if (archive_filter_count(archive_) > 2) {
        reader.refusal = text(QT_TRANSLATE_NOOP("launchwright::ArchiveListing", "it is compressed more than once"));
        return false;
    }
    return true;
}

void ArchiveHandle::end_if_stopped() const
{
    // The stop was seen inside libarchive's call, which could only fail.
    if (reader_->stopped)
        stop_point(reader_->bounds.stop);
}

bool ArchiveHandle::within_bounds()
{
    if (reader_->within_bounds())
        return true;
    if (reader_->stopped)
        stop_point(reader_->bounds.stop);
    return false;
}

bool ArchiveHandle::drain()
{
    Reader &reader = *reader_;
    reader.in_entry = false;
    // A plain tar or a zip skips by moving on in the file, without
    // unpacking; anything compressed is unpacked a block at a time.
    if (reader.packing == Packing::other)
        return archive_read_data_skip(archive_) == ARCHIVE_OK;
    for (;;) {
        const void *data = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int result = archive_read_data_block(archive_, &data, &size, &offset);
        if (result == ARCHIVE_EOF)
            return true;
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN)
            return false;
        reader.data_bytes += size;
        if (!within_bounds())
            return false;
    }
}

ArchiveHandle::Next ArchiveHandle::next(Header &header)
{
    if (!archive_)
        return Next::failed;
    if (reader_->in_entry && !drain()) {
        end_if_stopped();
        return Next::failed;
    }
    if (!within_bounds())
        return Next::failed;
    struct archive_entry *entry = nullptr;
    const int result = archive_read_next_header(archive_, &entry);
    if (result == ARCHIVE_EOF)
        return Next::end;
    // A warning (an unknown pax keyword, a name not in the locale's
    // character set) still gives a usable entry.
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
        end_if_stopped();
        return Next::failed;
    }
    reader_->in_entry = true;
    // The name's bytes as stored; libarchive gives the UTF-8 form only when
    // the raw one could not be made in this locale.
    const char *path = archive_entry_pathname(entry);
    if (!path)
        path = archive_entry_pathname_utf8(entry);
    header.path = QByteArray(path ? path : "");
    const mode_t type = archive_entry_filetype(entry);
    const char *hard_link = archive_entry_hardlink(entry);
    if (!hard_link)
        hard_link = archive_entry_hardlink_utf8(entry);
    header.link_target.clear();
    if (hard_link) {
        header.kind = ProgramEntry::Kind::hard_link;
        header.link_target = QByteArray(hard_link);
    } else if (type == AE_IFREG) {
        header.kind = ProgramEntry::Kind::file;
    } else if (type == AE_IFDIR) {
        header.kind = ProgramEntry::Kind::folder;
    } else if (type == AE_IFLNK) {
        header.kind = ProgramEntry::Kind::link;
        const char *target = archive_entry_symlink(entry);
        if (!target)
            target = archive_entry_symlink_utf8(entry);
        header.link_target = QByteArray(target ? target : "");
    } else {
        header.kind = ProgramEntry::Kind::other;
    }
    header.mode = archive_entry_perm(entry);
    const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    header.size = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    header.encrypted = archive_entry_is_encrypted(entry) != 0;
    header.has_mtime = archive_entry_mtime_is_set(entry) != 0;
    if (header.has_mtime)
        header.mtime = timespec{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)};
    return Next::entry;
}

bool ArchiveHandle::read_start(QByteArray &bytes, qsizetype limit)
{
    bytes.resize(limit);
    qsizetype got = 0;
    while (got < limit) {
        const std::size_t want = std::min<std::size_t>(std::size_t(limit - got), READ_SIZE);
        const la_ssize_t count = archive_read_data(archive_, bytes.data() + got, want);
        if (count < 0) {
            end_if_stopped();
            return false;
        }
        if (count == 0)
            break;
        got += count;
        reader_->data_bytes += std::uint64_t(count);
        if (!within_bounds())
            return false;
    }
    bytes.resize(got);
    return true;
}

int ArchiveHandle::read_block(const void *&data, std::size_t &size, std::int64_t &offset)
{
    la_int64_t at = 0;
    const int result = archive_read_data_block(archive_, &data, &size, &at);
    offset = at;
    if (result == ARCHIVE_EOF) {
        reader_->in_entry = false;
        return 0;
    }
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
        end_if_stopped();
        return -1;
    }
    reader_->data_bytes += size;
    return within_bounds() ? 1 : -1;
}

std::int64_t ArchiveHandle::archive_bytes_read() const
{
    return std::int64_t(reader_->raw_read);
}

QString ArchiveHandle::error_text() const
{
    if (!reader_->refusal.isEmpty())
        return reader_->refusal;
    const char *message = archive_ ? archive_error_string(archive_) : nullptr;
    if (!message)
        return text(QT_TRANSLATE_NOOP("launchwright::ArchiveListing", "it is no archive this program reads"));
    // libarchive's text is English and carries no full stop of its own.
    return QString::fromLocal8Bit(message);
}

bool ArchiveHandle::starts_like_archive(int fd)
{
    QByteArray start(HEAD_SIZE, '\0');
    std::size_t got = 0;
    if (read_some_at(fd, start.data(), HEAD_SIZE, 0, got) != 0)
        return false;
    start.resize(qsizetype(got));
    return packing_of(start) != Packing::other || start.startsWith("PK\x03\x04") ||
           start.mid(257, 5) == QByteArray("ustar");
}

} // namespace launchwright
