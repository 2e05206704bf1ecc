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
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace launchwright;
using namespace Qt::StringLiterals;

namespace {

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
    testing::HomeFixture home;

    // Everything in the home but the new folder: what must not change.
    QMap<QByteArray, QByteArray> outside(const QString &destination) const
    {
        return testing::snapshot(home.path(), {destination});
    }

  private slots:
    void init() { QVERIFY(home.start()); }
    void cleanup() { home.stop(); }

    void unpacks_what_was_packed_data()
    {
        QTest::addColumn<QString>("suffix");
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
        const QByteArray archive_before = testing::read_file(archive);

        const QString destination = home.filePath(u"Apps/Tool-2.1"_s);
        QVERIFY(QDir().mkpath(home.filePath(u"Apps"_s)));
        const auto before = outside(destination);
        std::vector<std::uint64_t> progress;
        UnpackOptions options;
        options.top_folder = u"Tool-2.1"_s;
        options.progress = [&progress](std::uint64_t done) { progress.push_back(done); };
        unpack_archive(Path(archive), Path(destination), options);

        QCOMPARE(testing::tree_of(destination), testing::tree_of(source + u"/Tool-2.1"_s));
        QCOMPARE(testing::read_file(archive), archive_before);
        QCOMPARE(outside(destination), before);
        QVERIFY(!progress.empty());
        QCOMPARE(QDir(home.filePath(u"Apps"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"Tool-2.1"_s});
    }

    void hostile_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("log");
        // What the new folder holds when the archive was unpacked.
        QTest::addColumn<QStringList>("tree");

        const QByteArray open = "t = tarfile.open(path, 'w:gz')\n"
                                "def add(name, data=b'', **kw):\n"
                                "    i = tarfile.TarInfo(name); i.size = len(data); i.mode = kw.pop('mode', 0o644)\n"
                                "    for k, v in kw.items(): setattr(i, k, v)\n"
                                "    t.addfile(i, io.BytesIO(data) if data else None)\n"
                                "add('Tool/', type=tarfile.DIRTYPE, mode=0o755)\n"
                                "add('Tool/tool', b'#!/bin/sh\\n', mode=0o755)\n";
        const QByteArray close = "t.close()\n";

        QTest::newRow("absolute path") << open + "add('/tmp/evil', b'x')\n" + close
                                       << u"The archive %1 holds an entry that leads outside its folder: /tmp/evil"_s
                                       << QString() << QStringList();
        QTest::newRow("climbing out") << open + "add('Tool/../../evil', b'x')\n" + close
                                      << u"The archive %1 holds an entry that leads outside its folder: "
                                         "Tool/../../evil"_s
                                      << QString() << QStringList();
        QTest::newRow("hard link to /etc/passwd")
            << open + "add('Tool/pw', type=tarfile.LNKTYPE, linkname='/etc/passwd')\n" + close
            << u"The archive %1 holds a hard link that leads outside its folder: pw"_s << QString() << QStringList();
        QTest::newRow("hard link to a file not unpacked")
            << open + "add('Tool/pw', type=tarfile.LNKTYPE, linkname='Tool/missing')\n" + close
            << u"The archive %1 holds a hard link to a file it did not unpack before: pw"_s << QString()
            << QStringList();
        QTest::newRow("writing through its own link")
            << open + "add('Tool/sub', type=tarfile.SYMTYPE, linkname='.')\nadd('Tool/sub/x', b'x')\n" + close
            << u"The archive %1 holds an entry that lies beyond a link or a file: sub/x"_s << QString()
            << QStringList();
        QTest::newRow("link leaving the folder")
            << open + "add('Tool/etc', type=tarfile.SYMTYPE, linkname='../../../../etc')\n" + close << QString()
            << u"Skipped the link etc: it points to ../../../../etc, outside the program's folder."_s
            << QStringList{u"tool (x): #!/bin/sh\n"_s};
        QTest::newRow("links leaving together")
            << open +
                   "add('Tool/here', type=tarfile.SYMTYPE, linkname='.')\n"
                   "add('Tool/up', type=tarfile.SYMTYPE, linkname='here/..')\n" +
                   close
            << QString() << u"Skipped the link up: it leads outside the program's folder."_s
            << QStringList{u"here -> ."_s, u"tool (x): #!/bin/sh\n"_s};
        QTest::newRow("hard link inside")
            << open + "add('Tool/again', type=tarfile.LNKTYPE, linkname='Tool/tool')\n" + close << QString()
            << QString() << QStringList{u"again (x): #!/bin/sh\n"_s, u"tool (x): #!/bin/sh\n"_s};
        QTest::newRow("device node") << open + "add('Tool/null', type=tarfile.CHRTYPE, devmajor=1, devminor=3)\n" +
                                            close
                                     << QString()
                                     << u"Skipped null: device nodes, pipes and sockets are not unpacked."_s
                                     << QStringList{u"tool (x): #!/bin/sh\n"_s};
        QTest::newRow("pipe") << open + "add('Tool/fifo', type=tarfile.FIFOTYPE)\n" + close << QString()
                              << u"Skipped fifo: device nodes, pipes and sockets are not unpacked."_s
                              << QStringList{u"tool (x): #!/bin/sh\n"_s};
        QTest::newRow("set-uid file") << open + "add('Tool/su', b'#!/bin/sh\\n', mode=0o4755, uid=0, uname='root')\n" +
                                             close
                                      << QString() << QString()
                                      << QStringList{u"su (x): #!/bin/sh\n"_s, u"tool (x): #!/bin/sh\n"_s};
        QTest::newRow("bomb of zeros") << open + "add('Tool/zeros', bytes(8 << 20))\n" + close
                                       << u"The archive %1 unpacks to more than 250 times its own size, as an "
                                          "archive bomb does; it was not unpacked."_s
                                       << QString() << QStringList();
        QTest::newRow("truncated")
            << open + "import random\nadd('Tool/noise', random.randbytes(1 << 20))\n" + close +
                   "data = open(path, 'rb').read(); open(path, 'wb').write(data[:len(data) // 2])\n"
            << u"Cannot unpack the archive %1: "_s << QString() << QStringList();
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
        const auto before = outside(destination);

        QStringList lines;
        UnpackOptions options;
        options.top_folder = u"Tool"_s;
        options.ratio_floor = 1 << 20;
        options.log = [&lines](const QString &line) { lines << line; };
        QString failure;
        try {
            unpack_archive(Path(archive), Path(destination), options);
        } catch (const DeployError &error) {
            failure = error.message();
        }
        if (refusal.isEmpty()) {
            QCOMPARE(failure, QString());
            QCOMPARE(testing::tree_of(destination), tree);
        } else {
            QVERIFY2(failure.startsWith(refusal.arg(archive)), qPrintable(failure));
            QVERIFY(!QFileInfo::exists(destination));
        }
        QCOMPARE(lines, log.isEmpty() ? QStringList() : QStringList{log});
        if (QFileInfo::exists(destination + u"/su"_s))
            QCOMPARE(testing::mode_of(destination + u"/su"_s), 0755);
        // Nothing half-made is left beside it, and nothing else changed.
        QCOMPARE(outside(destination), before);
    }

