#include "appimage_fixture.h"
#include "deploy/appimage/appimage_profile.h"
#include "deploy/deploy_error.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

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
    for (const auto &[name, bytes] : files) {
        if (!testing::write_file(folder + u'/' + name, bytes, name == u"AppRun" ? 0755 : 0644))
            return false;
    }
    for (const QString &link : links) {
        const QString target = link.section(u'>', 0, 0);
        const QString name = link.section(u'>', 1);
        QDir().mkpath(QFileInfo(folder + u'/' + name).absolutePath());
        if (!QFile::link(target, folder + u'/' + name))
            return false;
    }
    return true;
}

} // namespace

class TestAppImageProfile : public QObject {
    Q_OBJECT

  private slots:
    void init()
    {
        if (const QString why = testing::appimage_tests_unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    // What reading finds in AppImages built with mksquashfs, and the clear
    // text it gives for a damaged or hostile one; never running anything.
    void reads_the_profile_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<int>("kept"); // percent of the SquashFS image left in the file
        QTest::addColumn<bool>("appimage");
        QTest::addColumn<QString>("error"); // part of the refusal's text
        QTest::addColumn<QString>("icon_suffix");
        QTest::addColumn<QByteArray>("icon");
        QTest::addColumn<QString>("icon_problem");

        const QByteArray entry = testing::my_tool_entry();
        const QByteArray png = testing::tiny_png();
        const QByteArray svg = testing::tiny_svg();
        const QByteArray apprun = testing::MARKER_APPRUN;
        const auto with_icon = [&](const QByteArray &desktop) {
            return Files{{u"my-tool.desktop"_s, desktop}, {u"AppRun"_s, apprun}};
        };
        const Files base = with_icon(entry);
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
        QTest::newRow(".DirIcon a link that climbs back inside")
            << plus(plus(base, u"icons/my-tool.png"_s, png), u"usr/lib/x"_s, "x")
            << QStringList{u"usr/lib/../../icons/./my-tool.png>.DirIcon"_s} << true << 100 << true << QString()
            << u"png"_s << png << QString();
        QTest::newRow("icon a link leaving the image")
            << base << QStringList{u"/etc/hostname>my-tool.png"_s, u"../../etc/hostname>.DirIcon"_s} << true << 100
            << true << QString() << QString() << QByteArray() << u"leads out of the image"_s;
        QTest::newRow("entry names an icon that does not exist")
            << plus(base, u"other.png"_s, png) << QStringList() << true << 100 << true << QString() << QString()
            << QByteArray() << u"the icon my-tool is not in the image"_s;
        QTest::newRow("icon links loop") << base
                                         << QStringList{u"my-tool.svg>my-tool.png"_s, u"my-tool.png>my-tool.svg"_s}
                                         << true << 100 << true << u"loop"_s << QString() << QByteArray() << QString();
        QTest::newRow("icon over 1 MiB") << plus(base, u"my-tool.png"_s, png + QByteArray(1 << 20, 'x'))
                                         << QStringList() << true << 100 << true << QString() << QString()
                                         << QByteArray() << u"larger than 1 MiB"_s;
        QTest::newRow("no desktop entry")
            << Files{{u"AppRun"_s, apprun}, {u"my-tool.png"_s, png}} << QStringList() << true << 100 << true
            << u"holds no desktop entry"_s << QString() << QByteArray() << QString();
        QTest::newRow("two desktop entries")
            << plus(base, u"other.desktop"_s, entry) << QStringList() << true << 100 << true
            << u"holds 2 desktop entries"_s << QString() << QByteArray() << QString();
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
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        const QString marker = home.filePath(u"ran.txt"_s);
        const testing::ScopedEnv marker_env("LW_MARKER", QFile::encodeName(marker));
        QVERIFY(build_folder(home.filePath(u"app"_s), files, links));
        const QString file = home.filePath(u"My_Tool-x86_64.AppImage"_s);
        QCOMPARE(testing::make_appimage(file, home.filePath(u"app"_s), mark), QString());
        const qint64 runtime = QFileInfo(testing::marker_runtime()).size();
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
        QCOMPARE(profile.has_value(), appimage);
        if (!appimage)
            return;
        QCOMPARE(profile->name, u"My Tool"_s);
        QCOMPARE(profile->generic_name, u"Picture Viewer"_s);
        QCOMPARE(profile->comment, u"Shows pictures"_s);
        QCOMPARE(profile->categories, u"Graphics;Viewer;"_s);
        QCOMPARE(profile->keywords, u"image;photo;"_s);
        QCOMPARE(profile->terminal, false);
        QCOMPARE(profile->icon_suffix, icon_suffix);
        QCOMPARE(profile->icon, icon);
        QVERIFY2(profile->icon_problem.contains(icon_problem), qPrintable(profile->icon_problem));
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
        QTest::newRow("declared") << QByteArray("[Desktop Entry]\nType=Application\nName=My Tool\n"
                                                "Exec=tool --open %U\nIcon=my-tool\n"
                                                "StartupWMClass= org.example.Tool \n"
                                                "MimeType=text/plain; image/png;;\n")
                                  << u"org.example.Tool"_s << QStringList{u"text/plain"_s, u"image/png"_s} << u"%U"_s;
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
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        QVERIFY(build_folder(home.filePath(u"app"_s),
                             Files{{u"my-tool.desktop"_s, entry},
                                   {u"AppRun"_s, QByteArray(testing::MARKER_APPRUN)},
                                   {u"my-tool.png"_s, testing::tiny_png()}},
                             {}));
        const QString file = home.filePath(u"tool.AppImage"_s);
        QCOMPARE(testing::make_appimage(file, home.filePath(u"app"_s)), QString());
        const std::optional<AppImageProfile> profile = read_appimage_profile(Path(file));
        QVERIFY(profile);
        QCOMPARE(profile->window_class, window_class);
        QCOMPARE(profile->mime_types, types);
        QCOMPARE(profile->exec_field_code, field_code);
    }

    // Files that are no AppImage are left to the deployment as they are.
    void other_files_are_no_appimage_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a script only named .AppImage") << QByteArray("#!/bin/sh\necho hi\n");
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
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        const QString file = home.filePath(u"tool.AppImage"_s);
        QVERIFY(testing::write_file(file, content, 0755));
        QVERIFY(!read_appimage_profile(Path(file)).has_value());
        QVERIFY(!read_appimage_profile(Path(home.filePath(u"missing.AppImage"_s))).has_value());
    }

