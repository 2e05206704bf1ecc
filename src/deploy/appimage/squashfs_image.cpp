#include "deploy/appimage/squashfs_image.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/posix.h"

#include <QCoreApplication>

#include <sqfs/block.h>
#include <sqfs/compressor.h>
#include <sqfs/data_reader.h>
#include <sqfs/dir.h>
#include <sqfs/error.h>
#include <sqfs/inode.h>
#include <sqfs/io.h>
#include <sqfs/meta_reader.h>
#include <sqfs/super.h>

#include <algorithm>
#include <deque>
#include <optional>

namespace launchwright {

namespace {

// A folder with more entries than this is not an application's top folder;
// the limit keeps a crafted listing from being walked for long.
constexpr int ENTRY_LIMIT = 10000;
// Links followed in one lookup before it counts as a loop.
constexpr int LINK_LIMIT = 16;
constexpr std::uint32_t LINK_TARGET_LIMIT = 4096;

struct Freer final {
    void operator()(void *pointer) const noexcept { sqfs_free(pointer); }
};
struct Destroyer final {
    void operator()(void *object) const noexcept { sqfs_destroy(object); }
};
using Inode = std::unique_ptr<sqfs_inode_generic_t, Freer>;

// The library reads through this file object: the image's bytes, offset by
// where the image starts, and nothing past the file's end. It never writes.
struct OffsetFile final {
    sqfs_file_t base;
    int fd;
    std::uint64_t offset;
    std::uint64_t size;
};

int read_at(sqfs_file_t *file, sqfs_u64 position, void *buffer, size_t size)
{
    const auto *self = reinterpret_cast<OffsetFile *>(file);
    if (position > self->size || size > self->size - position)
        return SQFS_ERROR_OUT_OF_BOUNDS;
    auto *bytes = static_cast<char *>(buffer);
    std::size_t done = 0;
    while (done < size) {
        std::size_t got = 0;
        const auto at = static_cast<off_t>(self->offset + position + done);
        if (read_some_at(self->fd, bytes + done, size - done, at, got) != 0 || got == 0)
            return SQFS_ERROR_IO;
        done += got;
    }
    return 0;
}

int refuse_write(sqfs_file_t *, sqfs_u64, const void *, size_t)
{
    return SQFS_ERROR_IO;
}

sqfs_u64 size_of(const sqfs_file_t *file)
{
    return reinterpret_cast<const OffsetFile *>(file)->size;
}

int refuse_truncate(sqfs_file_t *, sqfs_u64)
{
    return SQFS_ERROR_IO;
}

// The object lives inside SquashfsImage::State, so destroying it frees nothing.
void keep(sqfs_object_t *)
{
}

QString library_error(int code)
{
    switch (code) {
    case SQFS_ERROR_ALLOC:
        return QCoreApplication::translate("launchwright::SquashfsImage", "out of memory");
    case SQFS_ERROR_IO:
        return QCoreApplication::translate("launchwright::SquashfsImage", "its bytes cannot be read");
    case SQFS_ERROR_COMPRESSOR:
        return QCoreApplication::translate("launchwright::SquashfsImage", "its compressed data is damaged");
    case SQFS_ERROR_UNSUPPORTED:
        return QCoreApplication::translate("launchwright::SquashfsImage",
                                           "it uses a SquashFS feature this program cannot read");
    case SQFS_ERROR_OUT_OF_BOUNDS:
        return QCoreApplication::translate("launchwright::SquashfsImage", "it points past its own end");
    // The library spells these two with SFQS.
    case SFQS_ERROR_SUPER_MAGIC:
    case SFQS_ERROR_SUPER_VERSION:
    case SQFS_ERROR_SUPER_BLOCK_SIZE:
        return QCoreApplication::translate("launchwright::SquashfsImage", "no SquashFS image follows its runtime");
    default:
        return QCoreApplication::translate("launchwright::SquashfsImage", "it is damaged (error %1)").arg(-code);
    }
}

void check(int code, const char *doing)
{
    if (code < 0)
        throw DeployError(
            QCoreApplication::translate("launchwright::SquashfsImage", "its SquashFS image cannot be read (%1: %2)")
                .arg(QCoreApplication::translate("launchwright::SquashfsImage", doing), library_error(code)));
}

bool is_folder(const sqfs_inode_generic_t &inode)
{
    return inode.base.type == SQFS_INODE_DIR || inode.base.type == SQFS_INODE_EXT_DIR;
}

bool is_link(const sqfs_inode_generic_t &inode)
{
    return inode.base.type == SQFS_INODE_SLINK || inode.base.type == SQFS_INODE_EXT_SLINK;
}

bool is_file(const sqfs_inode_generic_t &inode)
{
    return inode.base.type == SQFS_INODE_FILE || inode.base.type == SQFS_INODE_EXT_FILE;
}

std::deque<std::string> components(const std::string &path)
{
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            parts.emplace_back(path, start, slash - start);
        start = slash + 1;
    }
    return parts;
}

// The library reads what the image's tables say, and sizes its allocations
// by the counts in them: a fragment table of 2^32 entries, a file that
// claims exabytes (its list of blocks), a link target of 4 GiB. These
// bounds are checked before the library is asked to read anything, so a
// crafted image costs at most a few tens of MiB and fails at once.
constexpr std::uint64_t NO_TABLE = ~std::uint64_t(0);
constexpr std::uint64_t META_BLOCK = SQFS_META_BLOCK_SIZE;
// 16 MiB of fragment entries: an image with a million fragment blocks holds
// far more small files than any application.
constexpr std::uint32_t FRAGMENT_LIMIT = 1u << 20;
constexpr std::uint64_t FRAGMENT_ENTRY_SIZE = 16;
// A folder's index has one entry per 8 KiB of its listing; one within
// ENTRY_LIMIT entries needs a few hundred.
constexpr std::uint32_t FOLDER_INDEX_LIMIT = 1024;
// A metadata block's two-byte header: the stored size, and this bit when
// the block is stored uncompressed.
constexpr std::uint16_t META_UNCOMPRESSED = 0x8000;

std::uint64_t little_endian(const unsigned char *bytes, int size)
{
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// The size of the list of block locations that follows a table of
// `table_bytes` bytes: one 8-byte location per metadata block.
std::uint64_t index_size(std::uint64_t table_bytes)
{
    return (table_bytes + META_BLOCK - 1) / META_BLOCK * 8;
}

[[noreturn]] void refuse_table(const char *what)
{
    throw DeployError(
        QCoreApplication::translate("launchwright::SquashfsImage", "its SquashFS %1 lies outside the image")
            .arg(QCoreApplication::translate("launchwright::SquashfsImage", what)));
}

void check_index_fits(std::uint64_t start, std::uint64_t table_bytes, std::uint64_t used, const char *what)
{
    if (start > used || index_size(table_bytes) > used - start)
        refuse_table(what);
}

// What an inode's fixed part says, read before the library reads the rest,
// whose length that part decides.
struct InodeHead final {
    std::uint16_t type = 0;
    // A file's size, a link target's length, a folder's index count.
    std::uint64_t extent = 0;
};

struct Lookup final {
    Inode inode;
    // A file larger than the limit asked for: its inode is not read.
    bool too_large = false;
};

} // namespace

struct SquashfsImage::State final {
    OffsetFile file{};
    sqfs_super_t super{};
    std::unique_ptr<sqfs_compressor_t, Destroyer> compressor;
    std::unique_ptr<sqfs_meta_reader_t, Destroyer> inodes;
    std::unique_ptr<sqfs_meta_reader_t, Destroyer> listings;
    std::unique_ptr<sqfs_data_reader_t, Destroyer> data;

