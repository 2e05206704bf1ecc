#include "deploy/appimage/elf_needed.h"

#include "deploy/appimage/elf_extent.h"
#include "deploy/system/posix.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace launchwright {

namespace {

constexpr unsigned char ELF_MAGIC[] = {0x7f, 'E', 'L', 'F'};
constexpr int CLASS_32 = 1;
constexpr int CLASS_64 = 2;
constexpr int DATA_LITTLE = 1;
constexpr int DATA_BIG = 2;
constexpr std::uint64_t SEGMENT_LOAD = 1;
constexpr std::uint64_t SEGMENT_DYNAMIC = 2;
constexpr std::uint64_t TAG_NULL = 0;
constexpr std::uint64_t TAG_NEEDED = 1;
constexpr std::uint64_t TAG_STRTAB = 5;
constexpr std::uint64_t TAG_STRSZ = 10;
// Real programs have a dozen segments and a few dozen dynamic entries; a
// table past these is not a program's, and is not read.
constexpr std::uint64_t SEGMENT_LIMIT = 4096;
constexpr std::uint64_t SEGMENT_ENTRY_LIMIT = 256;
constexpr std::uint64_t DYNAMIC_LIMIT = 1u << 20;

struct Layout final {
    bool wide;
    bool big_endian;
};

std::uint64_t field(const Layout &layout, const unsigned char *bytes, int size)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        const unsigned char byte = bytes[layout.big_endian ? i : size - 1 - i];
        value = (value << 8) | byte;
    }
    return value;
}

// A field that is 4 bytes wide in a 32-bit file and 8 in a 64-bit one.
std::uint64_t address(const Layout &layout, const unsigned char *bytes)
{
    return field(layout, bytes, layout.wide ? 8 : 4);
}

// The file the headers are read from: open as a descriptor, or held in
// memory (a program inside an archive, read out of it).
struct Source final {
    int fd = -1;
    const QByteArray *bytes = nullptr;
    std::uint64_t file_size = 0;
};

// `size` bytes at `offset`, when they lie inside the file and can be read.
std::optional<std::vector<unsigned char>> read_range(const Source &source, std::uint64_t offset, std::uint64_t size)
{
    const std::uint64_t file_size = source.file_size;
    if (offset > file_size || size > file_size - offset)
        return std::nullopt;
    std::vector<unsigned char> bytes(size);
    if (source.bytes) {
        // An empty range has no storage to copy into (data() may be null).
        if (size != 0)
            std::memcpy(bytes.data(), source.bytes->constData() + offset, size);
        return bytes;
    }
    std::size_t done = 0;
    while (done < size) {
        std::size_t got = 0;
        if (read_some_at(source.fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done), got) != 0 ||
            got == 0)
            return std::nullopt;
        done += got;
    }
    return bytes;
}

struct Segment final {
    std::uint64_t offset;
    std::uint64_t address;
    std::uint64_t file_size;
};

// Where in the file the memory address `where` is loaded from.
std::optional<std::uint64_t> file_offset_of(const std::vector<Segment> &loads, std::uint64_t where)
{
    for (const Segment &load : loads) {
        if (where >= load.address && where - load.address < load.file_size)
            return load.offset + (where - load.address);
    }
    return std::nullopt;
}