    void full_disk_leaves_nothing()
    {
        const QString source = home.filePath(u"source"_s);
        QVERIFY(testing::write_tree(source, {u"x:Tool/tool"_s}));
        QVERIFY(testing::write_file(source + u"/Tool/big"_s, QByteArray(4 << 20, 'b')));
        const QString archive = home.filePath(u"Tool.tar.xz"_s);
        const QString packed = testing::pack(source, {u"Tool"_s}, archive);
        QVERIFY2(packed.isEmpty(), qPrintable(packed));
        const QString small = home.filePath(u"small"_s);
        QVERIFY(QDir().mkpath(small));
        testing::TmpfsMount mount(small, "size=1m");
        if (!mount.mounted())
            QSKIP(qPrintable(u"A full disk needs a tmpfs mount, which needs root: "_s + mount.error()));

        UnpackOptions options;
        options.top_folder = u"Tool"_s;
        try {
            unpack_archive(Path(archive), Path(small + u"/Tool"_s), options);
            QFAIL("the archive was unpacked onto a full disk");
        } catch (const DeployError &error) {
            QCOMPARE(error.message(), u"Cannot unpack big from the archive %1: %2."_s.arg(
                                          archive, QString::fromLocal8Bit(std::strerror(ENOSPC))));
        }
        QCOMPARE(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void stop_removes_the_partial_folder()
    {
        const QString source = home.filePath(u"source"_s);
        QVERIFY(testing::write_tree(source, {u"x:Tool/tool"_s}));
        QVERIFY(testing::write_file(source + u"/Tool/big"_s, QByteArray(8 << 20, 'b')));
        const QString archive = home.filePath(u"Tool.tar.gz"_s);
        const QString packed = testing::pack(source, {u"Tool"_s}, archive);
        QVERIFY2(packed.isEmpty(), qPrintable(packed));
        QVERIFY(QDir().mkpath(home.filePath(u"Apps"_s)));

        std::stop_source stop;
        UnpackOptions options;
        options.top_folder = u"Tool"_s;
        options.stop = stop.get_token();
        // The first report of progress comes with the first block.
        options.progress = [&stop](std::uint64_t) { stop.request_stop(); };
        try {
            unpack_archive(Path(archive), Path(home.filePath(u"Apps/Tool"_s)), options);
            QFAIL("the unpacking went on after the stop");
        } catch (const DeployError &error) {
            QCOMPARE(error.message(), stopped_text());
        }
        QCOMPARE(QDir(home.filePath(u"Apps"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // A replaced folder makes room only once the new one is complete: a
    // failing archive leaves it where it was.
    void make_room_only_when_complete()
    {
        const QString archive = home.filePath(u"bad.tar.gz"_s);
        QVERIFY(testing::write_file(archive, "not an archive"));
        bool asked = false;
        UnpackOptions options;
        options.make_room = [&asked] { asked = true; };
        QVERIFY_THROWS_EXCEPTION(DeployError, unpack_archive(Path(archive), Path(home.filePath(u"Tool"_s)), options));
        QVERIFY(!asked);
    }
};

QTEST_GUILESS_MAIN(TestArchiveUnpack)
#include "test_archive_unpack.moc"