    sqfs_file_t *io() { return &file.base; }

    void read_bytes(std::uint64_t position, unsigned char *buffer, std::size_t size)
    {
        check(io()->read_at(io(), position, buffer, size), QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "tables"));
    }

    // Every table the image names starts inside it and has room for its
    // list of block locations; the fragment table, which the library reads
    // whole, is also held to a ceiling and its blocks to their places.
    void check_tables()
    {
        const sqfs_super_t &s = super;
        const std::uint64_t used = s.bytes_used;
        if (s.directory_table_start >= used)
            refuse_table(QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "directory table"));
        if (s.inode_table_start >= s.directory_table_start ||
            (s.root_inode_ref >> 16) >= s.directory_table_start - s.inode_table_start)
            refuse_table(QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "inode table"));
        check_index_fits(s.id_table_start, std::uint64_t(s.id_count) * 4, used,
                         QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "ID table"));
        if (s.export_table_start != NO_TABLE)
            check_index_fits(s.export_table_start, std::uint64_t(s.inode_count) * 8, used,
                             QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "export table"));
        // As the library, which then reads no fragment table either.
        if (s.fragment_entry_count == 0 || (s.flags & SQFS_FLAG_NO_FRAGMENTS) || s.fragment_table_start == NO_TABLE)
            return;
        if (s.fragment_entry_count > FRAGMENT_LIMIT)
            throw DeployError(QCoreApplication::translate(
                                  "launchwright::SquashfsImage",
                                  "its SquashFS fragment table has %1 entries, more than this program reads (%2)")
                                  .arg(s.fragment_entry_count)
                                  .arg(FRAGMENT_LIMIT));
        const std::uint64_t table_bytes = std::uint64_t(s.fragment_entry_count) * FRAGMENT_ENTRY_SIZE;
        check_index_fits(s.fragment_table_start, table_bytes, used,
                         QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "fragment table"));
        // The table's blocks lie one after the other between the folder
        // listings and their own list of locations. A list that names one
        // block many times would have the library decompress it again and
        // again into a table far larger than the image.
        std::vector<unsigned char> index(index_size(table_bytes));
        read_bytes(s.fragment_table_start, index.data(), index.size());
        std::uint64_t free_from = s.directory_table_start;
        for (std::size_t at = 0; at < index.size(); at += 8) {
            const std::uint64_t block = little_endian(index.data() + at, 8);
            unsigned char header[2] = {};
            if (block < free_from || block > s.fragment_table_start || s.fragment_table_start - block < sizeof header)
                throw DeployError(QCoreApplication::translate("launchwright::SquashfsImage",
                                                              "its SquashFS fragment table is damaged"));
            read_bytes(block, header, sizeof header);
            const std::uint64_t stored = little_endian(header, 2) & ~std::uint64_t(META_UNCOMPRESSED);
            free_from = block + sizeof header + stored;
            if (stored == 0 || stored > META_BLOCK || free_from > s.fragment_table_start)
                throw DeployError(QCoreApplication::translate("launchwright::SquashfsImage",
                                                              "its SquashFS fragment table is damaged"));
        }
    }

    InodeHead head_at(std::uint64_t block, std::size_t offset)
    {
        // The common 16 bytes, then at most 18 of the type's own fields.
        unsigned char bytes[16 + 24] = {};
        check(sqfs_meta_reader_seek(inodes.get(), super.inode_table_start + block, offset),
              QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "entry"));
        check(sqfs_meta_reader_read(inodes.get(), bytes, 16),
              QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "entry"));
        InodeHead head;
        head.type = static_cast<std::uint16_t>(little_endian(bytes, 2));
        // The fields after the common 16 bytes, as far as the one needed.
        const auto field = [&](std::size_t at, int size) {
            check(sqfs_meta_reader_read(inodes.get(), bytes + 16, at + std::size_t(size)),
                  QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "entry"));
            return little_endian(bytes + 16 + at, size);
        };
        switch (head.type) {
        case SQFS_INODE_FILE:
            head.extent = field(12, 4);
            break;
        case SQFS_INODE_EXT_FILE:
            head.extent = field(8, 8);
            break;
        case SQFS_INODE_SLINK:
        case SQFS_INODE_EXT_SLINK:
            head.extent = field(4, 4);
            break;
        case SQFS_INODE_EXT_DIR:
            head.extent = field(16, 2);
            break;
        default:
            break;
        }
        return head;
    }

    // The inode at `reference` (its block in the inode table, then its
    // offset in that block), read only when its variable part is small.
    Lookup inode_at(std::uint64_t reference, std::uint64_t file_limit)
    {
        const std::uint64_t block = reference >> 16;
        const std::size_t offset = reference & 0xffff;
        const InodeHead head = head_at(block, offset);
        switch (head.type) {
        case SQFS_INODE_FILE:
        case SQFS_INODE_EXT_FILE:
            if (head.extent > file_limit)
                return {nullptr, true};
            break;
        case SQFS_INODE_SLINK:
        case SQFS_INODE_EXT_SLINK:
            if (head.extent > LINK_TARGET_LIMIT)
                return {};
            break;
        case SQFS_INODE_EXT_DIR:
            if (head.extent > FOLDER_INDEX_LIMIT)
                throw DeployError(QCoreApplication::translate("launchwright::SquashfsImage",
                                                              "a folder in its SquashFS image has more than %1 entries")
                                      .arg(ENTRY_LIMIT));
            break;
        default:
            break;
        }
        sqfs_inode_generic_t *inode = nullptr;
        check(sqfs_meta_reader_read_inode(inodes.get(), &super, block, offset, &inode),
              QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "entry"));
        return {Inode(inode), false};
    }

    Inode root()
    {
        Lookup top = inode_at(super.root_inode_ref, 0);
        if (!top.inode || !is_folder(*top.inode))
            throw DeployError(
                QCoreApplication::translate("launchwright::SquashfsImage", "its SquashFS image has no top folder"));
        return std::move(top.inode);
    }

    // Calls `visit(name)` for each entry of `folder` until it returns true,
    // and gives that entry's inode reference; nothing when none was chosen.
    template <typename Visit> std::optional<std::uint64_t> walk(const sqfs_inode_generic_t &folder, Visit visit)
    {
        sqfs_readdir_state_t position{};
        check(sqfs_readdir_state_init(&position, &super, &folder),
              QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "folder"));
        for (int count = 0;; ++count) {
            if (count >= ENTRY_LIMIT)
                throw DeployError(QCoreApplication::translate("launchwright::SquashfsImage",
                                                              "a folder in its SquashFS image has more than %1 entries")
                                      .arg(ENTRY_LIMIT));
            sqfs_dir_entry_t *raw = nullptr;
            sqfs_u64 reference = 0;
            const int read = sqfs_meta_reader_readdir(listings.get(), &position, &raw, nullptr, &reference);
            check(read, QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "folder"));
            if (read > 0)
                return std::nullopt;
            const std::unique_ptr<sqfs_dir_entry_t, Freer> entry(raw);
            // The name is stored without its terminating zero, its length
            // less one.
            const std::string name(reinterpret_cast<const char *>(entry->name), std::size_t(entry->size) + 1);
            if (visit(name))
                return reference;
        }
    }

    Lookup child(const sqfs_inode_generic_t &folder, const std::string &name, std::uint64_t file_limit)
    {
        const std::optional<std::uint64_t> reference =
            walk(folder, [&name](const std::string &entry) { return entry == name; });
        if (!reference)
            return {};
        return inode_at(*reference, file_limit);
    }
};

