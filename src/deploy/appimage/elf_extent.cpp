#include "deploy/appimage/elf_extent.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/posix.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <vector>

namespace launchwright {

namespace {

constexpr unsigned char ELF_MAGIC[] = {0x7f, 'E', 'L', 'F'};
constexpr int CLASS_32 = 1;
constexpr int CLASS_64 = 2;
constexpr int DATA_LITTLE = 1;
constexpr int DATA_BIG = 2;
// A section of this type (.bss) takes memory but no bytes of the file.
constexpr std::uint32_t SECTION_NOBITS = 8;
// The program header count that says the real one is in section 0's sh_info.
constexpr std::uint32_t PROGRAM_COUNT_ESCAPE = 0xffff;
// A header table larger than this is not one a real program has; reading it
// whole would only let a crafted file make us allocate without bound.
constexpr std::uint64_t TABLE_LIMIT = 16u << 20;

// The fields of the ELF header and of one table entry that the extent
// depends on, at their offsets for the file's class.
struct Layout final {
    bool wide;
    bool big_endian;
    std::uint64_t header_size;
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

void read_exactly(int fd, std::uint64_t offset, unsigned char *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        std::size_t got = 0;
        if (const int error = read_some_at(fd, buffer + done, size - done, static_cast<off_t>(offset + done), got))
            throw DeployError(error_description(error));
        if (got == 0)
            throw DeployError(
                QCoreApplication::translate("launchwright::ElfExtent", "the file ends inside its ELF headers"));
        done += got;
    }
}

// The table of `count` entries of `entry_size` bytes at `offset`, read whole
// after checking that it lies inside the file.
std::vector<unsigned char> read_table(int fd, std::uint64_t file_size, std::uint64_t offset, std::uint64_t count,
                                      std::uint64_t entry_size, std::uint64_t minimum_entry, const char *what)
{
    if (count == 0)
        return {};
    if (entry_size < minimum_entry)
        throw DeployError(QCoreApplication::translate("launchwright::ElfExtent", "its ELF %1 entries are too small")
                              .arg(QCoreApplication::translate("launchwright::ElfExtent", what)));
    const std::uint64_t size = count * entry_size; // both at most 2^32, so no overflow
    if (size > TABLE_LIMIT || offset > file_size || size > file_size - offset)
        throw DeployError(QCoreApplication::translate("launchwright::ElfExtent", "its ELF %1 lies outside the file")
                              .arg(QCoreApplication::translate("launchwright::ElfExtent", what)));
    std::vector<unsigned char> table(size);
    read_exactly(fd, offset, table.data(), table.size());
    return table;
}

// The end of `size` bytes at `offset`, refused when it is past the file's end.
std::uint64_t checked_end(std::uint64_t offset, std::uint64_t size, std::uint64_t file_size, const char *what)
{
    if (offset > file_size || size > file_size - offset)
        throw DeployError(QCoreApplication::translate("launchwright::ElfExtent", "an ELF %1 lies outside the file")
                              .arg(QCoreApplication::translate("launchwright::ElfExtent", what)));
    return offset + size;
}

} // namespace

bool has_appimage_type2_mark(const unsigned char *ident)
{
    return std::memcmp(ident, ELF_MAGIC, sizeof ELF_MAGIC) == 0 && ident[8] == 'A' && ident[9] == 'I' && ident[10] == 2;
}

std::uint64_t elf_extent(int fd, std::uint64_t file_size)
{
    unsigned char header[64] = {};
    if (file_size < ELF_IDENT_SIZE)
        throw DeployError(
            QCoreApplication::translate("launchwright::ElfExtent", "the file ends inside its ELF headers"));
    read_exactly(fd, 0, header, ELF_IDENT_SIZE);
    const int elf_class = header[4];
    const int data = header[5];
    if ((elf_class != CLASS_32 && elf_class != CLASS_64) || (data != DATA_LITTLE && data != DATA_BIG))
        throw DeployError(QCoreApplication::translate("launchwright::ElfExtent",
                                                      "its ELF header names an unknown class or byte order"));
    Layout layout{.wide = elf_class == CLASS_64, .big_endian = data == DATA_BIG, .header_size = 0};
    layout.header_size = layout.wide ? 64 : 52;
    if (file_size < layout.header_size)
        throw DeployError(
            QCoreApplication::translate("launchwright::ElfExtent", "the file ends inside its ELF headers"));
    read_exactly(fd, ELF_IDENT_SIZE, header + ELF_IDENT_SIZE, layout.header_size - ELF_IDENT_SIZE);

    // Offsets in the header: e_phoff, e_shoff, then the table geometry.
    const unsigned char *h = header;
    const std::uint64_t program_offset = address(layout, h + (layout.wide ? 0x20 : 0x1c));
    const std::uint64_t section_offset = address(layout, h + (layout.wide ? 0x28 : 0x20));
    const std::uint64_t program_entry = field(layout, h + (layout.wide ? 0x36 : 0x2a), 2);
    std::uint64_t program_count = field(layout, h + (layout.wide ? 0x38 : 0x2c), 2);
    const std::uint64_t section_entry = field(layout, h + (layout.wide ? 0x3a : 0x2e), 2);
    std::uint64_t section_count = field(layout, h + (layout.wide ? 0x3c : 0x30), 2);

    const std::uint64_t section_minimum = layout.wide ? 64 : 40;
    const std::uint64_t program_minimum = layout.wide ? 56 : 32;
    // More than 0xff00 sections, or 0xffff segments, are counted in section
    // 0 instead (sh_size and sh_info), which is then read first.
    if (section_offset != 0 && (section_count == 0 || program_count == PROGRAM_COUNT_ESCAPE)) {
        const std::vector<unsigned char> first =
            read_table(fd, file_size, section_offset, 1, section_entry, section_minimum,
                       QT_TRANSLATE_NOOP("launchwright::ElfExtent", "section header table"));
        if (section_count == 0)
            section_count = address(layout, first.data() + (layout.wide ? 0x20 : 0x14));
        if (program_count == PROGRAM_COUNT_ESCAPE)
            program_count = field(layout, first.data() + (layout.wide ? 0x2c : 0x1c), 4);
        if (section_count > 0xffffffffu)
            throw DeployError(QCoreApplication::translate("launchwright::ElfExtent",
                                                          "its ELF section header table lies outside the file"));
    }

    std::uint64_t end = layout.header_size;
    const std::vector<unsigned char> programs =
        read_table(fd, file_size, program_offset, program_count, program_entry, program_minimum,
                   QT_TRANSLATE_NOOP("launchwright::ElfExtent", "program header table"));
    if (program_count != 0)
        end = std::max(end, program_offset + program_count * program_entry);
    for (std::uint64_t i = 0; i < program_count; ++i) {
        const unsigned char *entry = programs.data() + i * program_entry;
        const std::uint64_t offset = address(layout, entry + (layout.wide ? 0x08 : 0x04));
        const std::uint64_t size = address(layout, entry + (layout.wide ? 0x20 : 0x10));
        if (size != 0)
            end = std::max(
                end, checked_end(offset, size, file_size, QT_TRANSLATE_NOOP("launchwright::ElfExtent", "segment")));
    }

    if (section_offset != 0) {
        const std::vector<unsigned char> sections =
            read_table(fd, file_size, section_offset, section_count, section_entry, section_minimum,
                       QT_TRANSLATE_NOOP("launchwright::ElfExtent", "section header table"));
        if (section_count != 0)
            end = std::max(end, section_offset + section_count * section_entry);
        for (std::uint64_t i = 0; i < section_count; ++i) {
            const unsigned char *entry = sections.data() + i * section_entry;
            const std::uint64_t type = field(layout, entry + 4, 4);
            const std::uint64_t offset = address(layout, entry + (layout.wide ? 0x18 : 0x10));
            const std::uint64_t size = address(layout, entry + (layout.wide ? 0x20 : 0x14));
            if (type != SECTION_NOBITS && size != 0)
                end = std::max(
                    end, checked_end(offset, size, file_size, QT_TRANSLATE_NOOP("launchwright::ElfExtent", "section")));
        }
    }
    return end;
}

} // namespace launchwright
