/*
 * Vets the list of files of a 7z archive by walking its bytes and keeping only the few values the
 * limits need. seven_zip_refusal calls check, which finds the list through the 32-byte start
 * header and reads it through a Cursor. A plain list goes straight to check_header; a packed one
 * first has its stream description read by streams_info, is unpacked in memory by unpack_header,
 * and then goes to check_header. A failed test throws Refused from whatever depth it occurs, and
 * seven_zip_refusal turns that into the returned text.
 */
#include "deploy/archive/seven_zip_header.h"

#include "deploy/archive/archive_listing.h"
#include "deploy/system/deploy_error.h"

#include <QCoreApplication>

#include <lzma.h>

#include <cstdlib>
#include <vector>

namespace launchwright {

namespace {

// The property ids of a 7z list of files.
enum Id : std::uint8_t {
    id_end = 0x00,
    id_header = 0x01,
    id_archive_properties = 0x02,
    id_additional_streams = 0x03,
    id_main_streams = 0x04,
    id_files = 0x05,
    id_pack_info = 0x06,
    id_unpack_info = 0x07,
    id_substreams = 0x08,
    id_size = 0x09,
    id_crc = 0x0a,
    id_folder = 0x0b,
    id_unpack_sizes = 0x0c,
    id_unpack_streams = 0x0d,
    id_encoded_header = 0x17,
};

// Positions stored in the archive count from the end of these bytes, so check adds this size to
// each before reading the file.
constexpr std::size_t START_HEADER_SIZE = 32;
// libarchive takes at most four coders in a folder; 7-Zip's own coders have
// at most four streams on either side.
constexpr std::uint64_t CODER_LIMIT = 4;
// With at most four coders, this caps a folder's stream totals at 128, so the sums and loops in
// folder stay small whatever the list claims.
constexpr std::uint64_t CODER_STREAM_LIMIT = 32;

// The lengths are given explicitly because this id is a single zero byte, which would otherwise be
// taken as the end of an empty string.
const QByteArray coder_copy("\x00", 1);
const QByteArray coder_lzma("\x03\x01\x01", 3);
const QByteArray coder_lzma2("\x21", 1);
const QByteArray coder_ppmd("\x03\x04\x01", 3);
const QByteArray coder_aes("\x06\xf1\x07\x01", 4);

// Why the archive is refused, thrown inside this unit only.
struct Refused final {
    QString reason;
};

// The callers wrap the sentence in QT_TRANSLATE_NOOP with this same context: the macro lets Qt's
// tools find the literal, and the lookup happens here at run time. Both contexts must stay equal
// or the translation is not found.
QString text(const char *sentence)
{
    return QCoreApplication::translate("launchwright::ArchiveListing", sentence);
}

[[noreturn]] void damaged()
{
    throw Refused{text(QT_TRANSLATE_NOOP("launchwright::ArchiveListing", "its list of files is damaged"))};
}

// The limit is passed as the number for %n, so a translation can choose its plural form.
[[noreturn]] void too_many()
{
    throw Refused{QCoreApplication::translate("launchwright::ArchiveListing", "it lists more than %n entries", nullptr,
                                              int(LISTING_ENTRY_LIMIT))};
}

[[noreturn]] void not_read()
{
    throw Refused{text(QT_TRANSLATE_NOOP("launchwright::ArchiveListing",
                                         "its list of files is packed in a way this program does not read"))};
}

[[noreturn]] void cut_short()
{
    throw Refused{text(
        QT_TRANSLATE_NOOP("launchwright::ArchiveListing", "it is cut short: its list of files lies beyond its end"))};
}

// Reads `count` bytes starting at `at`, last byte first, so each earlier byte lands lower: 00 00
// 01 00 gives 65536. The caller must have made sure that the bytes exist, and `count` may be at
// most 8.
std::uint64_t little_endian(const QByteArray &bytes, qsizetype at, int count)
{
    std::uint64_t value = 0;
    for (int k = count - 1; k >= 0; --k)
        value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + k));
    return value;
}

// Reads the list's bytes, each read checked against its end.
class Cursor final {
  public:
    // Only a reference is kept, so the array must outlive the cursor; a temporary must not be
    // passed.
    explicit Cursor(const QByteArray &bytes) : bytes_(bytes) {}

    std::uint8_t byte()
    {
        if (at_ >= bytes_.size())
            damaged();
        return static_cast<std::uint8_t>(bytes_.at(at_++));
    }

