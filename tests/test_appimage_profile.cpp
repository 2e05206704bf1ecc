/*
 * Packs small folders into AppImages, damages some of them at chosen bytes, and checks what
 * read_appimage_profile() makes of the result: a profile, no value for a file that is not an
 * AppImage, or a DeployError whose text names the reason. Images with tampered SquashFS tables are
 * read in a forked child that reports the time taken and the memory used. The last two tests hand
 * a good profile on to the icon cache and check the path, the bytes and the refusals. The tests
 * share the temporary home, which init() starts and cleanup() stops around each data row, so the
 * files are built anew for each.
 */
#include "appimage_fixture.h"
#include "deploy/appimage/appimage_profile.h"
#include "deploy/system/deploy_error.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::TempHome;

namespace {

using Files = QList<QPair<QString, QByteArray>>;

// The image's content from a row: files with their bytes, links as
// "target>name".
bool build_folder(const QString &folder, const Files &files, const QStringList &links)
{
    if (!QDir().mkpath(folder))
        return false;
    // The image takes over the modes of the folder, so AppRun has to be executable here already.
    for (const auto &[name, bytes] : files) {
        if (!testing::write_file(folder + u'/' + name, bytes, name == u"AppRun" ? 0755 : 0644))
            return false;
    }
    for (const QString &link : links) {
        // "my-tool.png>.DirIcon" makes a link .DirIcon that points to my-tool.png. The target is
        // stored as written and need not exist, so a row can make links that loop or lead out of
        // the image.
        const QString target = link.section(u'>', 0, 0);
        const QString name = link.section(u'>', 1);
        QDir().mkpath(QFileInfo(folder + u'/' + name).absolutePath());
        if (!QFile::link(target, folder + u'/' + name))
            return false;
    }
    return true;
}

// The SquashFS super block's fields that the hostile rows change, by their
// offset in the little-endian block.
enum SuperField : int {
    // The counts take 4 bytes, except ID_COUNT with 2; BYTES_USED and the table positions take 8.
    // Positions count from the start of the SquashFS image, not of the file, so the length of the
    // runtime in front has to be added before they index the file's bytes.
    INODE_COUNT = 4,
    FRAGMENT_COUNT = 16,
    ID_COUNT = 26,
    BYTES_USED = 40,
    ID_TABLE = 48,
    INODE_TABLE = 64,
    DIRECTORY_TABLE = 72,
    FRAGMENT_TABLE = 80,
    EXPORT_TABLE = 88,
};

// Reads `size` bytes, at most 8, as one little-endian number. It goes from the last byte to the
// first: 34 12 gives 0x12, then 0x1234. Without the cast to unsigned char a byte from 0x80 up
// could turn negative and set the upper bits of the result.
quint64 get_le(const QByteArray &bytes, qsizetype at, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// The reverse of get_le(): 0x1234 with size 2 is written as 34 12. It overwrites bytes that must
// already be there, so a caller that adds a field appends zeros first. A size above 8 would shift
// by more than the value has bits.
void put_le(QByteArray &bytes, qsizetype at, quint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Appends a fragment table whose list of block locations names one stored
// 8 KiB metadata block `repeats` times, and points the super block (at
// `image` in `content`) at it with `count` fragments: each repeat is 8 bytes
// in the file and 8 KiB once the table is read. The library wants the
// fragment table before the ID table and the export table, so a copy of
// the ID table's location list follows, and the export table is dropped.
void append_fragment_bomb(QByteArray &content, qsizetype image, int repeats, quint64 count)
{
    // The list of ID blocks is copied before ID_TABLE is changed, since that field is what finds
    // it. An ID takes 4 bytes and a metadata block holds 8192, with one 8-byte location per block:
    // 1 ID needs 8 bytes of list, 2049 IDs (8196 bytes) need 16. The blocks themselves stay where
    // they are.
    const quint64 id_count = get_le(content, image + ID_COUNT, 2);
    const QByteArray id_index = content.mid(image + qsizetype(get_le(content, image + ID_TABLE, 8)),
                                            qsizetype((id_count * 4 + 8191) / 8192 * 8));
    // The size before an append is the position of what is appended next. The same step gives the
    // places of the location list and of the ID list below, so each has to be taken before its own
    // bytes are added.
    const quint64 block = static_cast<quint64>(content.size() - image);
    // As a little-endian number the header is 0xa000: the top bit says the block is not
    // compressed, and the remaining 0x2000 is its length of 8192.
    content.append("\x00\xa0", 2); // stored uncompressed, 8192 bytes
    content.append(QByteArray(8192, '\0'));
    const quint64 index = static_cast<quint64>(content.size() - image);
    for (int i = 0; i < repeats; ++i) {
        content.append(QByteArray(8, '\0'));
        put_le(content, content.size() - 8, block, 8);
    }
    put_le(content, image + ID_TABLE, static_cast<quint64>(content.size() - image), 8);
    content.append(id_index);
    // All bits set is how SquashFS says that a table is absent.
    put_le(content, image + EXPORT_TABLE, ~quint64(0), 8);
    put_le(content, image + FRAGMENT_TABLE, index, 8);
    put_le(content, image + FRAGMENT_COUNT, count, 4);
    // This comes after the last append, so that the new tables count as part of the image. With
    // the old size they would lie past its end, and the image could be refused for that instead.
    put_le(content, image + BYTES_USED, static_cast<quint64>(content.size() - image), 8);
}

// Finds the extended file inode of `size` bytes in the image's
// uncompressed inode table and makes it claim `claimed` bytes.
bool set_extended_file_size(QByteArray &content, qsizetype image, quint64 size, quint64 claimed)
{
    constexpr quint64 EXTENDED_FILE = 9;
    const qsizetype start = image + qsizetype(get_le(content, image + INODE_TABLE, 8));
    const qsizetype end = image + qsizetype(get_le(content, image + DIRECTORY_TABLE, 8));
    // Inode headers are 16 bytes, then blocks_start (8) and file_size (8).
    for (qsizetype at = start; at + 32 <= end; ++at) {
        if (get_le(content, at, 2) == EXTENDED_FILE && get_le(content, at + 24, 8) == size) {
            put_le(content, at + 24, claimed, 8);
            return true;
        }
    }
    // The caller checks this, so an image in which the inode was not found fails the test instead
    // of being read unchanged.
    return false;
}

// What the child reports. As it stands by default it means that no report came, which the caller
// notices by the negative time. An empty refusal with a time means that the file was read without
// a DeployError.
struct ChildRead final {
    QString refusal;
    qint64 growth_kib = -1; // how far the peak memory rose above the start
    qint64 milliseconds = -1;
};

// Takes a number out of the text of /proc/self/status: with the key "VmHWM:", the line "VmHWM:
// 5120 kB" gives 5120. A key that is not there gives -1.
qint64 status_kib(const QByteArray &status, const QByteArray &key)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Reads the profile of `file` in a forked child, so that its peak memory
// is the reader's own: the child resets its high-water mark first (writing
// 5 to /proc/self/clear_refs) and reports how far it rose. A growth of -1
// says the mark could not be reset.
ChildRead read_in_child(const QString &file)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return {};
    const pid_t child = ::fork();
    // The child is a copy of the whole test program, so it must not return into the test. It
    // leaves through _exit(), which runs no destructors or exit handlers and so leaves the
    // temporary home to the parent.
    if (child == 0) {
        ::close(pipe_fds[0]);
        QByteArray status;
        const int clear = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
        const bool reset = clear >= 0 && ::write(clear, "5", 1) == 1;
        if (clear >= 0)
            ::close(clear);
        // After the reset the high-water mark starts again from the memory in use, so this is the
        // base to subtract: 40000 KiB here and a later peak of 46000 make a growth of 6000. The
        // memory copied from the parent drops out that way.
        const qint64 start = status_kib(testing::read_file(u"/proc/self/status"_s), "VmRSS:");
        QElapsedTimer timer;
        timer.start();
        QString refusal;
        try {
            read_appimage_profile(Path(file));
        } catch (const DeployError &failure) {
            refusal = failure.message();
        }
        // The time is taken before the status is read again, so it covers the reading of the
        // profile alone.
        const qint64 elapsed = timer.elapsed();
        const qint64 peak = status_kib(testing::read_file(u"/proc/self/status"_s), "VmHWM:");
        // Three parts with a line break between them: growth, milliseconds, refusal. The refusal
        // comes last because it is free text and may hold line breaks of its own.
        const QByteArray report = QByteArray::number(reset && start >= 0 && peak >= 0 ? peak - start : -1) + '\n' +
                                  QByteArray::number(elapsed) + '\n' + refusal.toUtf8();
        qsizetype done = 0;
        // A write to a pipe may take fewer bytes than it was given, so the rest is offered again.
        // An error ends the loop, and the parent then works with what has arrived.
        while (done < report.size()) {
            const ssize_t wrote = ::write(pipe_fds[1], report.constData() + done, size_t(report.size() - done));
            if (wrote <= 0)
                break;
            done += wrote;
        }
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    QByteArray report;
    char buffer[4096];
    // The read returns 0 once the last write end is closed, which is why this process closed its
    // own copy first; otherwise it would wait forever. Reading also comes before waiting for the
    // child, since a report larger than the pipe's buffer would leave both waiting for each other.
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, got);
    ::close(pipe_fds[0]);
    int status = 0;
    // After a failed fork() there is no child, and waitpid() with -1 would wait for any other
    // child of the test program. The report is then empty, and the default result is returned
    // below.
    if (child > 0)
        ::waitpid(child, &status, 0);
    const QList<QByteArray> parts = report.split('\n');
    if (parts.size() < 3)
        return {};
    // The refusal starts after both numbers and their two line breaks: in "6000\n12\nCannot" that
    // is 4 + 2 + 2 = 8. Taking the rest of the report, not the third part, keeps a refusal of
    // several lines whole.
    return {QString::fromUtf8(report.mid(parts.at(0).size() + parts.at(1).size() + 2)), parts.at(0).toLongLong(),
            parts.at(1).toLongLong()};
}

} // namespace

class TestAppImageProfile : public QObject {
    Q_OBJECT

