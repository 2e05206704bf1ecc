#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace launchwright {

// The libraries an ELF program names in its dynamic section (DT_NEEDED),
// as written there ("libX11.so.6"), for the ELF file open as `fd` (of
// `file_size` bytes). Nothing when it is no ELF file, is linked statically,
// or its headers are damaged: an answer, not a failure. Bounded whatever the
// file says: at most NEEDED_LIMIT names of at most NEEDED_NAME_LIMIT bytes
// are read (longer names are left out), and the tables it reads are small.
// 32- and 64-bit files of either byte order are read.
std::optional<std::vector<QByteArray>> elf_needed(int fd, std::uint64_t file_size);

// What an ELF program links, told apart from a file that is none: a
// program linked statically names no library.
struct ElfLinks final {
    bool linked_statically = false;
    std::vector<QByteArray> needed;
};

// The same reading, with a program linked statically as an answer of its
// own; nothing for a file that is no ELF program or is damaged.
std::optional<ElfLinks> elf_links(int fd, std::uint64_t file_size);
// The same for a whole file held in memory (a program read out of an
// archive).
std::optional<ElfLinks> elf_links(const QByteArray &bytes);

// Whether `name`, as a program names a library it links ("libX11.so.6"), is
// one for drawing windows (X11, XCB, Wayland, GTK, Qt's GUI, SDL, GLFW, ...).
bool is_window_library(const QByteArray &name);

// Whether the program links such a library: false for one that links none
// (a command, a server, a program linked statically); nothing when not known.
std::optional<bool> links_window_library(const std::optional<ElfLinks> &links);

inline constexpr std::size_t NEEDED_LIMIT = 1024;
inline constexpr std::size_t NEEDED_NAME_LIMIT = 255;

} // namespace launchwright
