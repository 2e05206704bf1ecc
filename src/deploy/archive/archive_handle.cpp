#include "deploy/archive/archive_handle.h"

#include <QCoreApplication>

#include <archive.h>
#include <archive_entry.h>

namespace launchwright {

ArchiveHandle::ArchiveHandle() : archive_(archive_read_new())
{
    if (!archive_)
        return;
    // A filter that libarchive would run as an outside program answers
    // ARCHIVE_WARNING; such a build is not trusted with hostile input.
    for (auto *enable :
         {archive_read_support_filter_gzip, archive_read_support_filter_bzip2, archive_read_support_filter_xz,
          archive_read_support_filter_lzma, archive_read_support_filter_zstd, archive_read_support_filter_lz4}) {
        if (enable(archive_) != ARCHIVE_OK)
            failed_setup_ = true;
    }
    for (auto *enable :
         {archive_read_support_format_tar, archive_read_support_format_zip, archive_read_support_format_7zip}) {
        if (enable(archive_) != ARCHIVE_OK)
            failed_setup_ = true;
    }
}

ArchiveHandle::~ArchiveHandle()
{
    if (archive_)
        archive_read_free(archive_);
}

bool ArchiveHandle::open_fd(int fd)
{
    return archive_ && !failed_setup_ && archive_read_open_fd(archive_, fd, 1 << 17) == ARCHIVE_OK;
}

bool ArchiveHandle::open_memory(const QByteArray &bytes)
{
    return archive_ && !failed_setup_ &&
           archive_read_open_memory(archive_, bytes.constData(), static_cast<std::size_t>(bytes.size())) == ARCHIVE_OK;
}

ArchiveHandle::Next ArchiveHandle::next(Header &header)
{
    struct archive_entry *entry = nullptr;
    const int result = archive_read_next_header(archive_, &entry);
    if (result == ARCHIVE_EOF)
        return Next::end;
    // A warning (an unknown pax keyword, a name not in the locale's
    // character set) still gives a usable entry.
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN)
        return Next::failed;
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
        const la_ssize_t count = archive_read_data(archive_, bytes.data() + got, static_cast<std::size_t>(limit - got));
        if (count < 0)
            return false;
        if (count == 0)
            break;
        got += count;
    }
    bytes.resize(got);
    return true;
}

int ArchiveHandle::read_block(const void *&data, std::size_t &size, std::int64_t &offset)
{
    la_int64_t at = 0;
    const int result = archive_read_data_block(archive_, &data, &size, &at);
    offset = at;
    if (result == ARCHIVE_EOF)
        return 0;
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN)
        return -1;
    return 1;
}

std::int64_t ArchiveHandle::archive_bytes_read() const
{
    // The last filter, -1, is the file itself: what was read of it.
    return archive_filter_bytes(archive_, -1);
}

QString ArchiveHandle::error_text() const
{
    const char *text = archive_ ? archive_error_string(archive_) : nullptr;
    if (!text)
        return QCoreApplication::translate("launchwright::ArchiveListing", "it is no archive this program reads");
    // libarchive's text is English and carries no full stop of its own.
    return QString::fromLocal8Bit(text);
}

} // namespace launchwright