  private slots:
    void init()
    {
        if (const QString why = testing::appimage_tests_unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(home_.start(), "temporary home");
    }
    void cleanup() { home_.stop(); }

    // What reading finds in AppImages built with mksquashfs, and the clear
    // text it gives for a damaged or hostile one; never running anything.
    void reads_the_profile_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("links");
        // Whether the runtime carries the AppImage mark. Without it the file is an ordinary ELF
        // program, for which no profile and no error is expected.
        QTest::addColumn<bool>("mark");
        QTest::addColumn<int>("kept"); // percent of the SquashFS image left in the file
        QTest::addColumn<bool>("appimage");
        QTest::addColumn<QString>("error"); // part of the refusal's text
        QTest::addColumn<QString>("icon_suffix");
        QTest::addColumn<QByteArray>("icon");
        // Part of the text about an unusable icon. This is apart from `error`: the profile is
        // still read with its entry, and just the icon is left empty.
        QTest::addColumn<QString>("icon_problem");

        const QByteArray entry = testing::my_tool_entry();
        const QByteArray png = testing::tiny_png();
        const QByteArray svg = testing::tiny_svg();
        const QByteArray apprun = testing::MARKER_APPRUN;
        // Adds the entry, which names an icon, but no icon file. The rows add that themselves,
        // under the name or link they are about.
        const auto with_icon = [&](const QByteArray &desktop) {
            return Files{{u"my-tool.desktop"_s, desktop}, {u"AppRun"_s, apprun}};
        };
        const Files base = with_icon(entry);
        // The list is taken by value, so `base` stays as it is for the rows that follow.
        const auto plus = [](Files files, const QString &name, const QByteArray &bytes) {
            files.append({name, bytes});
            return files;
        };
        const QStringList dir_icon{u"my-tool.png>.DirIcon"_s};

        QTest::newRow("complete, PNG") << plus(base, u"my-tool.png"_s, png) << dir_icon << true << 100 << true
                                       << QString() << u"png"_s << png << QString();
        QTest::newRow("SVG icon") << plus(base, u"my-tool.svg"_s, svg) << QStringList() << true << 100 << true
                                  << QString() << u"svg"_s << svg << QString();
        QTest::newRow("only .DirIcon, a link into a folder")
            << plus(base, u"usr/share/icons/my-tool.png"_s, png)
            << QStringList{u"usr/share/icons/my-tool.png>.DirIcon"_s} << true << 100 << true << QString() << u"png"_s
            << png << QString();
        // The target resolves step by step: usr/lib, up twice to the top of the image, then
        // icons/my-tool.png. The file usr/lib/x is there to make that folder exist in the image.
        QTest::newRow(".DirIcon a link that climbs back inside")
            << plus(plus(base, u"icons/my-tool.png"_s, png), u"usr/lib/x"_s, "x")
            << QStringList{u"usr/lib/../../icons/./my-tool.png>.DirIcon"_s} << true << 100 << true << QString()
            << u"png"_s << png << QString();
        // Both places for an icon lead outside: the name from the entry by an absolute target,
        // .DirIcon by climbing above the top. Neither may be looked up on the running system.
        QTest::newRow("icon a link leaving the image")
            << base << QStringList{u"/etc/hostname>my-tool.png"_s, u"../../etc/hostname>.DirIcon"_s} << true << 100
            << true << QString() << QString() << QByteArray() << u"leads out of the image"_s;
        // An icon under another name is in the image, but it must not be taken in place of the one
        // that the entry names.
        QTest::newRow("entry names an icon that does not exist")
            << plus(base, u"other.png"_s, png) << QStringList() << true << 100 << true << QString() << QString()
            << QByteArray() << u"the icon my-tool is not in the image"_s;
        // Unlike a missing icon or one that leads outside, a loop of links refuses the whole
        // image.
        QTest::newRow("icon links loop") << base
                                         << QStringList{u"my-tool.svg>my-tool.png"_s, u"my-tool.png>my-tool.svg"_s}
                                         << true << 100 << true << u"loop"_s << QString() << QByteArray() << QString();
        // The added bytes alone are 1 MiB, so the PNG in front puts the file just over the limit.
        // For an icon that is a problem to report; a desktop entry over the same limit is refused.
        QTest::newRow("icon over 1 MiB") << plus(base, u"my-tool.png"_s, png + QByteArray(1 << 20, 'x'))
                                         << QStringList() << true << 100 << true << QString() << QString()
                                         << QByteArray() << u"larger than 1 MiB"_s;
        QTest::newRow("no desktop entry")
            << Files{{u"AppRun"_s, apprun}, {u"my-tool.png"_s, png}} << QStringList() << true << 100 << true
            << u"holds no desktop entry"_s << QString() << QByteArray() << QString();
        QTest::newRow("two desktop entries")
            << plus(base, u"other.desktop"_s, entry) << QStringList() << true << 100 << true
            << u"holds 2 desktop entries"_s << QString() << QByteArray() << QString();
        // The filler is a comment line, so the entry is still well formed and its size is the one
        // reason to refuse it.
        QTest::newRow("desktop entry over 1 MiB")
            << with_icon(entry + "# " + QByteArray(1 << 20, 'x') + '\n') << QStringList() << true << 100 << true
            << u"larger than 1 MiB"_s << QString() << QByteArray() << QString();
        QTest::newRow("truncated image") << plus(base, u"my-tool.png"_s, png) << dir_icon << true << 10 << true
                                         << u"cut short"_s << QString() << QByteArray() << QString();
        QTest::newRow("ELF without the mark") << plus(base, u"my-tool.png"_s, png) << dir_icon << false << 100 << false
                                              << QString() << QString() << QByteArray() << QString();
    }
    void reads_the_profile()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, links);
        QFETCH(bool, mark);
        QFETCH(int, kept);
        QFETCH(bool, appimage);
        QFETCH(QString, error);
        QFETCH(QString, icon_suffix);
        QFETCH(QByteArray, icon);
        QFETCH(QString, icon_problem);
        const TempHome &home = home_;
        const QString marker = home.filePath(u"ran.txt"_s);
        // Names the file that shows whether the AppImage was run. It is looked for after reading,
        // also when reading ended in a refusal.
        const testing::ScopedEnv marker_env("LW_MARKER", QFile::encodeName(marker));
        QVERIFY(build_folder(home.filePath(u"app"_s), files, links));
        const QString file = home.filePath(u"My_Tool-x86_64.AppImage"_s);
        QCOMPARE(testing::make_appimage(file, home.filePath(u"app"_s), mark), QString());
        const qint64 runtime = QFileInfo(testing::marker_runtime()).size();
        // Only the SquashFS part is cut; the runtime stays whole, so the file is still recognised
        // as an AppImage. With a runtime of 16000 bytes, a file of 20000 and `kept` 10, 16000 +
        // 4000 * 10 / 100 = 16400 bytes remain. A value of 100 changes nothing.
        QVERIFY(QFile::resize(file, runtime + (QFileInfo(file).size() - runtime) * kept / 100));