std::optional<ElfLinks> read_links(const Source &source)
{
    const std::uint64_t file_size = source.file_size;
    const auto ident = read_range(source, 0, ELF_IDENT_SIZE);
    if (!ident || std::memcmp(ident->data(), ELF_MAGIC, sizeof ELF_MAGIC) != 0)
        return std::nullopt;
    const int elf_class = (*ident)[4];
    const int data = (*ident)[5];
    if ((elf_class != CLASS_32 && elf_class != CLASS_64) || (data != DATA_LITTLE && data != DATA_BIG))
        return std::nullopt;
    const Layout layout{.wide = elf_class == CLASS_64, .big_endian = data == DATA_BIG};
    const auto header = read_range(source, 0, layout.wide ? 64 : 52);
    if (!header)
        return std::nullopt;
    const unsigned char *h = header->data();
    const std::uint64_t program_offset = address(layout, h + (layout.wide ? 0x20 : 0x1c));
    const std::uint64_t program_entry = field(layout, h + (layout.wide ? 0x36 : 0x2a), 2);
    const std::uint64_t program_count = field(layout, h + (layout.wide ? 0x38 : 0x2c), 2);
    const std::uint64_t program_minimum = layout.wide ? 56 : 32;
    if (program_count == 0 || program_count > SEGMENT_LIMIT || program_entry < program_minimum ||
        program_entry > SEGMENT_ENTRY_LIMIT)
        return std::nullopt;
    const auto programs = read_range(source, program_offset, program_count * program_entry);
    if (!programs)
        return std::nullopt;

    std::vector<Segment> loads;
    std::optional<Segment> dynamic;
    for (std::uint64_t i = 0; i < program_count; ++i) {
        const unsigned char *entry = programs->data() + i * program_entry;
        const std::uint64_t type = field(layout, entry, 4);
        const Segment segment{
            .offset = address(layout, entry + (layout.wide ? 0x08 : 0x04)),
            .address = address(layout, entry + (layout.wide ? 0x10 : 0x08)),
            .file_size = address(layout, entry + (layout.wide ? 0x20 : 0x10)),
        };
        if (type == SEGMENT_LOAD)
            loads.push_back(segment);
        else if (type == SEGMENT_DYNAMIC && !dynamic)
            dynamic = segment;
    }
    // A program linked statically has no dynamic section, and names nothing.
    if (!dynamic)
        return ElfLinks{.linked_statically = true, .needed = {}};
    const std::uint64_t entry_size = layout.wide ? 16 : 8;
    const auto table =
        read_range(source, dynamic->offset, std::min(dynamic->file_size, DYNAMIC_LIMIT) / entry_size * entry_size);
    if (!table)
        return std::nullopt;

    std::vector<std::uint64_t> needed;
    std::optional<std::uint64_t> strings_address;
    std::uint64_t strings_size = 0;
    for (std::size_t at = 0; at + entry_size <= table->size(); at += entry_size) {
        const std::uint64_t tag = address(layout, table->data() + at);
        const std::uint64_t value = address(layout, table->data() + at + entry_size / 2);
        if (tag == TAG_NULL)
            break;
        if (tag == TAG_NEEDED && needed.size() < NEEDED_LIMIT)
            needed.push_back(value);
        else if (tag == TAG_STRTAB)
            strings_address = value;
        else if (tag == TAG_STRSZ)
            strings_size = value;
    }
    if (!strings_address)
        return std::nullopt;
    const auto strings_offset = file_offset_of(loads, *strings_address);
    if (!strings_offset)
        return std::nullopt;

    std::vector<QByteArray> names;
    for (const std::uint64_t name_offset : needed) {
        if (name_offset >= strings_size)
            continue;
        // The name and its ending NUL, never past the table or the file.
        const std::uint64_t start = *strings_offset + name_offset;
        if (*strings_offset > file_size || name_offset > file_size - *strings_offset)
            continue;
        const std::uint64_t room =
            std::min({strings_size - name_offset, file_size - start, std::uint64_t{NEEDED_NAME_LIMIT + 1}});
        const auto bytes = read_range(source, start, room);
        if (!bytes)
            continue;
        const auto end = std::find(bytes->begin(), bytes->end(), 0);
        if (end == bytes->end() || end == bytes->begin())
            continue;
        names.push_back(QByteArray(reinterpret_cast<const char *>(bytes->data()), end - bytes->begin()));
    }
    return ElfLinks{.linked_statically = false, .needed = std::move(names)};
}

// The libraries a program links to draw its own windows, as the start of
// the names programs give in DT_NEEDED. A toolkit's program links the
// toolkit itself, which is enough to know it by.
constexpr const char *WINDOW_LIBRARIES[] = {
    "libX11.so", "libxcb.so", "libwayland-client.so", "libgtk-",      "libgdk-",   "libSDL", "libglfw.so", "libfltk",
    "libtk8",    "libwx_gtk", "libsfml-window",       "libraylib.so", "libcef.so",
};

} // namespace

std::optional<ElfLinks> elf_links(int fd, std::uint64_t file_size)
{
    return read_links(Source{.fd = fd, .bytes = nullptr, .file_size = file_size});
}

std::optional<ElfLinks> elf_links(const QByteArray &bytes)
{
    return read_links(Source{.fd = -1, .bytes = &bytes, .file_size = static_cast<std::uint64_t>(bytes.size())});
}

std::optional<std::vector<QByteArray>> elf_needed(int fd, std::uint64_t file_size)
{
    std::optional<ElfLinks> links = elf_links(fd, file_size);
    if (!links || links->linked_statically)
        return std::nullopt;
    return std::move(links->needed);
}

bool is_window_library(const QByteArray &name)
{
    for (const char *start : WINDOW_LIBRARIES) {
        if (name.startsWith(start))
            return true;
    }
    // Qt's GUI module: libQtGui.so.4, libQt5Gui.so.5, libQt6Gui.so.6.
    static const QRegularExpression qt_gui(QStringLiteral("^libQt\\d*Gui\\.so"));
    return qt_gui.match(QString::fromLatin1(name)).hasMatch();
}

std::optional<bool> links_window_library(const std::optional<ElfLinks> &links)
{
    if (!links)
        return std::nullopt;
    return std::any_of(links->needed.begin(), links->needed.end(), is_window_library);
}

} // namespace launchwright
