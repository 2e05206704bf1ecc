// Unpacking a program download: real archives made by tar and zip come out
// as they went in, and hostile ones crafted byte by byte are refused or
// trimmed without anything being written outside the new folder.

#include "archive_fixture.h"
#include "deploy/archive/archive_listing.h"
#include "deploy/archive/archive_unpack.h"
#include "deploy/system/deploy_error.h"
#include "test_support.h"
#include "tmpfs_mount.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// Drives unpack_archive and trash_unpacking_leftovers against real files in a temporary home.
// Archives are packed from a written tree or crafted by a short Python script, then unpacked with
// options whose callbacks record progress, log lines and requests for room, or stop the run or
// swap the folder midway. The tests then compare the unpacked tree, the error text and the log
// with what a row expects. Several also take a snapshot of the rest of the home once the archive
// and its surroundings exist, and compare it after the call, so a stray write or a forgotten
// temporary folder shows up.
Q_DECLARE_METATYPE(launchwright::UnpackPoint)

using namespace launchwright;
using namespace Qt::StringLiterals;

namespace {

// The letter before the colon gives the kind of entry: x an executable, f a file with its content
// after the equals sign, d a folder, l a link written as target>place. The link's target counts
// from Tool-2.1/bin, so ../share/tool/data.txt stays inside Tool-2.1 and has to survive the
// unpacking.
const QStringList program_tree{u"x:Tool-2.1/bin/tool"_s,
                               u"f:Tool-2.1/share/tool/data.txt=data"_s,
                               u"f:Tool-2.1/share/icons/tool.svg=<svg/>"_s,
                               u"d:Tool-2.1/empty"_s,
                               u"l:../share/tool/data.txt>Tool-2.1/bin/data"_s,
                               u"f:Tool-2.1/name with spaces=spaced"_s};

} // namespace

class TestArchiveUnpack final : public QObject {
    Q_OBJECT

  private:
    // Started and stopped around each data row, so files of one row can't satisfy or spoil the
    // checks of the next.
    testing::HomeFixture home;

    // Everything in the home but the new folder: what must not change.
    QMap<QByteArray, QByteArray> outside(const QString &destination) const
    {
        // Leaves out just the destination itself. A temporary folder left next to it would still
        // be in the snapshot and make the comparison fail.
        return testing::snapshot(home.path(), {destination});
    }

  private slots:
    // Qt Test calls this before each row of a data-driven test, not once per function. If it
    // fails, the row's test body isn't run.
    void init() { QVERIFY(home.start()); }
    void cleanup() { home.stop(); }

    void unpacks_what_was_packed_data()
    {
        QTest::addColumn<QString>("suffix");
        // The suffix becomes the end of the archive's name and is all that differs between the
        // rows; the tree and the checks stay the same.
        for (const QString &suffix : {u".tar.gz"_s, u".tar.xz"_s, u".tar.bz2"_s, u".tar.zst"_s, u".zip"_s, u".tar"_s})
            QTest::newRow(qPrintable(suffix)) << suffix;
    }