    // The format's variable-length number: the leading one bits of the
    // first byte say how many bytes follow, little-endian; the rest of the
    // first byte is the highest part.
    std::uint64_t number()
    {
        // For example, 0x81 0x02 has one leading one bit, so one byte follows: 2 is the low part,
        // and the remaining bits of the first byte add 1 << 8, giving 258.
        const std::uint8_t first = byte();
        std::uint64_t value = 0;
        unsigned mask = 0x80;
        for (int k = 0; k < 8; ++k) {
            if ((first & mask) == 0)
                return value | (std::uint64_t(first & (mask - 1)) << (8 * k));
            value |= std::uint64_t(byte()) << (8 * k);
            mask >>= 1;
        }
        // Reached only when the first byte is 0xff: all eight following bytes form the value and
        // the first byte adds nothing.
        return value;
    }

    // A count of items that each take at least one byte of the list.
    std::uint64_t count(std::uint64_t limit)
    {
        // The limit is applied before the caller loops or makes room for the items, so a few bytes
        // that declare a huge count cost nothing.
        const std::uint64_t value = number();
        if (value > limit)
            too_many();
        return value;
    }

    QByteArray take(std::uint64_t size)
    {
        // Compared with what is left instead of added to the position, so a size near the top of
        // 64 bits cannot wrap past the test. It also means that the casts below fit.
        if (size > std::uint64_t(bytes_.size() - at_))
            damaged();
        const QByteArray part = bytes_.mid(at_, qsizetype(size));
        at_ += qsizetype(size);
        return part;
    }

    void skip(std::uint64_t size) { take(size); }

  private:
    const QByteArray &bytes_;
    qsizetype at_ = 0;
};

struct Coder final {
    QByteArray id;
    QByteArray properties;
    // The stream counts stay at one each unless the coder's flags say that they are stored.
    std::uint64_t in_streams = 1;
    std::uint64_t out_streams = 1;
};

struct Folder final {
    std::vector<Coder> coders;
    // One size for each output stream of all the coders, in the order they are listed.
    std::vector<std::uint64_t> unpack_sizes;
    // Kept for substreams, where a folder of one stream with its own CRC has no second one listed.
    bool has_crc = false;
};

// What streams_info gathers. Only a packed list needs the result, to find and unpack itself; for
// the plain list's streams it is dropped once the checks have run.
struct Streams final {
    std::uint64_t pack_position = 0;
    std::vector<std::uint64_t> pack_sizes;
    std::vector<Folder> folders;
};

// A list of CRCs for `count` items: which are given, then the given ones.
std::vector<bool> digests(Cursor &cursor, std::uint64_t count)
{
    // A non-zero first byte means that every item has a CRC, and no bit list follows.
    std::vector<bool> defined(count, true);
    if (cursor.byte() == 0) {
        std::uint8_t bits = 0;
        for (std::uint64_t k = 0; k < count; ++k) {
            // The bits come highest first, with a new byte for every eight items: for ten items
            // two bytes are read, and item 9 is bit 0x40 of the second.
            if (k % 8 == 0)
                bits = cursor.byte();
            defined[k] = (bits & (0x80 >> (k % 8))) != 0;
        }
    }
    std::uint64_t given = 0;
    for (const bool one : defined)
        given += one ? 1 : 0;
    // The CRC values are not compared with anything; they are four bytes each and are passed over
    // to reach the next id.
    cursor.skip(4 * given);
    return defined;
}

// The sizes are optional, so pack_sizes may stay empty even when streams are declared; check tests
// for that before it uses the first.
void pack_info(Cursor &cursor, Streams &streams)
{
    streams.pack_position = cursor.number();
    const std::uint64_t count = cursor.count(LISTING_ENTRY_LIMIT);
    std::uint8_t id = cursor.byte();
    if (id == id_size) {
        for (std::uint64_t k = 0; k < count; ++k)
            streams.pack_sizes.push_back(cursor.number());
        id = cursor.byte();
    }
    if (id == id_crc) {
        digests(cursor, count);
        id = cursor.byte();
    }
    if (id != id_end)
        damaged();
}

