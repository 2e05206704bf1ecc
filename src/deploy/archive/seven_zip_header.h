#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <stop_token>

namespace launchwright {

// Reads exactly `size` bytes at `offset` of the archive file into `bytes`;
// false when the file holds fewer there.
using ReadArchiveAt = std::function<bool(std::uint64_t offset, std::size_t size, QByteArray &bytes)>;

// What a 7z archive's list of files may cost before libarchive is handed
// it: libarchive decodes the whole list, and makes room for every entry it
// declares, before it returns the first entry.
inline constexpr std::uint64_t SEVEN_ZIP_HEADER_LIMIT = std::uint64_t(64) << 20;
// The largest dictionary xz -9 (and 7-Zip's strongest setting) uses; an
// LZMA dictionary is memory the unpacking fills.
inline constexpr std::uint64_t DICTIONARY_LIMIT = std::uint64_t(64) << 20;
// The most memory 7-Zip's strongest PPMd setting uses.
inline constexpr std::uint64_t PPMD_MEMORY_LIMIT = std::uint64_t(192) << 20;

// Why the 7z archive of `file_size` bytes that `read` reads must not be
// handed to libarchive, as a reason for "Cannot read the archive %1: %2.",
// or an empty text when its list of files is within bounds: the list lies
// inside the file and is at most SEVEN_ZIP_HEADER_LIMIT bytes, unpacked
// (here, bounded, from LZMA, LZMA2 or stored) when it is packed; it declares
// at most LISTING_ENTRY_LIMIT files and data streams; every LZMA or LZMA2
// dictionary it asks for is at most DICTIONARY_LIMIT and every PPMd model
// at most PPMD_MEMORY_LIMIT. An encrypted list is refused. Throws
// stopped_text() when `stop` is raised while the list is unpacked.
QString seven_zip_refusal(const ReadArchiveAt &read, std::uint64_t file_size, const std::stop_token &stop);

// The text for a dictionary larger than DICTIONARY_LIMIT.
QString dictionary_refusal();

} // namespace launchwright
