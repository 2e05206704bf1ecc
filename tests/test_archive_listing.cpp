// Listing a program download: archives packed by the real tools list as
// they were packed, and hostile ones made byte by byte (a 7z whose list of
// files declares millions of entries, dictionaries of a gigabyte, bombs that
// unpack to gigabytes from kilobytes) are refused within a bounded memory
// and time, and end soon after a stop.

#include "archive_fixture.h"
#include "child_peak.h"
#include "deploy/archive/archive_listing.h"
#include "deploy/archive/listing_cache.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace launchwright;
using namespace Qt::StringLiterals;

namespace {

// Python that writes archives by hand: the 7z layout (a start header, the
// packed streams, the list of files, optionally packed with LZMA), tar
// headers, and the bytes that make each one hostile.
const QByteArray makers = R"(import bz2, gzip, lzma, struct, zlib

def num(v):
    for n in range(8):
        if v < (1 << (7 - n + 8 * n)):
            return bytes([((0xff << (8 - n)) & 0xff) | (v >> (8 * n))]) + (v & ((1 << (8 * n)) - 1)).to_bytes(n, 'little')
    return b'\xff' + v.to_bytes(8, 'little')

def seven(next_header, packed=b'', gap=0):
    start = struct.pack('<QQI', len(packed) + gap, len(next_header), zlib.crc32(next_header))
    with open(path, 'wb') as f:
        f.write(b'7z\xbc\xaf\x27\x1c\x00\x04' + struct.pack('<I', zlib.crc32(start)) + start + packed)
        f.seek(gap, 1)
        f.write(next_header)

def lzma1(data):
    return lzma.compress(data, format=lzma.FORMAT_RAW,
                         filters=[{'id': lzma.FILTER_LZMA1, 'dict_size': 1 << 20, 'lc': 3, 'lp': 0, 'pb': 2}])

def lzma_props(dictionary):
    return bytes([93]) + dictionary.to_bytes(4, 'little')

def coder(ident, props):
    if not props:
        return bytes([len(ident)]) + ident
    return bytes([0x20 | len(ident)]) + ident + num(len(props)) + props

def encoded(header, ident=b'\x03\x01\x01', props=lzma_props(1 << 20), size=None, cut=0):
    packed = lzma1(header)
    seven(b'\x17\x06' + num(0) + num(1) + b'\x09' + num(len(packed)) + b'\x00'
          + b'\x07\x0b' + num(1) + b'\x00' + num(1) + coder(ident, props)
          + b'\x0c' + num(len(header) if size is None else size) + b'\x00\x00', packed)
    os.truncate(path, os.path.getsize(path) - cut)

def empty_files(n):
    names = 'a\0'.encode('utf-16-le') * n
    bits = (n + 7) // 8
    return (b'\x01\x05' + num(n) + b'\x0e' + num(bits) + b'\xff' * bits
            + b'\x11' + num(len(names) + 1) + b'\x00' + names + b'\x00\x00')

def one_stream(size, ident, props, packed, gap=0):
    name = 'Tool/zeros\0'.encode('utf-16-le')
    seven(b'\x01\x04\x06' + num(0) + num(1) + b'\x09' + num(len(packed) + gap) + b'\x00'
          + b'\x07\x0b' + num(1) + b'\x00' + num(1) + coder(ident, props)
          + b'\x0c' + num(size) + b'\x00' + b'\x08\x00' + b'\x00'
          + b'\x05' + num(1) + b'\x11' + num(len(name) + 1) + b'\x00' + name + b'\x00\x00', packed, gap)

def tar_header(name, size, mode=0o644):
    i = tarfile.TarInfo(name); i.size = size; i.mode = mode
    return i.tobuf(format=tarfile.GNU_FORMAT)

def small_tar():
    return tar_header('Tool/tool', 10, 0o755) + b'#!/bin/sh\n' + bytes(502 + 1024)
)";

