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

inline constexpr std::size_t NEEDED_LIMIT = 1024;
inline constexpr std::size_t NEEDED_NAME_LIMIT = 255;

} // namespace launchwright