SquashfsImage::SquashfsImage(int fd, std::uint64_t offset, std::uint64_t file_size) : state_(std::make_unique<State>())
{
    if (offset >= file_size)
        throw DeployError(
            QCoreApplication::translate("launchwright::SquashfsImage", "no SquashFS image follows its runtime"));
    OffsetFile &file = state_->file;
    file.base.base.destroy = keep;
    file.base.base.copy = nullptr;
    file.base.read_at = read_at;
    file.base.write_at = refuse_write;
    file.base.get_size = size_of;
    file.base.truncate = refuse_truncate;
    file.fd = fd;
    file.offset = offset;
    file.size = file_size - offset;

    check(sqfs_super_read(&state_->super, state_->io()),
          QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "super block"));
    if (state_->super.bytes_used > file.size)
        throw DeployError(
            QCoreApplication::translate("launchwright::SquashfsImage", "its SquashFS image is cut short"));
    state_->check_tables();

    sqfs_compressor_config_t config{};
    check(sqfs_compressor_config_init(&config, static_cast<SQFS_COMPRESSOR>(state_->super.compression_id),
                                      state_->super.block_size, SQFS_COMP_FLAG_UNCOMPRESS),
          QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "compressor"));
    sqfs_compressor_t *compressor = nullptr;
    check(sqfs_compressor_create(&config, &compressor), QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "compressor"));
    state_->compressor.reset(compressor);
    if (state_->super.flags & SQFS_FLAG_COMPRESSOR_OPTIONS)
        check(compressor->read_options(compressor, state_->io()),
              QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "compressor options"));

    const sqfs_super_t &super = state_->super;
    state_->inodes.reset(
        sqfs_meta_reader_create(state_->io(), compressor, super.inode_table_start, super.directory_table_start));
    state_->listings.reset(
        sqfs_meta_reader_create(state_->io(), compressor, super.directory_table_start, super.bytes_used));
    state_->data.reset(sqfs_data_reader_create(state_->io(), super.block_size, compressor, 0));
    if (!state_->inodes || !state_->listings || !state_->data)
        throw DeployError(QCoreApplication::translate("launchwright::SquashfsImage", "out of memory"));
    check(sqfs_data_reader_load_fragment_table(state_->data.get(), &state_->super),
          QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "fragment table"));
}