// Builds the whole message a refused archive must give, path included, so that hostile() compares
// the full text and not just a fragment of it. The archive has to be spelled as it was passed to
// list_archive.
QString cannot_read(const QString &archive, const QString &reason)
{
    return u"Cannot read the archive %1: %2."_s.arg(archive, reason);
}

// The listing's paths, or the failure's text.
QString listed(const QString &archive)
{
    try {
        const ProgramListing listing = list_archive(Path(archive));
        QStringList paths;
        for (const ProgramEntry &entry : listing.entries)
            paths << QString::fromUtf8(entry.path);
        // Sorted because the tests compare sets of paths and not the order in which a packer
        // stored them. The expected lists are sorted and joined with spaces in the same way, so no
        // path in these tests may contain a space.
        paths.sort();
        return paths.join(u' ');
    } catch (const DeployError &error) {
        // A failure comes back as ordinary text, so a test compares success and refusal through
        // the same string, also when this runs in a child process.
        return error.message();
    }
}

// Runs a tool to its end and returns an empty string on success, otherwise the program's name and
// what it wrote to its error output. Callers test for emptiness, and a program that could not be
// started counts as a failure too.
QString run_tool(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // The order matters: the exit status is looked at before the exit code, which means nothing
    // after a crash. Waiting ends after 60 seconds, so a hung tool fails the test instead of
    // blocking it.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + u": "_s + QString::fromLocal8Bit(process.readAllStandardError());
    return QString();
}

} // namespace

// Qt Test runs init() before and cleanup() after every data row, so each row works in a home that
// was started for it. A slot whose name ends in _data fills the table that the slot of the same
// name without the ending reads with QFETCH.
class TestArchiveListing final : public QObject {
    Q_OBJECT

  private:
    testing::HomeFixture home;

  private slots:
    void init()
    {
        QVERIFY(home.start());
        // A skip in init() keeps the test function from running, so a build without archive
        // support reports skipped rows and not failed ones.
        if (!archive_reading_available())
            QSKIP("This build does not read archives.");
    }
    void cleanup() { home.stop(); }

