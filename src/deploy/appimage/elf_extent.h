#pragma once

#include <cstdint>

namespace launchwright {

// An ELF file's identification bytes: the magic, then class, data order and
// version; bytes 8 to 10 are free for the system's use, and an AppImage of
// type 2 marks itself there with 'A', 'I', 2.
inline constexpr int ELF_IDENT_SIZE = 16;

// Whether `ident`, the first ELF_IDENT_SIZE bytes of a file, opens an ELF file
// that carries the AppImage type 2 mark.
bool has_appimage_type2_mark(const unsigned char *ident);

// Where the ELF file open as `fd` (of `file_size` bytes) ends: the furthest
// of the end of its header, of its program and section header tables, and
// of every segment and section that occupies bytes in the file. Anything
// after it was appended. 32- and 64-bit files of either byte order are read.
// Throws DeployError with the reason (not naming the file) when a header is
// damaged or describes bytes beyond the end of the file.
std::uint64_t elf_extent(int fd, std::uint64_t file_size);

} // namespace launchwright