// The dictionary or model an LZMA, LZMA2 or PPMd coder asks for, checked
// before libarchive makes it.
void check_coder(const Coder &coder)
{
    // Stays 0 for a coder that has no dictionary here, such as stored data or PPMd, and then
    // passes the test at the end.
    std::uint64_t dictionary = 0;
    if (coder.id == coder_lzma) {
        // One byte of other settings comes before the four that hold the dictionary size.
        if (coder.properties.size() < 5)
            damaged();
        dictionary = little_endian(coder.properties, 1, 4);
    } else if (coder.id == coder_lzma2) {
        if (coder.properties.isEmpty())
            damaged();
        // The byte encodes sizes in steps of alternating 2 and 3 times a power of two: 28 gives 2
        // << 25, which is 64 MiB and just allowed, while 29 gives 3 << 25, which is 96 MiB and
        // refused. Values above 40 have no meaning.
        const unsigned bits = static_cast<std::uint8_t>(coder.properties.at(0));
        if (bits > 40)
            damaged();
        dictionary = bits == 40 ? 0xffffffffu : std::uint64_t(2 | (bits & 1)) << (bits / 2 + 11);
    } else if (coder.id == coder_ppmd) {
        if (coder.properties.size() < 5)
            damaged();
        if (little_endian(coder.properties, 1, 4) > PPMD_MEMORY_LIMIT)
            throw Refused{QCoreApplication::translate("launchwright::ArchiveListing",
                                                      "its PPMd compression needs more than %1 MiB of memory")
                              .arg(PPMD_MEMORY_LIMIT >> 20)};
    }
    if (dictionary > DICTIONARY_LIMIT)
        throw Refused{dictionary_refusal()};
}

Folder folder(Cursor &cursor)
{
    Folder folder;
    const std::uint64_t coders = cursor.number();
    if (coders == 0 || coders > CODER_LIMIT)
        not_read();
    std::uint64_t in_total = 0;
    std::uint64_t out_total = 0;
    for (std::uint64_t k = 0; k < coders; ++k) {
        // The low four bits are the length of the id, 0x10 says that stream counts follow, and
        // 0x20 that properties follow.
        const std::uint8_t flags = cursor.byte();
        // Alternative methods were never written by any packer.
        if ((flags & 0x80) != 0)
            damaged();
        Coder coder;
        coder.id = cursor.take(flags & 0x0f);
        if ((flags & 0x10) != 0) {
            coder.in_streams = cursor.number();
            coder.out_streams = cursor.number();
            if (coder.in_streams > CODER_STREAM_LIMIT || coder.out_streams > CODER_STREAM_LIMIT)
                not_read();
        }
        if ((flags & 0x20) != 0)
            coder.properties = cursor.take(cursor.number());
        // Done as each coder is read, so the limits hold for every folder in the list, including
        // the one that packs the list itself.
        check_coder(coder);
        in_total += coder.in_streams;
        out_total += coder.out_streams;
        folder.coders.push_back(std::move(coder));
    }
    // All outputs but one feed an input of another coder, so there must be at least that many
    // inputs. This also keeps the subtraction for `packed` from wrapping.
    if (out_total == 0 || in_total < out_total - 1)
        damaged();
    // Each link between coders is a pair of stream indexes, read only to move past them.
    for (std::uint64_t k = 0; k + 1 < out_total; ++k) {
        cursor.number();
        cursor.number();
    }
    // Inputs that no link feeds come from the archive itself. Two coders with one input and one
    // output each have one link and so one packed stream; indexes are listed only when there are
    // several.
    const std::uint64_t packed = in_total - (out_total - 1);
    if (packed > 1) {
        for (std::uint64_t k = 0; k < packed; ++k)
            cursor.number();
    }
    return folder;
}

void unpack_info(Cursor &cursor, Streams &streams)
{
    if (cursor.byte() != id_folder)
        damaged();
    const std::uint64_t count = cursor.count(LISTING_ENTRY_LIMIT);
    // Folders kept in another stream are not read by libarchive either.
    if (cursor.byte() != 0)
        not_read();
    for (std::uint64_t k = 0; k < count; ++k)
        streams.folders.push_back(folder(cursor));
    if (cursor.byte() != id_unpack_sizes)
        damaged();
    // The sizes of all folders follow together after the last folder, which is why this is a
    // second loop.
    for (Folder &one : streams.folders) {
        std::uint64_t outs = 0;
        for (const Coder &coder : one.coders)
            outs += coder.out_streams;
        for (std::uint64_t k = 0; k < outs; ++k)
            one.unpack_sizes.push_back(cursor.number());
    }
    std::uint8_t id = cursor.byte();
    if (id == id_crc) {
        const std::vector<bool> defined = digests(cursor, count);
        for (std::uint64_t k = 0; k < count; ++k)
            streams.folders[k].has_crc = defined[k];
        id = cursor.byte();
    }
    if (id != id_end)
        damaged();
}

