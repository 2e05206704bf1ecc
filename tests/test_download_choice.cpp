// Which program, icon and name a download gives, with no question asked:
// downloads laid out as real ones are (a Debian package's data, a browser's
// tarball, a registry package, an IDE, an Electron program, a game as one
// file), built from small stubs and packed by the real tar and zip; a few
// are deployed by the real command line and started from their launcher by
// gio.

#include "archive_fixture.h"
#include "child_peak.h"
#include "deploy/archive/archive_listing.h"
#include "deploy/archive/program_profile.h"
#include "deploy/system/process.h"
#include "test_support.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;

namespace {

// Turns lists of stub files into downloads in a temporary home and checks what is chosen from
// them. The choice rows call read_program_profile directly, the size rows call it in a child
// process so that its memory can be measured, and the deployment rows run the command-line
// program, whose path the build supplies, and then start the written launcher. A tree is a list of
// items, a kind before the colon and a path after it. An archive's source folder is deleted once
// packed, so the result comes from the archive alone. init and cleanup give each row its own home.
const QString cli_program = QStringLiteral(LAUNCHWRIGHT_CLI);

// Puts the main group's header and its Type first, so the lines passed in must be keys of that
// group, each with its own line feed.
QString desktop_entry(const QString &lines)
{
    return u"[Desktop Entry]\nType=Application\n"_s + lines;
}

// A Debian package's data archive as the editor's is laid out: the settings
// dialog's entry is listed first, and names the same program.
QStringList debian_editor(const QString &program)
{
    // The kind of the program is the caller's choice, so the same layout serves the choice rows
    // and the deployment rows, where "r" marks a script that reports its start. One icon comes in
    // three forms, 16 and 128 pixels and scalable, to see which is preferred, and the shared
    // library must not count as a program.
    return {program + u":usr/bin/mousepad"_s,
            u"f:usr/share/applications/org.xfce.mousepad-settings.desktop="_s +
                desktop_entry(u"Name=Text Editor Settings\nExec=mousepad --preferences\nIcon=org.xfce.mousepad\n"
                              "Categories=XFCE;GTK;Settings;DesktopSettings;\n"_s),
            u"f:usr/share/applications/org.xfce.mousepad.desktop="_s +
                desktop_entry(u"Name=Mousepad\nGenericName=Text Editor\nExec=mousepad %U\nIcon=org.xfce.mousepad\n"
                              "Categories=Utility;TextEditor;GTK;\nMimeType=text/plain;\n"_s),
            u"p:usr/share/icons/hicolor/16x16/apps/org.xfce.mousepad.png=16"_s,
            u"p:usr/share/icons/hicolor/128x128/apps/org.xfce.mousepad.png=128"_s,
            u"f:usr/share/icons/hicolor/scalable/apps/org.xfce.mousepad.svg=<svg "
            "xmlns=\"http://www.w3.org/2000/svg\"/>"_s,
            u"f:usr/share/doc/mousepad/copyright=free"_s,
            u"e:usr/lib/x86_64-linux-gnu/libmousepad.so.0"_s};
}

// A browser's tarball: the browser among its helpers, its icons in its
// chrome folder and an updater's icon beside.
QStringList browser(const QString &program)
{
    // The updater's icon, at 256, is larger than the largest browser icon, at 128, so a choice by
    // size alone would take the wrong one. The helpers are programs too, firefox-bin among them
    // with nearly the browser's name.
    return {program + u":firefox/firefox"_s,
            u"g:firefox/crashreporter"_s,
            u"g:firefox/glxtest"_s,
            u"c:firefox/pingsender"_s,
            u"g:firefox/updater"_s,
            u"c:firefox/plugin-container"_s,
            u"c:firefox/vaapitest"_s,
            u"c:firefox/firefox-bin"_s,
            u"e:firefox/libxul.so"_s,
            u"p:firefox/browser/chrome/icons/default/default16.png=16"_s,
            u"p:firefox/browser/chrome/icons/default/default32.png=32"_s,
            u"p:firefox/browser/chrome/icons/default/default48.png=48"_s,
            u"p:firefox/browser/chrome/icons/default/default128.png=128"_s,
            u"p:firefox/icons/updater.png=256"_s};
}

// A registry package of a command: its program linked statically, its
// manifest naming the product for one platform.
QStringList registry_command(const QString &program)
{
    return {program + u":package/bin/esbuild"_s,
            u"f:package/package.json={\"name\": \"@esbuild/linux-x64\", \"version\": \"0.28.2\", "
            "\"description\": \"The Linux 64-bit binary for esbuild, a JavaScript bundler.\"}"_s,
            u"f:package/README.md=esbuild"_s};
}

} // namespace