    // An ELF header that points outside the file is refused by its reason,
    // not read past the end.
    void damaged_elf_headers_are_refused_data()
    {
        QTest::addColumn<int>("offset"); // of the field overwritten, in the 64-bit header
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("section table past the end")
            << 0x28 << QByteArray("\xff\xff\xff\x7f\0\0\0\0", 8) << u"section header table lies outside the file"_s;
        QTest::newRow("program table past the end")
            << 0x20 << QByteArray("\xff\xff\xff\x7f\0\0\0\0", 8) << u"program header table lies outside the file"_s;
        QTest::newRow("unknown class") << 4 << QByteArray("\x07", 1) << u"unknown class"_s;
        QTest::newRow("tiny section entries") << 0x3a << QByteArray("\x08\0", 2) << u"entries are too small"_s;
    }
    void damaged_elf_headers_are_refused()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        QVERIFY(testing::make_app_folder(home.filePath(u"app"_s)));
        const QString file = home.filePath(u"tool.AppImage"_s);
        QCOMPARE(testing::make_appimage(file, home.filePath(u"app"_s)), QString());
        QByteArray content = testing::read_file(file);
        QCOMPARE(content.at(4), '\x02'); // the test's runtime is a 64-bit ELF
        content.replace(offset, bytes.size(), bytes);
        QVERIFY(testing::write_file(file, content, 0755));
        try {
            read_appimage_profile(Path(file));
            QFAIL("a damaged header was read");
        } catch (const DeployError &failure) {
            QVERIFY2(failure.message().contains(error), qPrintable(failure.message()));
        }
    }

    // The icon goes to the private cache under the AppImage's content hash,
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
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        const QString cache_home = home.filePath(u"cache-home"_s);
        const testing::ScopedEnv cache_env("XDG_CACHE_HOME", QFile::encodeName(cache_home), !xdg_cache_home);
        QVERIFY(testing::make_app_folder(home.filePath(u"app"_s)));
        const QString file = home.filePath(u"tool.AppImage"_s);
        QCOMPARE(testing::make_appimage(file, home.filePath(u"app"_s)), QString());
        const std::optional<AppImageProfile> profile = read_appimage_profile(Path(file));
        QVERIFY(profile.has_value());

        const QString folder = (xdg_cache_home ? cache_home : home.filePath(u".cache"_s)) + u"/launchwright"_s;
        const QString hash =
            QString::fromLatin1(QCryptographicHash::hash(testing::read_file(file), QCryptographicHash::Sha256).toHex());
        const QString expected = folder + u'/' + hash + u".png"_s;
        const QString elsewhere = home.filePath(u"elsewhere.png"_s);
        if (link_in_the_way) {
            QVERIFY(testing::write_file(elsewhere, "keep"));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::link(elsewhere, expected));
        }
        QCOMPARE(cache_appimage_icon(Path(file), *profile).text(), expected);
        QCOMPARE(testing::read_file(expected), testing::tiny_png());
        QVERIFY(!QFileInfo(expected).isSymLink());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{hash + u".png"_s});
        if (link_in_the_way)
            QCOMPARE(testing::read_file(elsewhere), QByteArray("keep"));
    }
};

QTEST_GUILESS_MAIN(TestAppImageProfile)
#include "test_appimage_profile.moc"