void substreams(Cursor &cursor, const Streams &streams)
{
    // Without an explicit list of counts, each folder holds exactly one stream.
    std::vector<std::uint64_t> counts(streams.folders.size(), 1);
    std::uint8_t id = cursor.byte();
    if (id == id_unpack_streams) {
        // Each stream becomes an entry in libarchive's own tables.
        std::uint64_t total = 0;
        for (std::uint64_t &count : counts) {
            count = cursor.count(LISTING_ENTRY_LIMIT);
            total += count;
            // Tested after each addition, because counts that are each within the limit can still
            // exceed it together.
            if (total > LISTING_ENTRY_LIMIT)
                too_many();
        }
        id = cursor.byte();
    }
    if (id == id_size) {
        for (const std::uint64_t count : counts) {
            // The last size in a folder is not stored, since it is the folder's size less the
            // others; a count of 0 or 1 therefore reads nothing.
            for (std::uint64_t k = 1; k < count; ++k)
                cursor.number();
        }
        id = cursor.byte();
    }
    if (id == id_crc) {
        std::uint64_t unknown = 0;
        for (std::size_t k = 0; k < counts.size(); ++k) {
            // Only streams whose CRC is not already known from the folder are listed here. For
            // folders with 1 stream and a CRC, 3 streams, and 0 streams, that makes 3.
            if (counts[k] != 1 || !streams.folders[k].has_crc)
                unknown += counts[k];
        }
        digests(cursor, unknown);
        id = cursor.byte();
    }
    if (id != id_end)
        damaged();
}

// Each section is optional but their order is fixed: an id out of turn matches none of the later
// tests and ends as damaged. substreams must come after unpack_info, as it works from the folders
// read there.
Streams streams_info(Cursor &cursor)
{
    Streams streams;
    std::uint8_t id = cursor.byte();
    if (id == id_pack_info) {
        pack_info(cursor, streams);
        id = cursor.byte();
    }
    if (id == id_unpack_info) {
        unpack_info(cursor, streams);
        id = cursor.byte();
    }
    if (id == id_substreams) {
        substreams(cursor, streams);
        id = cursor.byte();
    }
    if (id != id_end)
        damaged();
    return streams;
}

// The plain list: its streams (whose coders are checked as they are read)
// and the number of files it declares.
void check_header(Cursor &cursor)
{
    std::uint8_t id = cursor.byte();
    if (id == id_archive_properties) {
        // Each property is a type byte, a size and that many bytes, and a zero type ends them.
        // Every pass takes bytes from the list, so the loop cannot outlast it.
        while (cursor.byte() != 0)
            cursor.skip(cursor.number());
        id = cursor.byte();
    }
    if (id == id_additional_streams) {
        streams_info(cursor);
        id = cursor.byte();
    }
    if (id == id_main_streams) {
        streams_info(cursor);
        id = cursor.byte();
    }
    // Reading stops at the number of files; their names and attributes are not looked at. A list
    // that ends here without files is accepted.
    if (id == id_files)
        cursor.count(LISTING_ENTRY_LIMIT);
    else if (id != id_end)
        damaged();
}

// Unpacks the packed list, `size` bytes from its one coder, reading the
// packed bytes a block at a time.
QByteArray unpack_header(const ReadArchiveAt &read, std::uint64_t at, std::uint64_t packed, const Coder &coder,
                         std::uint64_t size, const std::stop_token &stop)
{
    constexpr std::size_t block = 1 << 16;
    QByteArray input;
    if (coder.id == coder_copy) {
        // Stored bytes are the list itself, so both sizes must agree.
        if (packed != size || !read(at, std::size_t(size), input))
            damaged();
        return input;
    }
    lzma_filter filters[2] = {{coder.id == coder_lzma ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, nullptr},
                              {LZMA_VLI_UNKNOWN, nullptr}};
    // This turns the coder's property bytes into the options liblzma needs; the raw decoder gets
    // no other description of the data.
    if (lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const std::uint8_t *>(coder.properties.data()),
                               std::size_t(coder.properties.size())) != LZMA_OK)
        damaged();
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret started = lzma_raw_decoder(&stream, filters);
    // liblzma made the options with the C allocator.
    std::free(filters[0].options);
    if (started != LZMA_OK) {
        lzma_end(&stream);
        damaged();
    }
    // The caller has already held `size` to SEVEN_ZIP_HEADER_LIMIT, which bounds this allocation.
    QByteArray output(qsizetype(size), '\0');
    stream.next_out = reinterpret_cast<std::uint8_t *>(output.data());
    stream.avail_out = std::size_t(size);
    std::uint64_t used = 0;
    lzma_ret result = LZMA_OK;
    // The loop ends when the output is full and does not wait for an end marker, since the size is
    // known from the folder. A decoder error or a lack of input also ends it, with room left over.
    while (stream.avail_out > 0 && result == LZMA_OK) {
        if (stop.stop_requested()) {
            // The decoder's memory is released first, because stop_point leaves by an exception
            // and nothing else would free it.
            lzma_end(&stream);
            stop_point(stop);
        }
        // `input` is refilled only once the decoder has used all of it, since next_in points into
        // that buffer.
        if (stream.avail_in == 0) {
            const std::uint64_t count = std::min<std::uint64_t>(block, packed - used);
            if (count == 0 || !read(at + used, std::size_t(count), input))
                break;
            used += count;
            stream.next_in = reinterpret_cast<const std::uint8_t *>(input.constData());
            stream.avail_in = std::size_t(count);
        }
        result = lzma_code(&stream, LZMA_RUN);
    }
    const bool whole = stream.avail_out == 0;
    lzma_end(&stream);
    if (!whole)
        damaged();
    return output;
}