    void unpacks_what_was_packed()
    {
        QFETCH(QString, suffix);
        const QString source = home.filePath(u"source"_s);
        QVERIFY(testing::write_tree(source, program_tree));
        const QString archive = home.filePath(u"Tool"_s + suffix);
        const QString failure = testing::pack(source, {u"Tool-2.1"_s}, archive);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Kept to show that unpacking leaves the download itself byte for byte as it was.
        const QByteArray archive_before = testing::read_file(archive);

        const QString destination = home.filePath(u"Apps/Tool-2.1"_s);
        // The parent folder has to exist before the snapshot is taken; made later, it would count
        // as a change outside the destination.
        QVERIFY(QDir().mkpath(home.filePath(u"Apps"_s)));
        const auto before = outside(destination);
        std::vector<std::uint64_t> progress;
        UnpackOptions options;
        // The archive's entries start with Tool-2.1/, and this prefix is dropped:
        // Tool-2.1/bin/tool arrives as bin/tool in the destination. That is why the result is
        // compared with source/Tool-2.1 and not with source.
        options.top_folder = u"Tool-2.1"_s;
        options.progress = [&progress](std::uint64_t done) { progress.push_back(done); };
        unpack_archive(Path(archive), Path(destination), options);

        QCOMPARE(testing::tree_of(destination), testing::tree_of(source + u"/Tool-2.1"_s));
        QCOMPARE(testing::read_file(archive), archive_before);
        QCOMPARE(outside(destination), before);
        // Asks for at least one report; the amounts reported are not checked.
        QVERIFY(!progress.empty());
        // Hidden entries are listed too, so a temporary folder with a leading dot left in Apps
        // would appear as a second name.
        QCOMPARE(QDir(home.filePath(u"Apps"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"Tool-2.1"_s});
    }

    void hostile_data()
    {
        // Python source that writes the archive to the variable path. The scripts use tarfile, io
        // and os without importing them, so testing::craft has to provide those names; other
        // modules are imported in the row.
        QTest::addColumn<QByteArray>("script");
        // The start of the expected error, with %1 standing for the archive's path. An empty text
        // means the archive has to unpack, and then the tree column counts.
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("log");
        // What the new folder holds when the archive was unpacked.
        QTest::addColumn<QStringList>("tree");

        // Begins the tar rows with a valid folder and one executable, so whatever goes wrong comes
        // from the entry a row adds. The helper takes mode out of the keywords and sets the
        // others, such as type or linkname, straight on the TarInfo. The doubled backslash lets
        // Python, not C++, turn \n into a line end.
        const QByteArray open = "t = tarfile.open(path, 'w:gz')\n"
                                "def add(name, data=b'', **kw):\n"
                                "    i = tarfile.TarInfo(name); i.size = len(data); i.mode = kw.pop('mode', 0o644)\n"
                                "    for k, v in kw.items(): setattr(i, k, v)\n"
                                "    t.addfile(i, io.BytesIO(data) if data else None)\n"
                                "add('Tool/', type=tarfile.DIRTYPE, mode=0o755)\n"
                                "add('Tool/tool', b'#!/bin/sh\\n', mode=0o755)\n";
        // Closing writes the end of the tar and flushes the gzip stream. The truncated row depends
        // on this, as it reads the finished file back and cuts it.
        const QByteArray close = "t.close()\n";

        QTest::newRow("absolute path") << open + "add('/tmp/evil', b'x')\n" + close
                                       << u"The archive %1 holds an entry that leads outside its folder: /tmp/evil"_s
                                       << QString() << QStringList();
        // Tool/.. is the archive's root and the second .. goes one above it. The message gives the
        // entry's full name, whereas messages about entries inside the folder name them without
        // Tool/.
        QTest::newRow("climbing out") << open + "add('Tool/../../evil', b'x')\n" + close
                                      << u"The archive %1 holds an entry that leads outside its folder: "
                                         "Tool/../../evil"_s
                                      << QString() << QStringList();
        // The message names the link itself, pw, not the file it aims at.
        QTest::newRow("hard link to /etc/passwd")
            << open + "add('Tool/pw', type=tarfile.LNKTYPE, linkname='/etc/passwd')\n" + close
            << u"The archive %1 holds a hard link that leads outside its folder: pw"_s << QString() << QStringList();
        // The target lies inside the folder, but no earlier entry created it. Hard links need
        // their file to be there already, so the order of entries in the archive matters.
        QTest::newRow("hard link to a file not unpacked")
            << open + "add('Tool/pw', type=tarfile.LNKTYPE, linkname='Tool/missing')\n" + close
            << u"The archive %1 holds a hard link to a file it did not unpack before: pw"_s << QString()
            << QStringList();
        // The link to . is harmless taken alone, and sub/x would even land inside the folder. The
        // archive is refused all the same, because an entry may not be written through a link the
        // archive brought along.
        QTest::newRow("writing through its own link")
            << open + "add('Tool/sub', type=tarfile.SYMTYPE, linkname='.')\nadd('Tool/sub/x', b'x')\n" + close
            << u"The archive %1 holds an entry that lies beyond a link or a file: sub/x"_s << QString()
            << QStringList();
        // A symbolic link that leads out costs just that link: it is logged and skipped while the
        // rest is unpacked. A hard link that leads out refuses the whole archive.
        QTest::newRow("link leaving the folder")
            << open + "add('Tool/etc', type=tarfile.SYMTYPE, linkname='../../../../etc')\n" + close << QString()
            << u"Skipped the link etc: it points to ../../../../etc, outside the program's folder."_s
            << QStringList{u"tool (x): #!/bin/sh\n"_s};
        // Read as text, here/.. cancels out to the folder itself. Followed on disk, here is
        // already the folder, so .. ends up above it. The check therefore has to follow links that
        // are kept and can't rely on shortening the path.
        QTest::newRow("links leaving together")
            << open +
                   "add('Tool/here', type=tarfile.SYMTYPE, linkname='.')\n"
                   "add('Tool/up', type=tarfile.SYMTYPE, linkname='here/..')\n" +
                   close
            << QString() << u"Skipped the link up: it leads outside the program's folder."_s
            << QStringList{u"here -> ."_s, u"tool (x): #!/bin/sh\n"_s};
        // The link name is written from the archive's root, so it carries Tool/ as well and has to
        // lose it like an entry's name. The result reads as a plain executable with the same
        // content.
        QTest::newRow("hard link inside")
            << open + "add('Tool/again', type=tarfile.LNKTYPE, linkname='Tool/tool')\n" + close << QString()
            << QString() << QStringList{u"again (x): #!/bin/sh\n"_s, u"tool (x): #!/bin/sh\n"_s};
        // Writing the tar header needs no rights over devices, so the row can be crafted by an
        // ordinary user. The entry is skipped with a log line and tool still arrives.
        QTest::newRow("device node") << open + "add('Tool/null', type=tarfile.CHRTYPE, devmajor=1, devminor=3)\n" +
                                            close
                                     << QString()
                                     << u"Skipped null: device nodes, pipes and sockets are not unpacked."_s
                                     << QStringList{u"tool (x): #!/bin/sh\n"_s};
        QTest::newRow("pipe") << open + "add('Tool/fifo', type=tarfile.FIFOTYPE)\n" + close << QString()
                              << u"Skipped fifo: device nodes, pipes and sockets are not unpacked."_s
                              << QStringList{u"tool (x): #!/bin/sh\n"_s};
        // The tree text shows no more than that su is executable. hostile() therefore checks its
        // exact mode separately.
        QTest::newRow("set-uid file") << open + "add('Tool/su', b'#!/bin/sh\\n', mode=0o4755, uid=0, uname='root')\n" +
                                             close
                                      << QString() << QString()
                                      << QStringList{u"su (x): #!/bin/sh\n"_s, u"tool (x): #!/bin/sh\n"_s};
        // As text, esc4 stays inside: missing/.. cancels, d1/d2/up goes three down and three ..
        // come back. Followed, up is d1, so the first .. reaches the program's folder and the
        // other two climb two levels above it. As missing doesn't exist, the link leads nowhere
        // yet, but would lead out as soon as someone made that folder, so it must not be kept.
        QTest::newRow("latent link through a missing folder")
            << open +
                   "add('Tool/d1/d2', type=tarfile.DIRTYPE, mode=0o755)\n"
                   "add('Tool/d1/d2/up', type=tarfile.SYMTYPE, linkname='..')\n"
                   "add('Tool/esc4', type=tarfile.SYMTYPE, linkname='missing/../d1/d2/up/../../../victim')\n" +
                   close
            << QString() << u"Skipped the link esc4: it leads to nothing inside the program's folder."_s
            << QStringList{u"d1/"_s, u"d1/d2/"_s, u"d1/d2/up -> .."_s, u"tool (x): #!/bin/sh\n"_s};
        // The order of the log lines is part of the test. The link out comes last in the archive
        // but first in the log, because its target is rejected as written before the others are
        // followed. With out gone, via leads to nothing, and l1 and l2 point at each other without
        // end.
        QTest::newRow("links to nothing")
            << open +
                   "add('Tool/dangling', type=tarfile.SYMTYPE, linkname='nothing.txt')\n"
                   "add('Tool/l1', type=tarfile.SYMTYPE, linkname='l2')\n"
                   "add('Tool/l2', type=tarfile.SYMTYPE, linkname='l1')\n"
                   "add('Tool/via', type=tarfile.SYMTYPE, linkname='out')\n"
                   "add('Tool/out', type=tarfile.SYMTYPE, linkname='../../x')\n" +
                   close
            << QString()
            << u"Skipped the link out: it points to ../../x, outside the program's folder.\n"
               "Skipped the link dangling: it leads to nothing inside the program's folder.\n"
               "Skipped the link l1: it leads to nothing inside the program's folder.\n"
               "Skipped the link l2: it leads to nothing inside the program's folder.\n"
               "Skipped the link via: it leads to nothing inside the program's folder."_s
            << QStringList{u"tool (x): #!/bin/sh\n"_s};
        // Each link to the chain's start is followed through thirty links
        // of 2000 parts each: following them all would take hours.
        QTest::newRow("links built to be followed forever")
            << open +
                   "for k in range(30):\n"
                   "    add('Tool/c%d' % k, type=tarfile.SYMTYPE, linkname='./' * 2000 + ('c%d' % (k + 1) if k < 29 "
                   "else 'tool'))\n"
                   "for k in range(300):\n"
                   "    add('Tool/p%d' % k, type=tarfile.SYMTYPE, linkname='c0')\n" +
                   close
            << u"The archive %1 holds links that take too long to follow; it was not unpacked."_s << QString()
            << QStringList();
        // The leading ./ is dropped, so ./Tool/ names the same folder as Tool/. A folder entry
        // that comes twice is accepted without a log line, unlike a file that comes twice.
        QTest::newRow("the archive's own folder entries")
            << open +
                   "add('./', type=tarfile.DIRTYPE, mode=0o755)\n"
                   "add('./Tool/', type=tarfile.DIRTYPE, mode=0o755)\n"
                   "add('./Tool/bin/', type=tarfile.DIRTYPE, mode=0o755)\n"
                   "add('./Tool/bin/x', b'x')\n" +
                   close
            << QString() << QString() << QStringList{u"bin/"_s, u"bin/x: x"_s, u"tool (x): #!/bin/sh\n"_s};
        // The second file neither replaces the first nor is skipped; the whole archive is refused
        // and the first copy is removed with the folder.
        QTest::newRow("one name twice") << open + "add('Tool/tool', b'#!/bin/sh\\necho other\\n', mode=0o755)\n" + close
                                        << u"The archive %1 holds two entries named tool"_s << QString()
                                        << QStringList();
        // The first name holds the single character U+00E9, the second a plain e followed by the
        // combining accent U+0301. The bytes differ but both read the same to a user, so they
        // count as one name.
        QTest::newRow("names differing only in Unicode form")
            << open + "add('Tool/caf\\u00e9', b'composed')\nadd('Tool/cafe\\u0301', b'decomposed')\n" + close
            << u"The archive %1 holds two entries named caf\u00e9"_s << QString() << QStringList();
        QTest::newRow("a file below a file") << open + "add('Tool/f', b'x')\nadd('Tool/f/x', b'y')\n" + close
                                             << u"The archive %1 holds an entry that lies beyond a link or a file: "
                                                "f/x"_s
                                             << QString() << QStringList();
        // The 300 letters exceed the 255 bytes common Linux file systems allow for one name, so
        // the error comes from the system. This arg() call fills its three places in one pass;
        // giving "%1" as the first value puts the marker back for hostile() to replace with the
        // archive's path.
        QTest::newRow("a name too long for a folder entry")
            << open + "add('Tool/' + 'n' * 300, b'x')\n" + close
            << u"Cannot unpack %2 from the archive %1: %3."_s.arg(u"%1"_s, QString(300, u'n'),
                                                                  testing::system_text(ENAMETOOLONG))
            << QString() << QStringList();
        // Gzip packs zeros at roughly 1000 to 1, so these 8 MiB take only some KiB and lie far
        // beyond the limit of 250.
        QTest::newRow("bomb of zeros") << open + "add('Tool/zeros', bytes(8 << 20))\n" + close
                                       << u"The archive %1 unpacks to more than 250 times its own size, as an "
                                          "archive bomb does; it was not unpacked."_s
                                       << QString() << QStringList();
        // Random bytes hardly compress, so half of the archive ends in the middle of noise. The
        // expected text stops after the colon because the reason that follows is not compared.
        QTest::newRow("truncated")
            << open + "import random\nadd('Tool/noise', random.randbytes(1 << 20))\n" + close +
                   "data = open(path, 'rb').read(); open(path, 'wb').write(data[:len(data) // 2])\n"
            << u"Cannot unpack the archive %1: "_s << QString() << QStringList();
        // Python's zipfile can't write encrypted entries, so the zip program does it. The working
        // folder is made beside the archive and removed by the script, before hostile() takes its
        // snapshot.
        QTest::newRow("encrypted zip") << QByteArray(
                                              "import subprocess, tempfile\n"
                                              "d = tempfile.mkdtemp(dir=os.path.dirname(path))\n"
                                              "os.makedirs(d + '/Tool'); open(d + '/Tool/tool', 'w').write('x')\n"
                                              "subprocess.check_call(['zip', '-q', '-r', '-P', 'secret', path, "
                                              "'Tool'], cwd=d)\n"
                                              "import shutil; shutil.rmtree(d)\n")
                                       << u"The archive %1 holds an encrypted entry, which is not unpacked: Tool/tool"_s
                                       << QString() << QStringList();
    }

    void hostile()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, refusal);
        QFETCH(QString, log);
        QFETCH(QStringList, tree);