SquashfsImage::~SquashfsImage() = default;

std::vector<std::string> SquashfsImage::top_names()
{
    const Inode root = state_->root();
    std::vector<std::string> names;
    state_->walk(*root, [&names](const std::string &name) {
        names.push_back(name);
        return false;
    });
    return names;
}

SquashfsImage::FileRead SquashfsImage::read_file(const std::string &path, std::uint64_t limit)
{
    // The folders from the top down to where the lookup stands, so that ".."
    // in a link's target can go back up, and never above the top.
    std::vector<Inode> trail;
    trail.push_back(state_->root());
    std::deque<std::string> pending = components(path);
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            if (trail.size() == 1)
                return {Outcome::LeavesImage, {}};
            // "file/.." names nothing, as on any file system.
            if (!is_folder(*trail.back()))
                return {};
            trail.pop_back();
            continue;
        }
        if (!is_folder(*trail.back()))
            return {};
        Lookup found = state_->child(*trail.back(), name, limit);
        if (found.too_large)
            return {pending.empty() ? Outcome::TooLarge : Outcome::Missing, {}};
        if (!found.inode)
            return {};
        Inode inode = std::move(found.inode);
        if (is_link(*inode)) {
            if (++links > LINK_LIMIT)
                throw DeployError(QCoreApplication::translate("launchwright::SquashfsImage",
                                                              "links inside its SquashFS image loop at %1")
                                      .arg(QString::fromStdString(path)));
            const std::uint32_t size = inode->base.type == SQFS_INODE_SLINK ? inode->data.slink.target_size
                                                                            : inode->data.slink_ext.target_size;
            if (size == 0 || size > LINK_TARGET_LIMIT || size > inode->payload_bytes_used)
                return {};
            const std::string target(reinterpret_cast<const char *>(inode->extra), size);
            // An absolute target means the host's file system, not the image.
            if (target.front() == '/')
                return {Outcome::LeavesImage, {}};
            std::deque<std::string> rest = components(target);
            rest.insert(rest.end(), pending.begin(), pending.end());
            pending = std::move(rest);
            continue;
        }
        trail.push_back(std::move(inode));
    }
    const sqfs_inode_generic_t &found = *trail.back();
    if (trail.size() == 1 || !is_file(found))
        return {};
    sqfs_u64 size = 0;
    check(sqfs_inode_get_file_size(&found, &size), QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "file"));
    if (size > limit)
        return {Outcome::TooLarge, {}};
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const sqfs_s32 got = sqfs_data_reader_read(state_->data.get(), &found, static_cast<sqfs_u64>(done),
                                                   bytes.data() + done, static_cast<sqfs_u32>(bytes.size() - done));
        check(got, QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "file"));
        if (got == 0)
            throw DeployError(
                QCoreApplication::translate("launchwright::SquashfsImage", "its SquashFS image is cut short"));
        done += got;
    }
    return {Outcome::Found, std::move(bytes)};
}

} // namespace launchwright
