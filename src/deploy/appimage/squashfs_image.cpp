#include "deploy/appimage/squashfs_image.h"

#include "deploy/deploy_error.h"
#include "deploy/system/posix.h"

#include <QCoreApplication>

#include <sqfs/compressor.h>
#include <sqfs/data_reader.h>
#include <sqfs/dir.h>
#include <sqfs/dir_reader.h>
#include <sqfs/error.h>
#include <sqfs/inode.h>
#include <sqfs/io.h>
#include <sqfs/super.h>

#include <algorithm>
#include <deque>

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

} // namespace

struct SquashfsImage::State final {
    OffsetFile file{};
    sqfs_super_t super{};
    std::unique_ptr<sqfs_compressor_t, Destroyer> compressor;
    std::unique_ptr<sqfs_dir_reader_t, Destroyer> folders;
    std::unique_ptr<sqfs_data_reader_t, Destroyer> data;

    sqfs_file_t *io() { return &file.base; }

    Inode root()
    {
        sqfs_inode_generic_t *inode = nullptr;
        check(sqfs_dir_reader_get_root_inode(folders.get(), &inode),
              QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "top folder"));
        return Inode(inode);
    }

    // Calls `visit(entry)` for each entry of `folder` until it returns true;
    // then the reader stands on that entry. False when none was chosen.
    template <typename Visit> bool walk(const sqfs_inode_generic_t &folder, Visit visit)
    {
        check(sqfs_dir_reader_open_dir(folders.get(), &folder, 0),
              QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "folder"));
        for (int count = 0;; ++count) {
            if (count >= ENTRY_LIMIT)
                throw DeployError(QCoreApplication::translate("launchwright::SquashfsImage",
                                                              "a folder in its SquashFS image has more than %1 entries")
                                      .arg(ENTRY_LIMIT));
            sqfs_dir_entry_t *raw = nullptr;
            const int read = sqfs_dir_reader_read(folders.get(), &raw);
            check(read, QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "folder"));
            if (read > 0)
                return false;
            const std::unique_ptr<sqfs_dir_entry_t, Freer> entry(raw);
            // The name is stored without its terminating zero, its length
            // less one.
            const std::string name(reinterpret_cast<const char *>(entry->name), std::size_t(entry->size) + 1);
            if (visit(name))
                return true;
        }
    }

    Inode child(const sqfs_inode_generic_t &folder, const std::string &name)
    {
        if (!walk(folder, [&name](const std::string &entry) { return entry == name; }))
            return nullptr;
        sqfs_inode_generic_t *inode = nullptr;
        check(sqfs_dir_reader_get_inode(folders.get(), &inode),
              QT_TRANSLATE_NOOP("launchwright::SquashfsImage", "entry"));
        return Inode(inode);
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

    state_->folders.reset(sqfs_dir_reader_create(&state_->super, compressor, state_->io(), 0));
    state_->data.reset(sqfs_data_reader_create(state_->io(), state_->super.block_size, compressor, 0));
    if (!state_->folders || !state_->data)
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
        Inode inode = state_->child(*trail.back(), name);
        if (!inode)
            return {};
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