        // The name says tar.gz even for the zip: the content decides how
        // libarchive reads it.
        const QString archive = home.filePath(u"hostile.tar.gz"_s);
        const QString crafted = testing::craft(archive, script);
        QVERIFY2(crafted.isEmpty(), qPrintable(crafted));
        QVERIFY(QDir().mkpath(home.filePath(u"Apps"_s)));
        const QString destination = home.filePath(u"Apps/Tool"_s);
        // Taken after crafting, so the archive and the Apps folder belong to the state that has to
        // stay the same.
        const auto before = outside(destination);

        QStringList lines;
        UnpackOptions options;
        options.top_folder = u"Tool"_s;
        // Set to 1 MiB, below the 8 MiB that the row with zeros unpacks to, so that a small
        // archive is enough to trigger the refusal.
        options.ratio_floor = 1 << 20;
        options.log = [&lines](const QString &line) { lines << line; };
        QString failure;
        // The error is stored rather than checked here, so that a refused and an unpacked archive
        // both go on to the shared checks on the log and the surroundings.
        try {
            unpack_archive(Path(archive), Path(destination), options);
        } catch (const DeployError &error) {
            failure = error.message();
        }
        if (refusal.isEmpty()) {
            QCOMPARE(failure, QString());
            QCOMPARE(testing::tree_of(destination), tree);
        } else {
            // Compares the beginning because the truncated row leaves the reason open. The marker
            // in the row's text is replaced by the archive's path here, as the path isn't known
            // when the rows are built.
            QVERIFY2(failure.startsWith(refusal.arg(archive)), qPrintable(failure));
            QVERIFY(!QFileInfo::exists(destination));
        }
        // Checked for refused archives too: their rows expect an empty log.
        QCOMPARE(lines.join(u'\n'), log);
        // Just the set-uid row creates su. Its mode 04755 has to arrive as 0755, which holds under
        // a umask such as 022 that takes none of those bits.
        if (QFileInfo::exists(destination + u"/su"_s))
            QCOMPARE(testing::mode_of(destination + u"/su"_s), 0755);
        // Nothing half-made is left beside it, and nothing else changed.
        QCOMPARE(outside(destination), before);
    }

    void full_disk_leaves_nothing()
    {
        const QString source = home.filePath(u"source"_s);
        QVERIFY(testing::write_tree(source, {u"x:Tool/tool"_s}));
        // Four times the size of the 1 MiB mount below, while the small tool fits. Writing big is
        // therefore what runs out of space.
        QVERIFY(testing::write_file(source + u"/Tool/big"_s, QByteArray(4 << 20, 'b')));
        const QString archive = home.filePath(u"Tool.tar.xz"_s);
        const QString packed = testing::pack(source, {u"Tool"_s}, archive);
        QVERIFY2(packed.isEmpty(), qPrintable(packed));
        const QString small = home.filePath(u"small"_s);
        QVERIFY(QDir().mkpath(small));
        testing::TmpfsMount mount(small, "size=1m");
        if (!mount.mounted())
            QSKIP(qPrintable(u"A full disk needs a tmpfs mount, which needs root: "_s + mount.error()));

        // ratio_floor keeps its default here. The repeated letter packs far tighter than 250 to 1,
        // yet the expected error is the full disk and not an archive bomb.
        UnpackOptions options;
        options.top_folder = u"Tool"_s;
        try {
            unpack_archive(Path(archive), Path(small + u"/Tool"_s), options);
            QFAIL("the archive was unpacked onto a full disk");
        } catch (const DeployError &error) {
            QCOMPARE(error.message(), u"Cannot unpack big from the archive %1: %2."_s.arg(
                                          archive, QString::fromLocal8Bit(std::strerror(ENOSPC))));
        }
        // Read while the mount is still in place, so this lists the full disk itself. Both the
        // partial big and the finished tool have to be gone.
        QCOMPARE(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void stop_removes_the_partial_folder()
    {
        const QString source = home.filePath(u"source"_s);
        QVERIFY(testing::write_tree(source, {u"x:Tool/tool"_s}));
        // Large enough that much is left to unpack when the first report asks for the stop.
        QVERIFY(testing::write_file(source + u"/Tool/big"_s, QByteArray(8 << 20, 'b')));
        const QString archive = home.filePath(u"Tool.tar.gz"_s);
        const QString packed = testing::pack(source, {u"Tool"_s}, archive);
        QVERIFY2(packed.isEmpty(), qPrintable(packed));
        QVERIFY(QDir().mkpath(home.filePath(u"Apps"_s)));

        std::stop_source stop;
        UnpackOptions options;
        options.top_folder = u"Tool"_s;
        // The token is shared with the stop source, so a request made inside the progress callback
        // is visible to the unpacking that called it.
        options.stop = stop.get_token();
        // The first report of progress comes with the first block.
        options.progress = [&stop](std::uint64_t) { stop.request_stop(); };
        try {
            unpack_archive(Path(archive), Path(home.filePath(u"Apps/Tool"_s)), options);
            QFAIL("the unpacking went on after the stop");
        } catch (const DeployError &error) {
            // A stop arrives as a DeployError like other failures; its text is what tells them
            // apart.
            QCOMPARE(error.message(), stopped_text());
        }
        QCOMPARE(QDir(home.filePath(u"Apps"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Files and folders get the archive's modes less set-id and sticky bits
    // and less the umask, as tar gives a user, here as root too: never
    // writable for others unless the umask lets them be.
    void modes_follow_the_umask_data()
    {
        QTest::addColumn<int>("umask");
        // The modes of: the folder itself, all (0777), suid (04755), open
        // (0666), dir (0777), sticky (01777), implicit (made on the way),
        // implicit/x (0644).
        QTest::addColumn<QList<int>>("modes");
        // Set-id and sticky bits go first, then the umask: 01777 becomes 0777 and then 0755, and
        // 0666 becomes 0644.
        QTest::newRow("umask 022") << 022 << QList<int>{0755, 0755, 0755, 0644, 0755, 0755, 0755, 0644};
        QTest::newRow("umask 077") << 077 << QList<int>{0700, 0700, 0700, 0600, 0700, 0700, 0700, 0600};
        // The folder implicit has no entry of its own and gets 0777 less 002, that is 0775. For x
        // the umask has nothing to take from 0644, so the file doesn't become writable for the
        // group.
        QTest::newRow("umask 002") << 002 << QList<int>{0775, 0775, 0755, 0664, 0775, 0775, 0775, 0644};
    }

    void modes_follow_the_umask()
    {
        QFETCH(int, umask);
        QFETCH(QList<int>, modes);
        const QString archive = home.filePath(u"modes.tar.gz"_s);
        // Crafted before the umask changes. Tool/implicit/x comes without an entry for
        // Tool/implicit, which makes the unpacking create that folder by itself.
        const QString crafted =
            testing::craft(archive, "t = tarfile.open(path, 'w:gz')\n"
                                    "def add(name, data=b'', mode=0o644, type=tarfile.REGTYPE):\n"
                                    "    i = tarfile.TarInfo(name); i.size = len(data); i.mode = mode; i.type = type\n"
                                    "    t.addfile(i, io.BytesIO(data) if data else None)\n"
                                    "add('Tool/', mode=0o777, type=tarfile.DIRTYPE)\n"
                                    "add('Tool/all', b'#!/bin/sh\\n', mode=0o777)\n"
                                    "add('Tool/suid', b'#!/bin/sh\\n', mode=0o4755)\n"
                                    "add('Tool/open', b'data', mode=0o666)\n"
                                    "add('Tool/dir/', mode=0o777, type=tarfile.DIRTYPE)\n"
                                    "add('Tool/sticky/', mode=0o1777, type=tarfile.DIRTYPE)\n"
                                    "add('Tool/implicit/x', b'x', mode=0o644)\n"
                                    "t.close()\n");
        QVERIFY2(crafted.isEmpty(), qPrintable(crafted));
        const QString destination = home.filePath(u"Tool"_s);
        // The umask belongs to the whole process, so it is changed around the unpacking alone. The
        // :: is needed because the local variable umask hides the function.
        const mode_t old = ::umask(mode_t(umask));
        // Turns an exception into text, so the line that restores the umask is reached even if the
        // unpacking fails.
        const QString failure = testing::failure_of([&] {
            UnpackOptions options;
            options.top_folder = u"Tool"_s;
            unpack_archive(Path(archive), Path(destination), options);
        });
        ::umask(old);
        QCOMPARE(failure, QString());
        // Same order as the modes column; the empty first name stands for the destination folder
        // itself.
        const QStringList names{QString(), u"/all"_s,    u"/suid"_s,     u"/open"_s,
                                u"/dir"_s, u"/sticky"_s, u"/implicit"_s, u"/implicit/x"_s};
        // The name is joined to the octal mode on both sides, so a failed comparison shows which
        // path is wrong.
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(u"%1 %2"_s.arg(names.at(i)).arg(testing::mode_of(destination + names.at(i)), 0, 8),
                     u"%1 %2"_s.arg(names.at(i)).arg(modes.at(i), 0, 8));
    }

    // The new folder swapped for a link to another folder at any point of
    // the unpacking: refused, the link never renamed into place, nothing in
    // the other folder touched, and what was unpacked removed from the
    // folder wherever it was moved.
    void swap_for_a_link_is_refused_data()
    {
        // A test column of this type needs the metatype declaration at the top; QFETCH reads it
        // back through it.
        QTest::addColumn<UnpackPoint>("point");
        QTest::newRow("during the unpacking") << UnpackPoint::unpacking;
        QTest::newRow("before the rename") << UnpackPoint::before_rename;
        QTest::newRow("after the rename") << UnpackPoint::after_rename;
    }

    void swap_for_a_link_is_refused()
    {
        QFETCH(UnpackPoint, point);
        const QString source = home.filePath(u"source"_s);
        QVERIFY(testing::write_tree(source, program_tree));
        const QString archive = home.filePath(u"Tool.tar.gz"_s);
        const QString packed = testing::pack(source, {u"Tool-2.1"_s}, archive);
        QVERIFY2(packed.isEmpty(), qPrintable(packed));
        const QString other = home.filePath(u"other"_s);
        // These files have the same relative paths as files of the program. Writing or deleting
        // through the link would hit them, and the last snapshot would show it.
        QVERIFY(testing::write_tree(other, {u"f:bin/tool=#!/bin/sh\n"_s, u"f:share/icons/tool.svg=<svg/>"_s}));
        const QString moved = home.filePath(u"moved"_s);
        const QString apps = home.filePath(u"Apps"_s);
        QVERIFY(QDir().mkpath(apps));
        const QString destination = apps + u"/Tool-2.1"_s;
        // Apps and moved are left out because the swap changes them on purpose; both are listed
        // separately below. The folder other stays in.
        const auto before = testing::snapshot(home.path(), {apps, moved});

        UnpackOptions options;
        options.top_folder = u"Tool-2.1"_s;
        bool swapped = false;
        // The callback may come more than once for a point, so swapped limits the exchange to one.
        // The folder's current path is taken from the argument, since it need not be the final
        // name yet.
        options.at_point = [&](UnpackPoint at, const Path &folder) {
            if (at != point || swapped)
                return;
            // The rename has to come first to free the name for the link. If either step fails,
            // swapped stays false and the test fails instead of passing without a swap.
            swapped = QFile::rename(folder.text(), moved) && QFile::link(other, folder.text());
        };
        const QString failure = testing::failure_of([&] { unpack_archive(Path(archive), Path(destination), options); });
        QVERIFY(swapped);
        QCOMPARE(failure, u"The folder unpacked as %1 was replaced by something else while the run used it; nothing "
                          "was done through what took its place."_s.arg(destination));
        // Neither the link nor anything else is left where the folder was
        // made, and the folder that was moved away holds nothing.
        QCOMPARE(QDir(apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        // The name moved is never passed to unpack_archive, so the clearing can't depend on the
        // folder's path. The System filter matters because Qt otherwise leaves out links whose
        // target is gone.
        QCOMPARE(QDir(moved).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(testing::snapshot(home.path(), {apps, moved}), before);
    }

    // The hidden folder of an unpacking whose process is gone (its lock
    // free) goes to the Trash; one whose process still holds the lock, and
    // anything else of that name, stays.
    void leftovers_go_to_the_trash_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("moved");
        QTest::newRow("killed while holding the lock") << u"killed"_s << true;
        QTest::newRow("no lock holder") << u"none"_s << true;
        QTest::newRow("a living holder") << u"living"_s << false;
        QTest::newRow("a link of that name") << u"link"_s << false;
    }

    void leftovers_go_to_the_trash()
    {
        QFETCH(QString, holder);
        QFETCH(bool, moved);
        const QString folder = home.filePath(u"Apps/Tool"_s);
        // The name is a dot, the program folder's name, then .unpacking- and a number. The link
        // row uses the very same name, so the name alone must not decide what is moved.
        const QString leftover = folder + u"/.Tool-2.1.unpacking-4242"_s;
        QVERIFY(QDir().mkpath(folder));
        QProcess child;
        if (holder == u"link") {
            QVERIFY(QDir().mkpath(home.filePath(u"elsewhere"_s)));
            QVERIFY(QFile::link(home.filePath(u"elsewhere"_s), leftover));
        } else {
            QVERIFY(testing::write_tree(leftover, {u"f:bin/tool=half"_s}));
        }
        if (holder == u"killed" || holder == u"living") {
            // The child locks the folder itself. An flock lock lasts as long as the open
            // descriptor, so it is held until the process ends. The flushed output tells the test
            // that the lock is taken, and the sleep ends a forgotten child after two minutes.
            child.start(u"python3"_s, {u"-c"_s,
                                       u"import fcntl, os, sys, time\n"
                                       "fd = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)\n"
                                       "fcntl.flock(fd, fcntl.LOCK_EX)\n"
                                       "print('locked', flush=True)\n"
                                       "time.sleep(120)\n"_s,
                                       leftover});
            QVERIFY(child.waitForReadyRead(20000));
            QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("locked"));
            // kill() gives the child no chance to tidy up, and the kernel frees the lock when the
            // process dies. Waiting for its end makes sure this has happened before the search for
            // leftovers.
            if (holder == u"killed") {
                child.kill();
                QVERIFY(child.waitForFinished(20000));
            }
        }
        QStringList lines;
        const QStringList trashed =
            trash_unpacking_leftovers(Path(folder), [&lines](const QString &line) { lines << line; });
        // The living holder is ended before the comparisons, since a failing QCOMPARE returns from
        // the function at once.
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(20000);
        }
        QCOMPARE(lines, QStringList());
        const QString in_trash = home.filePath(u".local/share/Trash/files/.Tool-2.1.unpacking-4242"_s);
        QCOMPARE(trashed, moved ? QStringList{leftover} : QStringList());
        // exists() follows a link to its target, so isSymLink() is asked as well to see the link
        // itself.
        QCOMPARE(QFileInfo::exists(leftover) || QFileInfo(leftover).isSymLink(), !moved);
        QCOMPARE(QFileInfo::exists(in_trash), moved);
        if (moved) {
            QCOMPARE(testing::read_file(in_trash + u"/bin/tool"_s), QByteArray("half"));
            // The Trash keeps a .trashinfo file for each item under info, which file managers need
            // to restore it.
            QVERIFY(QFileInfo::exists(home.filePath(u".local/share/Trash/info/.Tool-2.1.unpacking-4242.trashinfo"_s)));
        }
    }

    // A replaced folder makes room only once the new one is complete: a
    // failing archive leaves it where it was.
    void make_room_only_when_complete()
    {
        const QString archive = home.filePath(u"bad.tar.gz"_s);
        // The name promises a tar.gz but the content is plain text, so unpacking has to fail.
        QVERIFY(testing::write_file(archive, "not an archive"));
        bool asked = false;
        UnpackOptions options;
        options.make_room = [&asked] { asked = true; };
        QVERIFY_THROWS_EXCEPTION(DeployError, unpack_archive(Path(archive), Path(home.filePath(u"Tool"_s)), options));
        QVERIFY(!asked);
    }
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestArchiveUnpack)
#include "test_archive_unpack.moc"