    // Every compression and 7z coder a packer writes by default or on
    // request still lists, its packed list of files included.
    void ordinary_archives_list_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("command");
        const QString seven_zip = u"--format=7zip"_s;
        // The first word of a command is the program and the rest its arguments. "-cf" stands last
        // because the test appends the archive's path right after it, then the folder to pack.
        for (const QString &method : {u"copy"_s, u"deflate"_s, u"bzip2"_s, u"lzma1"_s, u"lzma2"_s, u"ppmd"_s})
            QTest::newRow(qPrintable(u"7z "_s + method))
                << u"Tool.7z"_s
                << QStringList{u"bsdtar"_s, seven_zip, u"--options=7zip:compression="_s + method, u"-cf"_s};
        // The xz rows name no output: the test first packs a plain tar and then appends its path
        // to this command.
        QTest::newRow("tar.xz -9") << u"Tool.tar.xz"_s << QStringList{u"xz"_s, u"-9"_s};
        // The tree holds more than 420,000 bytes, so blocks of 64 KiB split the tar into at least
        // seven, and the listing has to carry on from one block to the next.
        QTest::newRow("tar.xz in blocks")
            << u"Tool.tar.xz"_s << QStringList{u"xz"_s, u"-T2"_s, u"--block-size=64KiB"_s};
        // The name says gzip while the content is lz4. The row lists only if the compression is
        // recognised from the bytes and not from the file's name.
        QTest::newRow("tar.lz4") << u"Tool.tar.gz"_s << QStringList{u"bsdtar"_s, u"--lz4"_s, u"-cf"_s};
        QTest::newRow("tar") << u"Tool.tar"_s << QStringList{u"bsdtar"_s, u"-cf"_s};
        QTest::newRow("zip") << u"Tool.zip"_s << QStringList{u"bsdtar"_s, u"--format=zip"_s, u"-cf"_s};
    }

    void ordinary_archives_list()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, command);
        const QString source = home.filePath(u"source"_s);
        QStringList tree{u"x:Tool/bin/tool"_s, u"f:Tool/share/tool.svg=<svg/>"_s};
        // File k holds k * 100 bytes: data0 is empty, data49 has 4,900, and together they come to
        // 122,500. The empty one covers an entry without content.
        for (int k = 0; k < 50; ++k)
            tree << u"f:Tool/share/data%1.txt=%2"_s.arg(k).arg(QString(k * 100, u'd'));
        QVERIFY(testing::write_tree(source, tree));
        QVERIFY(testing::write_file(source + u"/Tool/noise"_s, QByteArray(300000, 'n') + QByteArray::number(42)));
        const QString archive = home.filePath(name);
        QString failure;
        if (command.first() == u"xz") {
            const QString tar = home.filePath(u"Tool.tar"_s);
            // bsdtar runs inside the source folder and is given the relative name Tool, so the
            // stored paths start with "Tool" and not with the temporary home.
            failure = run_tool(u"bsdtar"_s, {u"-cf"_s, tar, u"Tool"_s}, source);
            // xz makes Tool.tar.xz beside it.
            if (failure.isEmpty())
                failure = run_tool(command.first(), command.mid(1) << tar, home.path());
        } else {
            failure = run_tool(command.first(), command.mid(1) << archive << u"Tool"_s, source);
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // Folders count as entries of their own, so three folders and three files stand here
        // before the fifty data files are added.
        QStringList expected{u"Tool"_s,       u"Tool/bin"_s,   u"Tool/bin/tool"_s,
                             u"Tool/noise"_s, u"Tool/share"_s, u"Tool/share/tool.svg"_s};
        for (int k = 0; k < 50; ++k)
            expected << u"Tool/share/data%1.txt"_s.arg(k);
        // Needed even though the names are added in number order: as text, data10 comes before
        // data2.
        expected.sort();
        QCOMPARE(listed(archive), expected.join(u' '));
    }

    // A listing kept for the profile serves the run only while the archive
    // is the very file it was read from: rewritten with the same size and
    // its old modification time, or replaced by a copy, it is read again.
    void kept_listing_only_for_the_same_file()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        const QString source = home.filePath(u"source"_s);
        QVERIFY(testing::write_tree(source, {u"x:Tool/tool"_s}));
        const QString archive = home.filePath(u"Tool.tar"_s);
        QCOMPARE(run_tool(u"bsdtar"_s, {u"-cf"_s, archive, u"Tool"_s}, source), QString());
        // The status is taken before the archive is read, so it describes the file no later than
        // the listing does.
        const auto before = status_of(Path(archive));
        QVERIFY(before);
        keep_listing(Path(archive), *before, list_archive(Path(archive)));
        // A file's times advance by the kernel's clock tick, a few
        // milliseconds: a change within the same tick keeps them.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (change == u"rewritten") {
            QFile file(archive);
            // ReadWrite opens the file without emptying it; WriteOnly alone would truncate it and
            // so change its size.
            QVERIFY(file.open(QIODevice::ReadWrite));
            // A tar with an entry and its closing blocks is longer than 600 bytes, so one byte
            // written here changes the content and leaves the size as it was.
            QVERIFY(file.seek(600));
            QVERIFY(file.write("x") == 1);
            // Closing writes out the buffered byte. It has to come before the times are set back,
            // or the late write would move the modification time again.
            file.close();
            // utimensat takes the access time first and the modification time second.
            const timespec times[2] = {before->st_atim, before->st_mtim};
            // This restores the modification time but cannot restore the change time, which the
            // kernel advances on this very call. With size, modification time and inode all as
            // before, the change time is what still tells the file apart.
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(archive).constData(), times, 0), 0);
        } else if (change == u"replaced") {
            // The copy is made beside the original while that still exists, so it has an inode of
            // its own; the rename then puts it under the old name with the same content and size.
            QVERIFY(QFile::copy(archive, archive + u".new"_s));
            QCOMPARE(
                ::rename(QFile::encodeName(archive + u".new"_s).constData(), QFile::encodeName(archive).constData()),
                0);
        }
        QCOMPARE(kept_listing(Path(archive)).has_value(), kept);
        // In the unchanged row a listing was still kept until here, so the check after it shows
        // that forgetting really drops it.
        forget_kept_listing();
        QVERIFY(!kept_listing(Path(archive)));
    }
    void kept_listing_only_for_the_same_file_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("unchanged") << u"none"_s << true;
        QTest::newRow("rewritten in place") << u"rewritten"_s << false;
        QTest::newRow("replaced by a copy") << u"replaced"_s << false;
    }

    // The listing says how far it read through the file: forward only,
    // never past the file's size, at most once a hundredth and no more
    // often than every 50 ms, for a compressed archive it unpacks and a
    // plain one it moves through by seeking.
    void progress_follows_the_bytes_read_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("tar.gz") << u"Tool.tar.gz"_s;
        QTest::newRow("tar") << u"Tool.tar"_s;
    }

    void progress_follows_the_bytes_read()
    {
        QFETCH(QString, name);
        const QString source = home.filePath(u"source"_s);
        QVERIFY(testing::write_tree(source, {u"x:Tool/bin/tool"_s}));
        // 24 MiB of random bytes barely compress, so the tar.gz is about as large as the tar and
        // both rows have a long way to read. The fixed seed gives the same bytes on each run.
        QByteArray noise(24 << 20, '\0');
        QRandomGenerator generator(7);
        // fillRange counts 32-bit words and not bytes, hence the division by 4: 25,165,824 bytes
        // are 6,291,456 words.
        generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        QVERIFY(testing::write_file(source + u"/Tool/share/noise"_s, noise));
        const QString archive = home.filePath(name);
        const QString failure = testing::pack(source, {u"Tool"_s}, archive);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The size of the packed file, since progress is measured in bytes read from it and not in
        // bytes unpacked.
        const auto size = std::uint64_t(QFileInfo(archive).size());

        struct Report {
            std::uint64_t done;
            std::uint64_t total;
            qint64 at;
        };
        std::vector<Report> reports;
        QElapsedTimer clock;
        clock.start();
        const ProgramListing listing =
            list_archive(Path(archive), {}, {}, [&](std::uint64_t done, std::uint64_t total) {
                reports.push_back({done, total, clock.elapsed()});
            });
        // The folders Tool, Tool/bin and Tool/share, and the files tool and noise.
        QCOMPARE(listing.entries.size(), std::size_t(5));
        QVERIFY(!reports.empty());
        QVERIFY(reports.size() <= 100);
        for (std::size_t k = 0; k < reports.size(); ++k) {
            QCOMPARE(reports[k].total, size);
            QVERIFY(reports[k].done > 0 && reports[k].done <= size);
            if (k == 0)
                continue;
            // For an archive of 25,000,000 bytes, two reports in a row must lie at least 250,000
            // bytes apart.
            QVERIFY(reports[k].done - reports[k - 1].done >= size / 100);
            // One millisecond of slack, because this clock and the one that paces the reports may
            // cut to whole milliseconds at different moments: a step of 50 ms there can read as 49
            // here.
            QVERIFY2(reports[k].at - reports[k - 1].at >= LISTING_PROGRESS_INTERVAL_MS - 1,
                     qPrintable(u"%1 ms apart"_s.arg(reports[k].at - reports[k - 1].at)));
        }
    }

    void hostile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("script");
        // The reason it is refused for; empty when it lists.
        QTest::addColumn<QString>("reason");

        // Shared by the four rows that declare a dictionary of 1 GiB, sixteen times the limit. The
        // data in them was packed with far less, so it is the declared size that has them refused.
        const QString dictionary = u"it needs a dictionary larger than 64 MiB to unpack, more than xz -9 uses"_s;
        // A million names of four bytes each and the bit field make a list of about 4 MB, well
        // under the 64 MiB limit, so it is the number of entries that is refused.
        QTest::newRow("7z declaring a million entries")
            << u"bomb.7z"_s << QByteArray("encoded(empty_files(1000000))\n") << u"it lists more than 500000 entries"_s;
        // Only the declared size is 100 MiB; the packed list really holds three entries. The
        // refusal must therefore come from the declaration, before room is made for it.
        QTest::newRow("7z with a 100 MiB list of files")
            << u"big.7z"_s << QByteArray("encoded(empty_files(3), size=100 << 20)\n")
            << u"its list of files is larger than 64 MiB"_s;
        // The list of files is written last, so taking 20 bytes off the end leaves a start header
        // that points past the end of the file.
        QTest::newRow("7z cut short") << u"short.7z"_s << QByteArray("encoded(empty_files(3), cut=20)\n")
                                      << u"it is cut short: its list of files lies beyond its end"_s;
        // Only the coder's id and properties differ from an ordinary list; the packed bytes are
        // still plain LZMA. The declared coder alone must lead to this message.
        QTest::newRow("7z with an encrypted list of files")
            << u"secret.7z"_s << QByteArray("encoded(empty_files(3), ident=b'\\x06\\xf1\\x07\\x01', props=b'\\0\\0')\n")
            << u"its list of files is encrypted, and encrypted archives are not unpacked"_s;
        QTest::newRow("7z with a 1 GiB LZMA dictionary")
            << u"dictionary.7z"_s
            << QByteArray("one_stream(32 << 20, b'\\x03\\x01\\x01', lzma_props(1 << 30), lzma1(bytes(32 << 20)))\n")
            << dictionary;
        // LZMA2 keeps its dictionary size in one byte: an even value b means 2 << (b / 2 + 11), so
        // 36 gives 2 << 29, which is 1 GiB.
        QTest::newRow("7z with a 1 GiB LZMA2 dictionary")
            << u"dictionary2.7z"_s << QByteArray("one_stream(1, b'\\x21', bytes([36]), b'\\0')\n") << dictionary;
        // Byte 16 is the dictionary size in the first block's header, which follows the 12-byte
        // stream header. The header's checksum in bytes 20 to 23 covers bytes 12 to 19 and is
        // computed anew, or the file would be refused as damaged before its dictionary mattered.
        QTest::newRow("tar.xz with a 1 GiB dictionary")
            << u"dictionary.tar.xz"_s
            << QByteArray("data = bytearray(lzma.compress(small_tar(), format=lzma.FORMAT_XZ,\n"
                          "    filters=[{'id': lzma.FILTER_LZMA2, 'dict_size': 1 << 20}]))\n"
                          "data[16] = 36\n"
                          "data[20:24] = struct.pack('<I', zlib.crc32(bytes(data[12:20])))\n"
                          "open(path, 'wb').write(data)\n")
            << dictionary;
        // The old .lzma format stores the dictionary size in bytes 1 to 4 with no checksum over
        // it, so overwriting them is enough.
        QTest::newRow("lzma with a 1 GiB dictionary")
            << u"dictionary.tar.gz"_s
            << QByteArray("data = bytearray(lzma.compress(small_tar(), format=lzma.FORMAT_ALONE))\n"
                          "data[1:5] = (1 << 30).to_bytes(4, 'little')\n"
                          "open(path, 'wb').write(data)\n")
            << dictionary;
        // 8 GiB of zeros from 12 KB: bzip2 streams one after another.
        QTest::newRow("tar.bz2 bomb of 8 GiB")
            << u"bomb.tar.bz2"_s
            << QByteArray("chunk = bz2.compress(bytes(32 << 20))\n"
                          "with open(path, 'wb') as f:\n"
                          "    f.write(bz2.compress(tar_header('Tool/zeros', 8 << 30)))\n"
                          "    for _ in range(256): f.write(chunk)\n")
            << u"it unpacks to more than 250 times its size, as an archive bomb does"_s;
        // The inner gzip of 64 MiB of zeros is itself repetitive and packs again, but the expected
        // reason is the nesting and not the ratio.
        QTest::newRow("gzip inside gzip")
            << u"twice.tar.gz"_s
            << QByteArray("open(path, 'wb').write(gzip.compress(gzip.compress(tar_header('Tool/zeros', 64 << 20)\n"
                          "    + bytes((64 << 20) + 1024))))\n")
            << u"it is compressed more than once"_s;
        // Not hostile, only large: 2 GiB stored, in a sparse file. It lists,
        // and a stop ends it.
        QTest::newRow("7z storing 2 GiB")
            << u"stored.7z"_s << QByteArray("one_stream(2 << 30, b'\\x00', b'', b'', 2 << 30)\n") << QString();
    }

    // Each within a bounded memory (the forked child's peak) and time, and
    // ended within a second of a stop asked for from another thread.
    void hostile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, script);
        QFETCH(QString, reason);
        const QString archive = home.filePath(name);
        // The script is a few lines calling the makers, so it has to follow them. They use path,
        // os and tarfile without defining them, which leaves those for craft to provide.
        const QString crafted = testing::craft(archive, makers + script);
        QVERIFY2(crafted.isEmpty(), qPrintable(crafted));

        // The listing runs in a process of its own, so the measured peak belongs to this archive
        // and not to the tests that ran before it.
        const testing::ChildRun run = testing::run_in_child([&archive] { return listed(archive); });
        QVERIFY(run.ended);
        // The archive stores a single name and no entry for the folder, so only the file is
        // listed.
        if (reason.isEmpty())
            QCOMPARE(run.result, u"Tool/zeros"_s);
        else
            QCOMPARE(run.result, cannot_read(archive, reason));
        // 256 MiB, four times the 64 MiB allowed for a dictionary or for a list of files.
        QVERIFY2(run.peak_kib < 256 * 1024, qPrintable(u"peak %1 KiB"_s.arg(run.peak_kib)));
        QVERIFY2(run.elapsed_ms < 60000, qPrintable(u"%1 ms"_s.arg(run.elapsed_ms)));

        // The second run lists the same archive again in this process, now with a stop token. The
        // source is declared before the thread that refers to it, so it is destroyed after the
        // thread has been joined.
        std::stop_source stop;
        QElapsedTimer clock;
        clock.start();
        std::jthread stopper([&stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop.request_stop();
        });
        QString result;
        try {
            list_archive(Path(archive), {}, stop.get_token());
            result = u"listed"_s;
        } catch (const DeployError &error) {
            result = error.message();
        }
        // Read before the join, which waits for the stopper's 300 ms and would hide how soon a
        // quickly refused archive ended.
        const qint64 ended = clock.elapsed();
        stopper.join();
        // 300 ms until the stop is asked for, plus the one second allowed for obeying it.
        QVERIFY2(ended < 1300, qPrintable(u"ended %1 ms after the start, the stop at 300 ms"_s.arg(ended)));
        // Before 300 ms no stop had been asked for, so the result is left unchecked. After that
        // either the stop's text or the child's result is right, as a refusal may come at about
        // the same moment as the stop.
        if (ended >= 300)
            QVERIFY2(result == stopped_text() || result == run.result, qPrintable(result));
    }
};

// Runs the tests with a core application and no display. The class is declared in this source
// file, so the moc output is included below it.
QTEST_GUILESS_MAIN(TestArchiveListing)
#include "test_archive_listing.moc"