void check(const ReadArchiveAt &read, std::uint64_t file_size, const std::stop_token &stop)
{
    QByteArray start;
    if (!read(0, START_HEADER_SIZE, start))
        cut_short();
    // The start header holds the list's position in bytes 12 to 19 and its size in bytes 20 to 27.
    const std::uint64_t offset = little_endian(start, 12, 8);
    const std::uint64_t size = little_endian(start, 20, 8);
    // An empty archive has no list at all.
    if (size == 0)
        return;
    if (size > SEVEN_ZIP_HEADER_LIMIT)
        throw Refused{
            QCoreApplication::translate("launchwright::ArchiveListing", "its list of files is larger than %1 MiB")
                .arg(SEVEN_ZIP_HEADER_LIMIT >> 20)};
    // The offset is compared alone first, so that a huge one cannot wrap the sum around to a small
    // number.
    if (offset > file_size || START_HEADER_SIZE + offset + size > file_size)
        cut_short();
    QByteArray next;
    if (!read(START_HEADER_SIZE + offset, std::size_t(size), next))
        cut_short();
    Cursor cursor(next);
    const std::uint8_t id = cursor.byte();
    if (id == id_header) {
        check_header(cursor);
        return;
    }
    if (id != id_encoded_header)
        damaged();
    // A packed list: the streams that say how to unpack it, then the list.
    const Streams streams = streams_info(cursor);
    // The list must be packed as exactly one folder, and the size of its packed data must be
    // known.
    if (streams.folders.size() != 1 || streams.pack_sizes.empty())
        damaged();
    const Folder &folder = streams.folders.front();
    // Looked for before the number of coders is tested: an encrypted list may use a second coder
    // for compression, and would otherwise be refused with the less telling reason.
    for (const Coder &coder : folder.coders) {
        if (coder.id == coder_aes)
            throw Refused{
                text(QT_TRANSLATE_NOOP("launchwright::ArchiveListing",
                                       "its list of files is encrypted, and encrypted archives are not unpacked"))};
    }
    const Coder &coder = folder.coders.front();
    if (folder.coders.size() != 1 || coder.in_streams != 1 || coder.out_streams != 1 ||
        (coder.id != coder_copy && coder.id != coder_lzma && coder.id != coder_lzma2))
        not_read();
    // There is exactly one size here, as the single coder was just found to have one output
    // stream.
    const std::uint64_t unpacked = folder.unpack_sizes.front();
    if (unpacked > SEVEN_ZIP_HEADER_LIMIT)
        throw Refused{
            QCoreApplication::translate("launchwright::ArchiveListing", "its list of files is larger than %1 MiB")
                .arg(SEVEN_ZIP_HEADER_LIMIT >> 20)};
    const std::uint64_t packed = streams.pack_sizes.front();
    // Each value is tested alone before the sum, for the same reason as the list's offset above.
    if (streams.pack_position > file_size || packed > file_size ||
        START_HEADER_SIZE + streams.pack_position + packed > file_size)
        cut_short();
    const QByteArray header =
        unpack_header(read, START_HEADER_SIZE + streams.pack_position, packed, coder, unpacked, stop);
    Cursor inner(header);
    // libarchive unpacks one level only.
    if (inner.byte() != id_header)
        not_read();
    check_header(inner);
}

} // namespace

QString dictionary_refusal()
{
    return QCoreApplication::translate("launchwright::ArchiveListing",
                                       "it needs a dictionary larger than %1 MiB to unpack, more than xz -9 uses")
        .arg(DICTIONARY_LIMIT >> 20);
}

QString seven_zip_refusal(const ReadArchiveAt &read, std::uint64_t file_size, const std::stop_token &stop)
{
    // Only Refused becomes a text. The exception for a raised stop passes through to the caller,
    // so a stop is not mistaken for a fault in the archive.
    try {
        check(read, file_size, stop);
    } catch (const Refused &refused) {
        return refused.reason;
    }
    return QString();
}

} // namespace launchwright
