// What a program download says about itself: archives packed by the real
// tar and zip, and the same trees as folders.

#include "archive_fixture.h"
#include "child_peak.h"
#include "deploy/archive/archive_listing.h"
#include "deploy/archive/program_profile.h"
#include "deploy/system/deploy_error.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;

class TestProgramProfile final : public QObject {
    Q_OBJECT

  private:
    testing::HomeFixture home;

  private slots:
    void init() { QVERIFY(home.start()); }
    void cleanup() { home.stop(); }

    void profile_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("tops");
        // The archive's name, or "/NAME" for the folder NAME itself.
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("binary");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("folder_name");

        const QString entry = QString::fromUtf8(testing::bundled_entry(u"Tool Deluxe"_s, u"bin/tool %F"_s, u"tool"_s));
        const QStringList bundled{u"x:Tool-2.1/bin/tool"_s,
                                  u"f:Tool-2.1/tool.desktop="_s + entry,
                                  u"f:Tool-2.1/share/icons/hicolor/48x48/apps/tool.png=png48"_s,
                                  u"f:Tool-2.1/share/icons/hicolor/256x256/apps/tool.png=png256"_s,
                                  u"f:Tool-2.1/share/icons/hicolor/16x16/apps/tool.png=png16"_s,
                                  u"e:Tool-2.1/lib/libtool.so.1"_s,
                                  u"x:Tool-2.1/bin/helper"_s};
        for (const QString &suffix : {u".tar.gz"_s, u".tar.xz"_s, u".tar.bz2"_s, u".tar.zst"_s, u".zip"_s}) {
            QTest::addRow("bundled entry%s", qPrintable(suffix))
                << bundled << QStringList{u"Tool-2.1"_s} << u"Tool-2.1-linux-x64"_s + suffix << u"Tool Deluxe"_s
                << u"Tool-2.1/bin/tool"_s << QStringList() << u"Tool-2.1/share/icons/hicolor/256x256/apps/tool.png"_s
                << u"Tool-2.1"_s;
        }
        // A folder is its own top: the paths start inside it.
        QStringList in_folder;
        for (const QString &item : bundled)
            in_folder << item.left(2) + item.mid(2 + u"Tool-2.1/"_s.size());
        QTest::newRow("bundled entry, folder")
            << in_folder << QStringList() << u"/Tool-2.1"_s << u"Tool Deluxe"_s << u"bin/tool"_s << QStringList()
            << u"share/icons/hicolor/256x256/apps/tool.png"_s << u"Tool-2.1"_s;