        std::optional<AppImageProfile> profile;
        QString refusal;
        try {
            profile = read_appimage_profile(Path(file));
        } catch (const DeployError &failure) {
            refusal = failure.message();
        }
        QVERIFY2(!QFileInfo::exists(marker), "reading ran the AppImage");
        if (!error.isEmpty()) {
            QVERIFY2(refusal.startsWith(u"Cannot read the AppImage %1: "_s.arg(file)), qPrintable(refusal));
            QVERIFY2(refusal.contains(error), qPrintable(refusal));
            return;
        }
        QCOMPARE(refusal, QString());
        // A plain ELF program gives neither a refusal nor a profile. The test ends there, since
        // the checks below need a profile to look into.
        QCOMPARE(profile.has_value(), appimage);
        if (!appimage)
            return;
        QCOMPARE(profile->entry.name, u"My Tool"_s);
        QCOMPARE(profile->entry.generic_name, u"Picture Viewer"_s);
        QCOMPARE(profile->entry.comment, u"Shows pictures"_s);
        QCOMPARE(profile->entry.categories, u"Graphics;Viewer;"_s);
        QCOMPARE(profile->entry.keywords, u"image;photo;"_s);
        QCOMPARE(profile->entry.terminal, false);
        QCOMPARE(profile->icon_suffix, icon_suffix);
        QCOMPARE(profile->icon, icon);
        QVERIFY2(profile->icon_problem.contains(icon_problem), qPrintable(profile->icon_problem));
        // Any text contains the empty string, so the check above passes for a row that expects no
        // problem even if one is reported. This line closes that gap.
        QCOMPARE(profile->icon_problem.isEmpty(), icon_problem.isEmpty());
    }

    // The entry's window class, document types and the field code its
    // Exec passes them with, for the launcher's StartupWMClass and MimeType.
    void reads_class_and_document_types_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("window_class");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("field_code");

        QTest::newRow("none declared") << testing::my_tool_entry() << QString() << QStringList() << u"%F"_s;
        // The blanks and empty items are part of the test: " org.example.Tool " has to come out
        // trimmed, and "text/plain; image/png;;" as two types without an empty third.
        QTest::newRow("declared") << QByteArray("[Desktop Entry]\nType=Application\nName=My Tool\n"
                                                "Exec=tool --open %U\nIcon=my-tool\n"
                                                "StartupWMClass= org.example.Tool \n"
                                                "MimeType=text/plain; image/png;;\n")
                                  << u"org.example.Tool"_s << QStringList{u"text/plain"_s, u"image/png"_s} << u"%U"_s;
        // %i and %c stand for the icon and the name, not for files, so the field code is expected
        // to be empty although a type is declared.
        QTest::newRow("no file field code")
            << QByteArray("[Desktop Entry]\nType=Application\nName=My Tool\nExec=tool %i %c\nIcon=my-tool\n"
                          "MimeType=text/plain\n")
            << QString() << QStringList{u"text/plain"_s} << QString();
    }
    void reads_class_and_document_types()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, window_class);
        QFETCH(QStringList, types);
        QFETCH(QString, field_code);
        const TempHome &home = home_;
        QVERIFY(build_folder(home.filePath(u"app"_s),
                             Files{{u"my-tool.desktop"_s, entry},
                                   {u"AppRun"_s, QByteArray(testing::MARKER_APPRUN)},
                                   {u"my-tool.png"_s, testing::tiny_png()}},
                             {}));
        const QString file = home.filePath(u"tool.AppImage"_s);
        QCOMPARE(testing::make_appimage(file, home.filePath(u"app"_s)), QString());
        const std::optional<AppImageProfile> profile = read_appimage_profile(Path(file));
        QVERIFY(profile);
        QCOMPARE(profile->entry.window_class, window_class);
        QCOMPARE(profile->entry.mime_types, types);
        QCOMPARE(profile->entry.exec_field_code, field_code);
    }

    // Files that are no AppImage are left to the deployment as they are.
    void other_files_are_no_appimage_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a script only named .AppImage") << QByteArray("#!/bin/sh\necho hi\n");
        // The bytes "AI" and 2 stand at offset 8, where an AppImage has its mark, but the magic in
        // front ends in G instead of F. The length 11 is given because the text holds a zero byte,
        // at which a plain C string would end.
        QTest::newRow("the mark without the ELF magic") << QByteArray("\x7f"
                                                                      "ELG\x02\x01\x01\x00"
                                                                      "AI\x02",
                                                                      11) +
                                                               QByteArray(100, '\0');
        QTest::newRow("empty") << QByteArray();
    }
    void other_files_are_no_appimage()
    {
        QFETCH(QByteArray, content);
        const TempHome &home = home_;
        const QString file = home.filePath(u"tool.AppImage"_s);
        QVERIFY(testing::write_file(file, content, 0755));
        QVERIFY(!read_appimage_profile(Path(file)).has_value());
        // A path with no file behind it is also answered with no value, not with an error.
        QVERIFY(!read_appimage_profile(Path(home.filePath(u"missing.AppImage"_s))).has_value());
    }

    // An ELF header that points outside the file is refused by its reason,
    // not read past the end.
    void damaged_elf_headers_are_refused_data()
    {
        QTest::addColumn<int>("offset"); // of the field overwritten, in the 64-bit header
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // The field at 0x28 is the position of the section table. It is set to 0x7fffffff, close
        // to 2 GiB and far behind the end of the test file. The next row does the same to the
        // program table's position at 0x20.
        QTest::newRow("section table past the end")
            << 0x28 << QByteArray("\xff\xff\xff\x7f\0\0\0\0", 8) << u"section header table lies outside the file"_s;
        QTest::newRow("program table past the end")
            << 0x20 << QByteArray("\xff\xff\xff\x7f\0\0\0\0", 8) << u"program header table lies outside the file"_s;
        // Byte 4 is 1 for a 32-bit and 2 for a 64-bit ELF; 7 is neither, so the layout of the rest
        // cannot be known.
        QTest::newRow("unknown class") << 4 << QByteArray("\x07", 1) << u"unknown class"_s;
        // The field at 0x3a is the size of one section header. It is set to 8, while a 64-bit
        // section header takes 64 bytes.
        QTest::newRow("tiny section entries") << 0x3a << QByteArray("\x08\0", 2) << u"entries are too small"_s;
    }
    void damaged_elf_headers_are_refused()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const TempHome &home = home_;
        QVERIFY(testing::make_app_folder(home.filePath(u"app"_s)));
        const QString file = home.filePath(u"tool.AppImage"_s);
        QCOMPARE(testing::make_appimage(file, home.filePath(u"app"_s)), QString());
        QByteArray content = testing::read_file(file);
        // The offsets in the rows are right only for this layout; in a 32-bit header they would
        // hit other fields.
        QCOMPARE(content.at(4), '\x02'); // the test's runtime is a 64-bit ELF
        // As many bytes go in as come out, so the rest of the file keeps its place and the chosen
        // field is the one difference.
        content.replace(offset, bytes.size(), bytes);
        QVERIFY(testing::write_file(file, content, 0755));
        try {
            read_appimage_profile(Path(file));
            QFAIL("a damaged header was read");
        } catch (const DeployError &failure) {
            QVERIFY2(failure.message().contains(error), qPrintable(failure.message()));
        }
    }

    // Images whose tables claim more than the file holds: the counts the
    // library would size its memory by are refused before it reads them,
    // quickly and in a few MiB, with the table named.
    void hostile_tables_are_refused_data()
    {
        // Selects the change that the test makes to the image, so the text has to match one of the
        // names compared there.
        QTest::addColumn<QString>("hostile");
        QTest::addColumn<QString>("error");
        QTest::newRow("fragment table repeating one block, 16 million entries")
            << u"fragment bomb"_s << u"fragment table has 16777216 entries, more than this program reads"_s;
        // 128 * 512 = 65536 entries are few enough to pass the limit on the count, so the table
        // has to be refused for another reason.
        QTest::newRow("fragment table repeating one block, within the ceiling")
            << u"small fragment bomb"_s << u"its SquashFS fragment table is damaged"_s;
        // A fragment entry takes 16 bytes, so the claimed 1048576 entries fill 2048 blocks of 8
        // KiB, and their locations alone would take 16 KiB.
        QTest::newRow("fragment count whose table does not fit")
            << u"fragment count"_s << u"its SquashFS fragment table lies outside the image"_s;
        // The export table has 8 bytes for each inode, so this count asks for nearly 32 GiB.
        QTest::newRow("export table for 4 billion inodes")
            << u"inode count"_s << u"its SquashFS export table lies outside the image"_s;
        QTest::newRow("ID table past the end") << u"id table"_s << u"its SquashFS ID table lies outside the image"_s;
        // The inode table is made to start where the directory table starts, which leaves no room
        // for inodes between them.
        QTest::newRow("inode table after the folder listings")
            << u"inode table"_s << u"its SquashFS inode table lies outside the image"_s;
        // Its list of blocks would be 32 MiB: the size is read first.
        QTest::newRow("desktop entry claiming 1 TiB")
            << u"huge entry"_s << u"its desktop entry my-tool.desktop is larger than 1 MiB"_s;
    }
    void hostile_tables_are_refused()
    {
        QFETCH(QString, hostile);
        QFETCH(QString, error);
        const TempHome &home = home_;
        const QString app = home.filePath(u"app"_s);
        QVERIFY(testing::make_app_folder(app));
        // A second name makes mksquashfs store the entry in an extended
        // inode, whose size has 64 bits; uncompressed inodes can be edited.
        QVERIFY(::link(QFile::encodeName(app + u"/my-tool.desktop"_s).constData(),
                       QFile::encodeName(app + u"/entry-copy"_s).constData()) == 0);
        const QString file = home.filePath(u"tool.AppImage"_s);
        QCOMPARE(testing::make_appimage(file, app, true, {u"-noI"_s}), QString());
        QByteArray content = testing::read_file(file);
        const qsizetype image = QFileInfo(testing::marker_runtime()).size();
        // The image begins right behind the runtime. The magic confirms that before any offset is
        // used to change bytes.
        QCOMPARE(content.mid(image, 4), QByteArray("hsqs"));
        // The test image has fragments and an export table to tamper with.
        QVERIFY(get_le(content, image + FRAGMENT_COUNT, 4) > 0);
        // All bits set would mean that the image has no export table, and the row about the inode
        // count would then test nothing.
        QVERIFY(get_le(content, image + EXPORT_TABLE, 8) != ~quint64(0));
        // A block holds 512 fragment entries of 16 bytes, so the count always fits the number of
        // repeats. For 32768 repeats, 256 KiB of locations stand for a table of 256 MiB; for 128
        // repeats, 1 KiB stands for 1 MiB.
        if (hostile == u"fragment bomb")
            append_fragment_bomb(content, image, 32768, 32768 * 512);
        else if (hostile == u"small fragment bomb")
            append_fragment_bomb(content, image, 128, 128 * 512);
        else if (hostile == u"fragment count")
            put_le(content, image + FRAGMENT_COUNT, 1u << 20, 4);
        else if (hostile == u"inode count")
            put_le(content, image + INODE_COUNT, 0xffffffffu, 4);
        else if (hostile == u"id table")
            put_le(content, image + ID_TABLE, get_le(content, image + BYTES_USED, 8), 8);
        else if (hostile == u"inode table")
            put_le(content, image + INODE_TABLE, get_le(content, image + DIRECTORY_TABLE, 8), 8);
        else if (hostile == u"huge entry")
            QVERIFY(set_extended_file_size(content, image, testing::my_tool_entry().size(), quint64(1) << 40));
        QVERIFY(testing::write_file(file, content, 0755));

        const ChildRead read = read_in_child(file);
        // A negative time means that no report came back, for example because the child crashed,
        // and that fails the test as well.
        QVERIFY2(read.milliseconds >= 0 && read.milliseconds < 1000, qPrintable(QString::number(read.milliseconds)));
        // The bound is 32 MiB, far below the 256 MiB that the larger fragment table would take
        // when read in full.
        if (read.growth_kib >= 0)
            QVERIFY2(read.growth_kib < 32 * 1024, qPrintable(u"peak memory rose by %1 KiB"_s.arg(read.growth_kib)));
        QVERIFY2(read.refusal.startsWith(u"Cannot read the AppImage %1: "_s.arg(file)), qPrintable(read.refusal));
        QVERIFY2(read.refusal.contains(error), qPrintable(read.refusal));
        // The skip comes last, so the time and the refusal have been checked even where the memory
        // cannot be measured.
        if (read.growth_kib < 0)
            QSKIP("the peak memory of a process cannot be reset here (/proc/self/clear_refs)");
    }

    // A file where a folder of the cache's path should be is named as what
    // is in the way, not only with the system's EEXIST text; nothing is written.
    void refuses_a_cache_path_that_is_a_file_data()
    {
        // The place of the blocking file: the cache home itself, the default ~/.cache, or the
        // program's own folder inside it.
        QTest::addColumn<QString>("in_the_way"); // relative to the home
        QTest::addColumn<bool>("xdg_cache_home");
        QTest::newRow("XDG_CACHE_HOME is a file") << u"cache-home"_s << true;
        QTest::newRow("~/.cache is a file") << u".cache"_s << false;
        QTest::newRow("~/.cache/launchwright is a file") << u".cache/launchwright"_s << false;
    }
    void refuses_a_cache_path_that_is_a_file()
    {
        QFETCH(QString, in_the_way);
        QFETCH(bool, xdg_cache_home);
        const TempHome &home = home_;
        const testing::ScopedEnv cache_env("XDG_CACHE_HOME", QFile::encodeName(home.filePath(u"cache-home"_s)),
                                           !xdg_cache_home);
        QVERIFY(testing::make_app_folder(home.filePath(u"app"_s)));
        const QString file = home.filePath(u"tool.AppImage"_s);
        QCOMPARE(testing::make_appimage(file, home.filePath(u"app"_s)), QString());
        const std::optional<AppImageProfile> profile = read_appimage_profile(Path(file));
        QVERIFY(profile.has_value());
        // The file is put in the way after the profile has been read, and the snapshot follows it.
        // A difference at the end can then come only from the attempt to cache the icon.
        QVERIFY(testing::write_file(home.filePath(in_the_way), "a file"));
        const auto before = testing::snapshot(home.path());
        const QString folder =
            (xdg_cache_home ? home.filePath(u"cache-home"_s) : home.filePath(u".cache"_s)) + u"/launchwright"_s;
        try {
            cache_appimage_icon(*profile);
            QFAIL("the icon was cached through a file");
        } catch (const DeployError &failure) {
            // The message names the folder that was wanted and the part of its path that is a
            // file. With .cache blocked these are .cache/launchwright and .cache; in the last row
            // both are the same path. Giving both texts to one arg() call keeps a percent sign in
            // the first from being filled by the second.
            QCOMPARE(failure.message(), u"Cannot store the AppImage's icon in %1: %2 is not a folder."_s.arg(
                                            folder, home.filePath(in_the_way)));
        }
        QCOMPARE(testing::snapshot(home.path()), before);
    }

    // The icon goes to the private cache under the hash of its own bytes,
    // replacing whatever stands there (a link is replaced, not followed).
    void caches_the_icon_data()
    {
        QTest::addColumn<bool>("xdg_cache_home");
        QTest::addColumn<bool>("link_in_the_way");
        QTest::newRow("XDG_CACHE_HOME") << true << false;
        QTest::newRow("~/.cache") << false << false;
        QTest::newRow("a link at the name") << true << true;
    }
    void caches_the_icon()
    {
        QFETCH(bool, xdg_cache_home);
        QFETCH(bool, link_in_the_way);
        const TempHome &home = home_;
        const QString cache_home = home.filePath(u"cache-home"_s);
        const testing::ScopedEnv cache_env("XDG_CACHE_HOME", QFile::encodeName(cache_home), !xdg_cache_home);
        QVERIFY(testing::make_app_folder(home.filePath(u"app"_s)));
        const QString file = home.filePath(u"tool.AppImage"_s);
        QCOMPARE(testing::make_appimage(file, home.filePath(u"app"_s)), QString());
        const std::optional<AppImageProfile> profile = read_appimage_profile(Path(file));
        QVERIFY(profile.has_value());

        const QString folder = (xdg_cache_home ? cache_home : home.filePath(u".cache"_s)) + u"/launchwright"_s;
        const QString hash =
            QString::fromLatin1(QCryptographicHash::hash(testing::tiny_png(), QCryptographicHash::Sha256).toHex());
        const QString expected = folder + u'/' + hash + u".png"_s;
        const QString elsewhere = home.filePath(u"elsewhere.png"_s);
        // Only this row makes the cache folder beforehand. In the others it does not exist yet, so
        // they also show that caching the icon creates it.
        if (link_in_the_way) {
            QVERIFY(testing::write_file(elsewhere, "keep"));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::link(elsewhere, expected));
        }
        // The path is asked for before the icon is stored, so it has to follow from the profile
        // alone and agree with the path that caching returns.
        QCOMPARE(appimage_icon_cache_path(*profile).text(), expected);
        QCOMPARE(cache_appimage_icon(*profile).text(), expected);
        QCOMPARE(testing::read_file(expected), testing::tiny_png());
        // Reading through a link would give the right bytes too, so the check above does not show
        // that the link was replaced.
        QVERIFY(!QFileInfo(expected).isSymLink());
        // Hidden entries are listed as well, so a temporary file left beside the icon would be
        // noticed.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{hash + u".png"_s});
        if (link_in_the_way)
            QCOMPARE(testing::read_file(elsewhere), QByteArray("keep"));
    }

  private:
    testing::HomeFixture home_;
};

QTEST_GUILESS_MAIN(TestAppImageProfile)
#include "test_appimage_profile.moc"