class TestDownloadChoice final : public QObject {
    Q_OBJECT

  private:
    // Started in init and stopped in cleanup, which Qt Test calls around each row, so no archive,
    // launcher or record of a start passes from one row to the next.
    testing::HomeFixture home;

    // The download written from `tree` and packed as `download` (with
    // `tops`), or left as the folder "/NAME".
    QString make_download(const QStringList &tree, const QStringList &tops, const QString &download)
    {
        const QString source = home.filePath(u"source"_s);
        // A folder download is used where it was written, so the source must stay, and tops plays
        // no part.
        if (download.startsWith(u'/')) {
            if (!testing::write_tree(source + download, tree))
                return QString();
            return source + download;
        }
        if (!testing::write_tree(source, tree))
            return QString();
        // The archive lies beside the source folder, not in it: a row with "." as its top packs
        // the whole source and would otherwise take in the archive itself.
        const QString archive = home.filePath(download);
        const QString failure = testing::pack(source, tops, archive);
        if (!failure.isEmpty()) {
            qWarning("%s", qPrintable(failure));
            return QString();
        }
        QDir(source).removeRecursively();
        return archive;
    }

    QProcessEnvironment environment() const
    {
        // Starts empty instead of copying the tester's environment, so no XDG_DATA_HOME from
        // outside can move the launcher away from .local/share in this home, where
        // deploys_and_starts looks for it.
        QProcessEnvironment env;
        env.insert(u"HOME"_s, home.path());
        // The fake terminal first: gio starts a terminal's program through it.
        env.insert(u"PATH"_s, home.filePath(u"terminal"_s) + u":/usr/local/bin:/usr/bin:/bin"_s);
        // A fixed locale keeps messages in English, which matters for the notice that
        // deploys_and_starts looks for.
        env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, static_cast<const testing::TempHome &>(home).runtime_path());
        testing::pass_sanitizer_options(env);
        return env;
    }

    testing::ProgramRun run(const QString &program, const QStringList &args) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(home.path());
        process.start(program, args);
        return testing::finish_program(process);
    }

  private slots:
    void init() { QVERIFY(home.start()); }
    void cleanup() { home.stop(); }

    void choice_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("tops");
        // The archive's name, or "/NAME" for the folder NAME itself.
        QTest::addColumn<QString>("download");
        // Relative to the root of the download, so for an archive it begins with the top folder
        // and for a folder it does not: firefox/firefox against firefox.
        QTest::addColumn<QString>("binary");
        // Filled when the choice stays open, in which case binary is empty; written in sorted
        // order, as choice() sorts what it found.
        QTest::addColumn<QStringList>("candidates");
        // Empty when the download has none: the generic icon is then used.
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<QString>("folder_name");

        // Neither data.tar nor the top "." names a product, and both expected names are the
        // entry's. The scalable icon wins over the one of 128 pixels.
        QTest::newRow("Debian data: the editor, not its settings, named by its entry")
            << debian_editor(u"g"_s) << QStringList{u"."_s} << u"data.tar"_s << u"usr/bin/mousepad"_s << QStringList()
            << u"usr/share/icons/hicolor/scalable/apps/org.xfce.mousepad.svg"_s << u"Mousepad"_s << false
            << u"Mousepad"_s;
        // The browser is the same kind of stub as several helpers, so its kind cannot decide, but
        // it shares its name with the download. The dynamically linked command further down is of
        // this kind too and needs a terminal; that one has no icon.
        QTest::newRow("browser among its helpers, the largest chrome icon")
            << browser(u"c"_s) << QStringList{u"firefox"_s} << u"firefox-128.0.tar.bz2"_s << u"firefox/firefox"_s
            << QStringList() << u"firefox/browser/chrome/icons/default/default128.png"_s << u"Firefox"_s << false
            << u"firefox"_s;
        // Cuts the top folder from each item, so that c:firefox/firefox becomes c:firefox and the
        // folder itself is the root. There are no tops because nothing is packed.
        QTest::newRow("browser as a folder")
            << browser(u"c"_s).replaceInStrings(u":firefox/"_s, u":"_s) << QStringList() << u"/firefox"_s
            << u"firefox"_s << QStringList() << u"browser/chrome/icons/default/default128.png"_s << u"Firefox"_s
            << false << u"firefox"_s;
        QTest::newRow("registry package of a static command")
            << registry_command(u"s"_s) << QStringList{u"package"_s} << u"esbuild-linux-x64-0.28.2.tgz"_s
            << u"package/bin/esbuild"_s << QStringList() << QString() << u"esbuild"_s << true << u"esbuild"_s;
        // The manifest's paths count from its own folder: bin/studio.sh becomes
        // ide-2024.1/bin/studio.sh. It wins over the program bin/studio beside it, and the SVG it
        // names wins over the PNG.
        QTest::newRow("manifest naming its program and icon")
            << QStringList{u"f:ide-2024.1/product-info.json={\"name\": \"Studio IDE\", \"svgIconPath\": "
                           "\"bin/studio.svg\", \"launch\": [{\"os\": \"Linux\", \"launcherPath\": "
                           "\"bin/studio.sh\"}]}"_s,
                           u"x:ide-2024.1/bin/studio.sh"_s,
                           u"g:ide-2024.1/bin/studio"_s,
                           u"c:ide-2024.1/bin/fsnotifier"_s,
                           u"f:ide-2024.1/bin/studio.svg=<svg/>"_s,
                           u"p:ide-2024.1/bin/studio.png=128"_s}
            << QStringList{u"ide-2024.1"_s} << u"ide-2024.1.tar.gz"_s << u"ide-2024.1/bin/studio.sh"_s << QStringList()
            << u"ide-2024.1/bin/studio.svg"_s << u"Studio IDE"_s << false << u"ide-2024.1"_s;
        // The path /opt/tool/bin/tool does not exist in the download. Its last two parts,
        // bin/tool, fit Tool-2.1/bin/tool, while the last part alone would also fit Tool-2.1/tool.
        QTest::newRow("absolute Exec found by its tail")
            << QStringList{u"f:Tool-2.1/tool.desktop="_s + desktop_entry(u"Name=Tool\nExec=/opt/tool/bin/tool %F\n"_s),
                           u"x:Tool-2.1/tool"_s, u"g:Tool-2.1/bin/tool"_s, u"p:Tool-2.1/tool.png=64"_s}
            << QStringList{u"Tool-2.1"_s} << u"Tool-2.1.zip"_s << u"Tool-2.1/bin/tool"_s << QStringList()
            << u"Tool-2.1/tool.png"_s << u"Tool"_s << false << u"Tool-2.1"_s;
        // The program that Exec names first is sh, so the real one has to be found inside the
        // quoted command, after the cd: ./game.x86_64. The start script beside it is not taken.
        QTest::newRow("shell wrapper in Exec")
            << QStringList{u"f:Game/game.desktop="_s +
                               desktop_entry(u"Name=Space Game\nExec=sh -c \"cd /opt/game && exec ./game.x86_64\"\n"
                                             "Icon=game\n"_s),
                           u"g:Game/game.x86_64"_s, u"x:Game/start.sh"_s, u"p:Game/game.png=256"_s}
            << QStringList{u"Game"_s} << u"Game.tar.xz"_s << u"Game/game.x86_64"_s << QStringList()
            << u"Game/game.png"_s << u"Space Game"_s << false << u"Game"_s;
        // Past env and its assignment GDK_BACKEND=x11, the first word is chat, the program. The
        // handler's entry comes first and names an existing program as well, but it is marked
        // NoDisplay=true and must not be chosen.
        QTest::newRow("env wrapper, a hidden URL handler listed first")
            << QStringList{u"f:Chat/chat-url-handler.desktop="_s +
                               desktop_entry(u"Name=Chat Links\nExec=chat-handler %u\nNoDisplay=true\n"
                                             "MimeType=x-scheme-handler/chat;\n"_s),
                           u"f:Chat/chat.desktop="_s +
                               desktop_entry(u"Name=Chat\nExec=env GDK_BACKEND=x11 chat %U\nIcon=chat\n"_s),
                           u"x:Chat/chat-handler"_s, u"g:Chat/chat"_s,
                           u"f:Chat/share/icons/hicolor/scalable/apps/chat.svg=<svg/>"_s}
            << QStringList{u"Chat"_s} << u"Chat.tar.gz"_s << u"Chat/chat"_s << QStringList()
            << u"Chat/share/icons/hicolor/scalable/apps/chat.svg"_s << u"Chat"_s << false << u"Chat"_s;
        QTest::newRow("Electron layout: resources icon, sandbox and crash helpers")
            << QStringList{u"g:Notes-linux-x64/notes"_s,
                           u"c:Notes-linux-x64/chrome-sandbox"_s,
                           u"c:Notes-linux-x64/chrome_crashpad_handler"_s,
                           u"e:Notes-linux-x64/libffmpeg.so"_s,
                           u"p:Notes-linux-x64/resources/app/icon.png=512"_s,
                           u"p:Notes-linux-x64/resources/app/images/save.png=16"_s}
            << QStringList{u"Notes-linux-x64"_s} << u"Notes-linux-x64.zip"_s << u"Notes-linux-x64/notes"_s
            << QStringList() << u"Notes-linux-x64/resources/app/icon.png"_s << u"Notes"_s << false
            << u"Notes-linux-x64"_s;
        // The one file is also the top that is packed. Its name is cut before the version to give
        // Godot, while the folder name loses just the .zip of the archive.
        QTest::newRow("game as one file, no icon")
            << QStringList{u"g:Godot_v4.2.2-stable_linux.x86_64"_s}
            << QStringList{u"Godot_v4.2.2-stable_linux.x86_64"_s} << u"Godot_v4.2.2-stable_linux.x86_64.zip"_s
            << u"Godot_v4.2.2-stable_linux.x86_64"_s << QStringList() << QString() << u"Godot"_s << false
            << u"Godot_v4.2.2-stable_linux.x86_64"_s;
        QTest::newRow("command linked dynamically, beside its documents")
            << QStringList{u"c:tool-1.0-x86_64-unknown-linux-musl/tool"_s,
                           u"f:tool-1.0-x86_64-unknown-linux-musl/doc/tool.1=.TH"_s}
            << QStringList{u"tool-1.0-x86_64-unknown-linux-musl"_s} << u"tool-1.0-x86_64-unknown-linux-musl.tar.gz"_s
            << u"tool-1.0-x86_64-unknown-linux-musl/tool"_s << QStringList() << QString() << u"Tool"_s << true
            << u"tool-1.0-x86_64-unknown-linux-musl"_s;
        QTest::newRow("script with no icon stays out of the terminal")
            << QStringList{u"x:Runner/runner.sh"_s} << QStringList{u"Runner"_s} << u"Runner.tar.gz"_s
            << u"Runner/runner.sh"_s << QStringList() << QString() << u"Runner"_s << false << u"Runner"_s;
        // Kit-2 matches none of the three programs by name, so the choice rests on what kind each
        // is. The name is Kit, from the download, not that of the chosen editor.
        QTest::newRow("the one program with windows among commands")
            << QStringList{u"g:Kit-2/editor"_s, u"c:Kit-2/convert"_s, u"s:Kit-2/pack"_s} << QStringList{u"Kit-2"_s}
            << u"Kit-2.tar.gz"_s << u"Kit-2/editor"_s << QStringList() << QString() << u"Kit"_s << false << u"Kit-2"_s;
        // Two equal candidates leave binary empty, and the command gamma is not offered beside
        // them. The name still comes from the download.
        QTest::newRow("two programs with windows, none named like the download: asked")
            << QStringList{u"g:Suite-3/alpha"_s, u"g:Suite-3/beta"_s, u"c:Suite-3/gamma"_s} << QStringList{u"Suite-3"_s}
            << u"Suite-3.tar.gz"_s << QString() << QStringList{u"Suite-3/alpha"_s, u"Suite-3/beta"_s} << QString()
            << u"Suite"_s << false << u"Suite-3"_s;
        // The number after the equals sign is the picture's own size: the 32x32 folder holds one
        // of 512 pixels, the 256x256 folder one of 48, so going by folder names would pick the
        // smaller.
        QTest::newRow("icon size read from the file, not the folder's name")
            << QStringList{u"g:Paint/paint"_s, u"p:Paint/icons/hicolor/32x32/apps/paint.png=512"_s,
                           u"p:Paint/icons/hicolor/256x256/apps/paint.png=48"_s}
            << QStringList{u"Paint"_s} << u"Paint.tar.gz"_s << u"Paint/paint"_s << QStringList()
            << u"Paint/icons/hicolor/32x32/apps/paint.png"_s << u"Paint"_s << false << u"Paint"_s;
        QTest::newRow("XPM in pixmaps") << QStringList{u"x:Old/bin/old"_s, u"f:Old/share/pixmaps/old.xpm=/* XPM */"_s}
                                        << QStringList{u"Old"_s} << u"Old.tar.gz"_s << u"Old/bin/old"_s << QStringList()
                                        << u"Old/share/pixmaps/old.xpm"_s << u"Old"_s << false << u"Old"_s;
    }

    void choice()
    {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, tops);
        QFETCH(QString, download);
        QFETCH(QString, binary);
        QFETCH(QStringList, candidates);
        QFETCH(QString, icon);
        QFETCH(QString, name);
        QFETCH(bool, terminal);
        QFETCH(QString, folder_name);

        const QString path = make_download(tree, tops, download);
        QVERIFY(!path.isEmpty());
        const ProgramProfile profile = read_program_profile(Path(path));
        QCOMPARE(profile.binary, binary);
        QStringList found = profile.candidates;
        found.sort();
        QCOMPARE(found, candidates);
        QCOMPARE(profile.icon, icon);
        QCOMPARE(profile.entry.name, name);
        QCOMPARE(profile.entry.terminal, terminal);
        QCOMPARE(profile.command_line_tool, terminal);
        QCOMPARE(profile.folder_name, folder_name);
    }

    // A program in an archive is read whole for its libraries only up to
    // the limit, one at a time: one just past it stays unknown, so two
    // programs tie where the one that draws windows would win.
    void program_read_is_bounded_data()
    {
        // The size of the whole file alpha, headers included. The limit itself is still read; one
        // byte more is not, and then no program is chosen.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("binary");
        QTest::newRow("at the limit: read") << qint64(PROGRAM_READ_LIMIT) << u"Big-1/alpha"_s;
        QTest::newRow("past the limit: unknown") << qint64(PROGRAM_READ_LIMIT) + 1 << QString();
    }

    void program_read_is_bounded()
    {
        QFETCH(qint64, size);
        QFETCH(QString, binary);
        const QString source = home.filePath(u"source"_s);
        // The rival is a command. alpha links a GTK library, so it wins as the program with
        // windows as long as its libraries can be read.
        QVERIFY(testing::write_tree(source, {u"c:Big-1/beta"_s}));
        // Random bytes after the headers, as a program's code is: no
        // compression could make a bomb of them.
        QByteArray program = testing::elf_program({"libgtk-3.so.0"});
        QFile file(source + u"/Big-1/alpha"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(program) == program.size());
        // One block of 1 MiB is refilled for each write, so the test does not hold the whole
        // program in memory. Its size is a multiple of 4, so the last 32-bit write stops exactly
        // at its end.
        QByteArray noise(1 << 20, '\0');
        // Starts from what the headers leave over, and the last write takes just the rest, so the
        // file is exactly size bytes long. The one-byte difference between the rows depends on
        // that.
        for (qint64 left = size - program.size(); left > 0; left -= noise.size()) {
            for (qsizetype k = 0; k < noise.size(); k += 4)
                *reinterpret_cast<quint32 *>(noise.data() + k) = QRandomGenerator::global()->generate();
            QVERIFY(file.write(noise.constData(), std::min<qint64>(left, noise.size())) > 0);
        }
        // Closing writes out what QFile still buffers; tar would otherwise pack a file that is too
        // short.
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
        const QString archive = home.filePath(u"Big-1.tar"_s);
        const QString failure = testing::pack(source, {u"Big-1"_s}, archive);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(QDir(source).removeRecursively());

        // The peak is taken from a child whose task is just to read the profile. It hands back one
        // string, so binary and candidates are joined with a bar between them.
        const testing::ChildRun run = testing::run_in_child([&archive] {
            const ProgramProfile profile = read_program_profile(Path(archive));
            return profile.binary + u'|' + profile.candidates.join(u',');
        });
        QVERIFY(run.ended);
        // At the limit the result is "Big-1/alpha|", past it "|Big-1/alpha,Big-1/beta": either a
        // program or candidates, not both.
        QCOMPARE(run.result, binary + (binary.isEmpty() ? u"|Big-1/alpha,Big-1/beta"_s : u"|"_s));
        // The program once, and a piece of it: never two copies (73 MiB at
        // the peak, 101 MiB under AddressSanitizer). ThreadSanitizer's shadow
        // of every byte touched counts as the child's too.
        if (!testing::thread_sanitizer)
            QVERIFY2(run.peak_kib < 128 * 1024, qPrintable(u"peak %1 KiB"_s.arg(run.peak_kib)));
    }

    // Deployed by the command line from the download alone, and started
    // from the launcher by gio: a command through the terminal it needs.
    void deploys_and_starts_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("tops");
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("launcher");
        // Relative to the home, as icon is. The single top folder gives way to the folder name:
        // usr/bin/mousepad ends up as Mousepad/Mousepad/bin/mousepad, and package/bin/esbuild as
        // esbuild/esbuild/bin/esbuild.
        QTest::addColumn<QString>("deployed");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("terminal");

        QTest::newRow("Debian data archive")
            << debian_editor(u"r"_s) << QStringList{u"."_s} << u"data.tar.xz"_s << u"usr/bin/mousepad"_s
            << u"Mousepad"_s << u"Mousepad/Mousepad/bin/mousepad"_s << u"Mousepad/org.xfce.mousepad.svg"_s << false;
        QTest::newRow("browser tarball") << browser(u"r"_s) << QStringList{u"firefox"_s} << u"firefox-128.0.tar.bz2"_s
                                         << u"firefox/firefox"_s << u"Firefox"_s << u"Firefox/firefox/firefox"_s
                                         << u"Firefox/default128.png"_s << false;
        QTest::newRow("registry package of a command")
            << registry_command(u"t"_s) << QStringList{u"package"_s} << u"esbuild-linux-x64-0.28.2.tgz"_s
            << u"package/bin/esbuild"_s << u"esbuild"_s << u"esbuild/esbuild/bin/esbuild"_s
            << u"esbuild/launchwright-program.svg"_s << true;
    }

    void deploys_and_starts()
    {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, tops);
        QFETCH(QString, download);
        QFETCH(QString, program);
        QFETCH(QString, launcher);
        QFETCH(QString, deployed);
        QFETCH(QString, icon);
        QFETCH(bool, terminal);

        // "r:" is a script that says it ran; "t:" a copy of a real command
        // that links only the C library, which the fake terminal starts.
        QStringList written;
        // These two kinds are held back from write_tree and written below, at the path given in
        // program.
        for (const QString &item : tree) {
            if (!item.startsWith(u"r:") && !item.startsWith(u"t:"))
                written << item;
        }
        const QString source = home.filePath(u"source"_s);
        QVERIFY(testing::write_tree(source, written));
        // The script appends its own path to ran.txt, so a second start would show as a second
        // line. The copied command leaves no trace itself; for that kind the terminal keeps the
        // record.
        if (tree.contains(u"r:"_s + program))
            QVERIFY(testing::write_file(source + u'/' + program, "#!/bin/sh\necho \"$0\" >>\"$HOME/ran.txt\"\n", 0755));
        else
            QVERIFY(QDir().mkpath(QFileInfo(source + u'/' + program).absolutePath()) &&
                    QFile::copy(u"/bin/true"_s, source + u'/' + program));
        const QString archive = home.filePath(download);
        const QString packed = testing::pack(source, tops, archive);
        QVERIFY2(packed.isEmpty(), qPrintable(packed));
        QVERIFY(QDir(source).removeRecursively());
        // The fake terminal writes down all its arguments, drops the first, which is the
        // terminal's own option, and runs the rest in its place.
        QVERIFY(testing::write_file(home.filePath(u"terminal/xterm"_s),
                                    "#!/bin/sh\necho \"$@\" >>\"$HOME/terminal.txt\"\nshift\nexec \"$@\"\n", 0755));
        // gio looks for terminals by name, so the same script is offered under two names. The copy
        // keeps the execute permission.
        QVERIFY(QFile::copy(home.filePath(u"terminal/xterm"_s), home.filePath(u"terminal/gnome-terminal"_s)));

        // Taken after the archive and the terminals are in place, so a difference found after the
        // dry run is its own doing.
        const auto before = testing::snapshot(home.path());
        const testing::ProgramRun dry = run(cli_program, {u"deploy"_s, u"--from"_s, archive, u"--dry-run"_s});
        QCOMPARE(dry.err, QString());
        QCOMPARE(dry.exit_code, 0);
        QCOMPARE(testing::snapshot(home.path()), before);

        const testing::ProgramRun deployed_run = run(cli_program, {u"deploy"_s, u"--from"_s, archive});
        QCOMPARE(deployed_run.err, QString());
        QCOMPARE(deployed_run.exit_code, 0);
        // The notice must appear when the generic icon is expected and must be missing when it is
        // not.
        QCOMPARE(deployed_run.out.contains(u"No icon in the download; the generic program icon is used."_s),
                 icon.endsWith(u"launchwright-program.svg"_s));
        const QString file = home.filePath(u".local/share/applications/"_s + launcher + u".desktop"_s);
        const QStringList keys = QString::fromUtf8(testing::read_file(file)).split(u'\n');
        const QString target = home.filePath(deployed);
        QVERIFY2(QFileInfo(target).isExecutable(), qPrintable(target));
        // The start of the line is enough, since arguments such as a field code may follow the
        // program.
        QVERIFY2(std::any_of(keys.begin(), keys.end(),
                             [&target](const QString &key) { return key.startsWith(u"Exec="_s + target); }),
                 qPrintable(keys.join(u'\n')));
        QVERIFY2(keys.contains(u"Icon="_s + home.filePath(icon)), qPrintable(keys.join(u'\n')));
        QVERIFY(QFileInfo(home.filePath(icon)).isFile());
        QVERIFY2(keys.contains(terminal ? u"Terminal=true"_s : u"Terminal=false"_s), qPrintable(keys.join(u'\n')));

        const std::optional<Path> gio = find_program(u"gio"_s);
        // Comes after the checks of the deployed files, so those still count where gio is missing.
        if (!gio)
            QSKIP("gio (libglib2.0-bin) is not installed (scripts/install-deps test)");
        const testing::ProgramRun launched = run(gio->text(), {u"launch"_s, file});
        // gio does not wait for the program to end, so its exit code says nothing of how the
        // program fared, and the records are polled for up to 20 seconds.
        QCOMPARE(launched.exit_code, 0);
        // For a command the path is searched for among the terminal's arguments. A script must
        // have left exactly its own path and a line feed, the trace of one start.
        if (terminal)
            QTRY_VERIFY_WITH_TIMEOUT(testing::read_file(home.filePath(u"terminal.txt"_s)).contains(target.toUtf8()),
                                     20000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(testing::read_file(home.filePath(u"ran.txt"_s)), target.toUtf8() + '\n', 20000);
    }
};

QTEST_GUILESS_MAIN(TestDownloadChoice)
#include "test_download_choice.moc"