        QTest::newRow("no entry, the one program named like the folder")
            << QStringList{u"e:Tool-2.1-linux-x64/tool"_s, u"e:Tool-2.1-linux-x64/updater"_s,
                           u"n:Tool-2.1-linux-x64/data.bin"_s, u"f:Tool-2.1-linux-x64/README=read me"_s}
            << QStringList{u"Tool-2.1-linux-x64"_s} << u"download.tar.gz"_s << u"Tool"_s << u"Tool-2.1-linux-x64/tool"_s
            << QStringList() << QString() << u"Tool-2.1-linux-x64"_s;
        QTest::newRow("several programs, none named like the folder")
            << QStringList{u"x:Suite-3/alpha"_s, u"e:Suite-3/beta"_s, u"f:Suite-3/gamma=not a program"_s}
            << QStringList{u"Suite-3"_s} << u"Suite-3.zip"_s << u"Suite"_s << QString()
            << QStringList{u"Suite-3/alpha"_s, u"Suite-3/beta"_s} << QString() << u"Suite-3"_s;
        QTest::newRow("script with its icon beside it")
            << QStringList{u"x:Tool/bin/tool.sh"_s, u"f:Tool/bin/tool.svg=<svg/>"_s, u"f:Tool/other.svg=<svg/>"_s}
            << QStringList{u"Tool"_s} << u"Tool.tar.xz"_s << u"Tool"_s << u"Tool/bin/tool.sh"_s << QStringList()
            << u"Tool/bin/tool.svg"_s << u"Tool"_s;
        QTest::newRow("several top entries")
            << QStringList{u"x:tool"_s, u"f:tool.png=png"_s, u"f:LICENSE=free"_s}
            << QStringList{u"tool"_s, u"tool.png"_s, u"LICENSE"_s} << u"tool-1.0-x86_64.tar.zst"_s << u"Tool"_s
            << u"tool"_s << QStringList() << u"tool.png"_s << u"tool-1.0-x86_64"_s;
    }

    void profile()
    {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, tops);
        QFETCH(QString, download);
        QFETCH(QString, name);
        QFETCH(QString, binary);
        QFETCH(QStringList, candidates);
        QFETCH(QString, icon);
        QFETCH(QString, folder_name);

        const QString source = home.filePath(u"source"_s);
        Path path;
        if (download.startsWith(u'/')) {
            QVERIFY(testing::write_tree(source + download, tree));
            path = Path(source + download);
        } else {
            QVERIFY(testing::write_tree(source, tree));
            const QString archive = home.filePath(download);
            const QString failure = testing::pack(source, tops, archive);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            path = Path(archive);
        }
        QVERIFY(is_program_download(path));

        const ProgramProfile profile = read_program_profile(path);
        QCOMPARE(profile.entry.name, name);
        QCOMPARE(profile.binary, binary);
        QStringList found = profile.candidates;
        found.sort();
        QCOMPARE(found, candidates);
        QCOMPARE(profile.icon, icon);
        QCOMPARE(profile.folder_name, folder_name);
        if (name == u"Tool Deluxe") {
            QCOMPARE(profile.entry.generic_name, u"Tool maker"_s);
            QCOMPARE(profile.entry.comment, u"Makes tools"_s);
            QCOMPARE(profile.entry.categories, u"Graphics;"_s);
            QCOMPARE(profile.entry.keywords, u"tool;make;"_s);
            QCOMPARE(profile.entry.window_class, u"ToolWin"_s);
            QCOMPARE(profile.entry.mime_types, (QStringList{u"text/plain"_s, u"image/png"_s}));
            QCOMPARE(profile.entry.exec_field_code, u"%F"_s);
        } else {
            QVERIFY(profile.desktop_entry.isEmpty());
        }
    }

    void readable_name_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("readable");
        QTest::newRow("version and platform") << u"Tool-2.1-linux-x64"_s << u"Tool"_s;
        QTest::newRow("year version") << u"IDE-2026.1"_s << u"IDE"_s;
        QTest::newRow("v-version, underscores") << u"my_game_v1.2_linux"_s << u"my game"_s;
        QTest::newRow("platform only") << u"Editor-x86_64"_s << u"Editor"_s;
        QTest::newRow("nothing to drop") << u"Blender"_s << u"Blender"_s;
        QTest::newRow("only a version stays") << u"2048"_s << u"2048"_s;
    }

    void readable_name()
    {
        QFETCH(QString, name);
        QFETCH(QString, readable);
        QCOMPARE(readable_program_name(name), readable);
    }

    // Refused while listing, before anything could be unpacked, naming the
    // entry.
    void listing_refusals_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("reason");
        QTest::newRow("absolute path") << QByteArray("t = tarfile.open(path, 'w:gz')\n"
                                                     "i = tarfile.TarInfo('/tmp/evil'); i.size = 1\n"
                                                     "t.addfile(i, io.BytesIO(b'x')); t.close()\n")
                                       << u"the entry /tmp/evil leads outside the folder it unpacks into"_s;
        QTest::newRow("climbing out") << QByteArray("t = tarfile.open(path, 'w:gz')\n"
                                                    "i = tarfile.TarInfo('Tool/../../evil'); i.size = 1\n"
                                                    "t.addfile(i, io.BytesIO(b'x')); t.close()\n")
                                      << u"the entry Tool/../../evil leads outside the folder it unpacks into"_s;
        QTest::newRow("hard link to /etc/passwd")
            << QByteArray("t = tarfile.open(path, 'w:gz')\n"
                          "i = tarfile.TarInfo('Tool/pw'); i.type = tarfile.LNKTYPE; i.linkname = '/etc/passwd'\n"
                          "t.addfile(i); t.close()\n")
            << u"the hard link Tool/pw leads outside the folder it unpacks into"_s;
        QTest::newRow("not an archive") << QByteArray("open(path, 'wb').write(b'\\x7fELF' + bytes(200))\n")
                                        << QString();
    }

    void listing_refusals()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, reason);
        const QString archive = home.filePath(u"bad.tar.gz"_s);
        const QString failure = testing::craft(archive, script);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        try {
            list_archive(Path(archive));
            QFAIL("the archive was listed");
        } catch (const DeployError &error) {
            const QString start = u"Cannot read the archive %1: "_s.arg(archive);
            QVERIFY2(error.message().startsWith(start), qPrintable(error.message()));
            if (!reason.isEmpty())
                QCOMPARE(error.message(), start + reason + u'.');
        }
    }

    // A folder keeps what an archive's listing keeps: at most 16 whole
    // desktop entries, so 2000 sparse ones of 1 MiB cost 16 MiB, not 2 GB.
    void folder_contents_are_bounded()
    {
        const QString root = home.filePath(u"Many"_s);
        QVERIFY(testing::write_tree(root, {u"x:Many"_s}));
        for (int k = 0; k < 2000; ++k) {
            QFile entry(root + u"/entry%1.desktop"_s.arg(k));
            QVERIFY(entry.open(QIODevice::WriteOnly));
            QVERIFY(entry.resize(ENTRY_CONTENT_LIMIT));
        }
        const testing::ChildRun run = testing::run_in_child([&root] {
            const ProgramListing listing = list_program_folder(Path(root));
            int kept = 0;
            for (const ProgramEntry &entry : listing.entries)
                kept += entry.content.isEmpty() ? 0 : 1;
            return QString::number(kept);
        });
        QVERIFY(run.ended);
        QCOMPARE(run.result, u"16"_s);
        QVERIFY2(run.peak_kib < 128 * 1024, qPrintable(u"peak %1 KiB"_s.arg(run.peak_kib)));
        QVERIFY2(run.elapsed_ms < 20000, qPrintable(u"%1 ms"_s.arg(run.elapsed_ms)));
    }

    // An icon larger than an AppImage's may be is passed over, and said so;
    // the next that fits is taken.
    void oversized_icon_is_passed_over_data()
    {
        QTest::addColumn<QString>("download");
        QTest::newRow("folder") << u"/Tool"_s;
        QTest::newRow("archive") << u"Tool.tar.gz"_s;
    }

    void oversized_icon_is_passed_over()
    {
        QFETCH(QString, download);
        const QString source = home.filePath(u"source"_s);
        QVERIFY(testing::write_tree(source, {u"x:Tool/tool"_s, u"f:Tool/icons/tool.svg=<svg/>"_s}));
        QFile big(source + u"/Tool/tool.svg"_s);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(qint64(2) << 30));
        big.close();
        QString path = source + u"/Tool"_s;
        if (download != u"/Tool") {
            // Packed as a sparse file, as a crafted archive holds it: a few
            // bytes that list as 2 GiB.
            path = home.filePath(download);
            QProcess tar;
            tar.setWorkingDirectory(source);
            tar.start(u"tar"_s, {u"--sparse"_s, u"-czf"_s, path, u"Tool"_s});
            QVERIFY(tar.waitForFinished(60000) && tar.exitCode() == 0);
        }
        const ProgramProfile profile = read_program_profile(Path(path));
        const QString top = download == u"/Tool" ? QString() : u"Tool/"_s;
        QCOMPARE(profile.icon, top + u"icons/tool.svg"_s);
        QCOMPARE(profile.icon_problem, u"The icon %1tool.svg is larger than 1 MiB; it was not taken."_s.arg(top));
    }

    // A small icon inside an archive comes with its bytes, for a picture
    // before the archive is unpacked; a larger one (still taken) and one in
    // a folder, which is a file to read, do not.
    void icon_bytes_of_an_archive_data()
    {
        QTest::addColumn<QString>("download");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        QTest::newRow("archive, small icon") << u"Tool.tar.gz"_s << 2000 << true;
        QTest::newRow("archive, icon over the limit") << u"Tool.tar.gz"_s << int(IMAGE_CONTENT_LIMIT) + 1 << false;
        QTest::newRow("folder") << u"/Tool"_s << 2000 << false;
    }

    void icon_bytes_of_an_archive()
    {
        QFETCH(QString, download);
        QFETCH(int, size);
        QFETCH(bool, kept);
        const QString source = home.filePath(u"source"_s);
        const QByteArray icon = "<svg>" + QByteArray(size - 11, 'x') + "</svg>";
        QVERIFY(testing::write_tree(source, {u"x:Tool/tool"_s}));
        QVERIFY(testing::write_file(source + u"/Tool/tool.svg"_s, icon));
        QString path = source + u"/Tool"_s;
        if (download != u"/Tool") {
            path = home.filePath(download);
            const QString failure = testing::pack(source, {u"Tool"_s}, path);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        const ProgramProfile profile = read_program_profile(Path(path));
        QVERIFY(profile.icon.endsWith(u"tool.svg"_s));
        QCOMPARE(profile.icon_bytes, kept ? icon : QByteArray());
    }

    // A folder deeper or larger than the walk's bounds is read only so far.
    void folder_walk_is_bounded()
    {
        const QString root = home.filePath(u"Deep"_s);
        QString deep = root;
        for (int k = 0; k < FOLDER_DEPTH_LIMIT + 3; ++k)
            deep += u"/d"_s;
        QVERIFY(testing::write_tree(deep, {u"x:Deep"_s}));
        QVERIFY(testing::write_tree(root, {u"x:bin/Deep"_s}));
        const ProgramProfile profile = read_program_profile(Path(root));
        QCOMPARE(profile.binary, u"bin/Deep"_s);
    }
};

QTEST_GUILESS_MAIN(TestProgramProfile)
#include "test_program_profile.moc"
