// launchwright-cli deploy --from: a program download (an archive made by the
// real tar or zip, or its folder) deployed with no other option, run as a
// real process in a temporary home and started from its launcher by gio.

#include "archive_fixture.h"
#include "deploy/system/process.h"
#include "deploy/system/text.h"
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;

namespace {

// The path is built in at compile time through the macro, so the tests run the program of this
// build and not one found on PATH.
const QString cli_program = QStringLiteral(LAUNCHWRIGHT_CLI);

using Run = testing::ProgramRun;

} // namespace

// The usual course of a test is to build a download in the temporary home, take a snapshot, do the
// dry run, do the real run, and then compare standard error, exit code, launcher and snapshot. The
// snapshot has to come after the download is complete, or the download itself would count as a
// change. Every test and every data row gets a home of its own through init() and cleanup().
class TestCliDownload final : public QObject {
    Q_OBJECT

  private:
    testing::HomeFixture home;

    QProcessEnvironment environment() const
    {
        // Starts empty, so nothing is inherited. The data and configuration folders are not set,
        // which by the desktop's base directory rules puts them below HOME, and so the launcher
        // lands in .local/share/applications of the temporary home.
        QProcessEnvironment env;
        env.insert(u"HOME"_s, home.path());
        env.insert(u"PATH"_s, u"/usr/local/bin:/usr/bin:/bin"_s);
        env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        // The runtime folder comes from the fixture and not from the session that runs the test.
        env.insert(u"XDG_RUNTIME_DIR"_s, static_cast<const testing::TempHome &>(home).runtime_path());
        testing::pass_sanitizer_options(env);
        return env;
    }

    Run run(const QStringList &args, const QString &locale = QString()) const
    {
        QProcess process;
        QProcessEnvironment env = environment();
        // insert() replaces the C.UTF-8 set by environment(). An empty `locale` keeps it.
        if (!locale.isEmpty())
            env.insert(u"LC_ALL"_s, locale);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        process.start(cli_program, args);
        return testing::finish_program(process);
    }

    // What must stay as it was: everything but the deployment folder, the
    // launcher folder and the Trash.
    QMap<QByteArray, QByteArray> outside() const
    {
        // The second argument lists the paths left out of the snapshot. The deployment folder is
        // fixed as Tool-Deluxe, so this helper fits only programs of that name.
        auto entries = testing::snapshot(home.path(), {home.filePath(u"Tool-Deluxe"_s),
                                                       home.filePath(u".local/share/applications"_s),
                                                       home.filePath(u".local/share/Trash"_s)});
        // The folders on the way to the launcher folder are made with it.
        entries.remove(".local");
        // Removing a key that is not there does nothing, so the same function serves before the
        // first deployment, when these folders do not exist yet, and after it.
        entries.remove(".local/share");
        return entries;
    }

  private slots:
    void init() { QVERIFY(home.start()); }
    void cleanup() { home.stop(); }

    void deploys_with_no_other_option_data()
    {
        // Nothing but the ending of the name tells pack() which format to write. The last row is a
        // plain folder, and the test knows it by its "Downloads/" in front.
        QTest::addColumn<QString>("download");
        QTest::newRow("tar.xz") << u"Tool-2.1-linux-x64.tar.xz"_s;
        QTest::newRow("tar.gz") << u"Tool-2.1-linux-x64.tar.gz"_s;
        QTest::newRow("zip") << u"Tool-2.1-linux-x64.zip"_s;
        QTest::newRow("folder") << u"Downloads/Tool-2.1"_s;
    }

    // The dry run's size of what an archive unpacks to is written in the
    // session's number format.
    void dry_run_size_in_the_session_format_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("size");
        // The data file has 11,400,000 bytes, and divided by 1,048,576 that is 10.87, shown as
        // 10.9. The two small files beside it do not change the rounded figure.
        QTest::newRow("C") << u"C.UTF-8"_s << u"10.9 MiB)"_s;
        // The same size with a decimal comma. The closing bracket is part of the text, so the
        // number must stand at the very end of the line.
        QTest::newRow("German") << u"de_DE.UTF-8"_s << u"10,9 MiB)"_s;
    }

    void dry_run_size_in_the_session_format()
    {
        QFETCH(QString, locale);
        QFETCH(QString, size);
        const QString source = home.filePath(u"Downloads"_s);
        QVERIFY(testing::write_tree(source, {u"x:Tool-2.1/bin/tool"_s, u"f:Tool-2.1/bin/tool.svg=<svg/>"_s}));
        // This file alone makes up nearly all of the unpacked size. The archive is far smaller, so
        // the expected figure cannot be the size of the archive.
        QVERIFY(testing::write_file(source + u"/Tool-2.1/share/data"_s, QByteArray(11'400'000, 'd')));
        const QString archive = home.filePath(u"Tool-2.1.tar.gz"_s);
        const QString failure = testing::pack(source, {u"Tool-2.1"_s}, archive);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const Run dry = run({u"deploy"_s, u"--from"_s, archive, u"--dry-run"_s}, locale);
        QCOMPARE(dry.exit_code, 0);
        // Keeps the output lines that say where this archive would be unpacked to.
        const QStringList unpack = dry.out.split(u'\n').filter(archive + u" -> "_s);
        // Exactly one such line, which also makes first() valid below.
        QCOMPARE(unpack.size(), 1);
        QVERIFY2(unpack.first().endsWith(size), qPrintable(unpack.first()));
    }

    void deploys_with_no_other_option()
    {
        QFETCH(QString, download);
        // The entry gives name, command and icon through the arguments. The comment, category,
        // window class and document types checked further down are not passed here and come from
        // bundled_entry() itself.
        const QStringList tree{
            u"f:Tool-2.1/tool.desktop="_s +
                QString::fromUtf8(testing::bundled_entry(u"Tool Deluxe"_s, u"bin/tool %F"_s, u"tool"_s)),
            u"f:Tool-2.1/share/icons/hicolor/scalable/apps/tool.svg=<svg xmlns=\"http://www.w3.org/2000/svg\"/>"_s,
            u"f:Tool-2.1/share/data.txt=data"_s};
        const QString source = home.filePath(u"Downloads"_s);
        QVERIFY(testing::write_tree(source, tree));
        // The program proves it runs inside its unpacked folder: it reads
        // its data from there.
        QVERIFY(testing::write_file(source + u"/Tool-2.1/bin/tool"_s,
                                    "#!/bin/sh\ncat \"$(dirname \"$0\")/../share/data.txt\" >>\"$HOME/ran.txt\"\n",
                                    0755));
        // For an archive row the source folder is deleted after packing, so the deployed files can
        // have come only out of the archive. The folder row keeps it, since there it is the
        // download.
        if (!download.startsWith(u"Downloads/")) {
            const QString failure = testing::pack(source, {u"Tool-2.1"_s}, home.filePath(download));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QVERIFY(QDir(source).removeRecursively());
        }
        const QString from = home.filePath(download);
        // Two snapshots for two strengths of check: the dry run must leave the whole home alone,
        // while the real run may change only what outside() leaves out.
        const auto before = outside();
        const auto whole_before = testing::snapshot(home.path());

        const Run dry = run({u"deploy"_s, u"--from"_s, from, u"--dry-run"_s});
        // Standard error is compared before the exit code, so that a failure reports the message
        // and not just a number.
        QCOMPARE(dry.err, QString());
        QCOMPARE(dry.exit_code, 0);
        // A folder has nothing to unpack, so its row is exempt from this line.
        QVERIFY2(dry.out.contains(u"Would unpack: "_s) || download.startsWith(u"Downloads/"), qPrintable(dry.out));
        QCOMPARE(testing::snapshot(home.path()), whole_before);

        const Run deployed = run({u"deploy"_s, u"--from"_s, from});
        QCOMPARE(deployed.err, QString());
        QCOMPARE(deployed.exit_code, 0);
        // Only the folder row ends in "Tool-2.1", as the archives have an ending after it, and so
        // this picks the expected wording. The path is given in canonical form because the command
        // line reports it with links resolved.
        QVERIFY2(deployed.out.contains((download.endsWith(u"Tool-2.1") ? u"Profile filled from folder: %1"_s
                                                                       : u"Profile filled from archive: %1"_s)
                                           .arg(QDir(from).canonicalPath())),
                 qPrintable(deployed.out));
        // The download lies outside the excluded folders, so this also shows that it is neither
        // moved nor changed.
        QCOMPARE(outside(), before);

        // Without --parent the deployment folder lies directly in the home. It is named after the
        // program, and the download's top folder Tool-2.1 is kept below it.
        const QString target = home.filePath(u"Tool-Deluxe/Tool-2.1"_s);
        QCOMPARE(testing::read_file(target + u"/share/data.txt"_s), QByteArray("data"));
        const QString launcher = home.filePath(u".local/share/applications/Tool-Deluxe.desktop"_s);
        // Split into lines so that each contains() below matches a whole line, whatever the order
        // of the keys.
        const QStringList keys = QString::fromUtf8(testing::read_file(launcher)).split(u'\n');
        QVERIFY(keys.contains(u"Name=Tool Deluxe"_s));
        QVERIFY(keys.contains(u"Comment=Makes tools"_s));
        QVERIFY(keys.contains(u"Categories=Graphics;"_s));
        // The bundled entry's window class and document types come along,
        // with its field code, so the desktop matches the window and offers
        // the program in "Open with".
        QVERIFY(keys.contains(u"Exec="_s + target + u"/bin/tool %F"_s));
        QVERIFY(keys.contains(u"StartupWMClass=ToolWin"_s));
        QVERIFY(keys.contains(u"MimeType=text/plain;image/png;"_s));
        // The icon lies directly in the deployment folder, whether it came
        // out of the archive or the folder, so the deployment is listed and
        // can be removed like any other.
        const QString icon = home.filePath(u"Tool-Deluxe/tool.svg"_s);
        // In the download the icon lies deep below share/icons, and the launcher must point at the
        // copy beside the program's folder.
        QVERIFY(keys.contains(u"Icon="_s + icon));
        QVERIFY(QFileInfo(icon).isFile());
        const Run listed = run({u"list"_s});
        QCOMPARE(listed.exit_code, 0);
        QVERIFY2(listed.out.contains(u"Tool Deluxe"_s), qPrintable(listed.out));

        // Everything about the deployment has been checked by now, so a machine without gio misses
        // just the start.
        const std::optional<Path> gio = find_program(u"gio"_s);
        if (!gio)
            QSKIP("gio (libglib2.0-bin) is not installed (scripts/install-deps test)");
        // run() always starts the command line, so gio gets a process of its own with the same
        // environment. The script needs HOME from there to place ran.txt.
        QProcess launch;
        launch.setProcessEnvironment(environment());
        launch.start(gio->text(), {u"launch"_s, launcher});
        QVERIFY(launch.waitForFinished(20000));
        QCOMPARE(launch.exitCode(), 0);
        // gio may end before the program has written, hence the waiting. The script appends, so a
        // second start would give "datadata" and fail the comparison.
        QTRY_COMPARE_WITH_TIMEOUT(testing::read_file(home.filePath(u"ran.txt"_s)), QByteArray("data"), 20000);
    }

    void several_programs_ask_for_a_choice()
    {
        const QString source = home.filePath(u"src"_s);
        // Two programs at different depths and no desktop entry that could settle which one to
        // start. With a single image the icon is no question, so the program is the only choice
        // left open.
        QVERIFY(
            testing::write_tree(source, {u"x:Suite-3/alpha"_s, u"x:Suite-3/bin/beta"_s, u"f:Suite-3/suite.png=png"_s}));
        const QString archive = home.filePath(u"Suite-3.tar.gz"_s);
        const QString failure = testing::pack(source, {u"Suite-3"_s}, archive);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const auto before = testing::snapshot(home.path());

        const Run refused = run({u"deploy"_s, u"--from"_s, archive});
        QCOMPARE(refused.exit_code, 1);
        // The programs are named by their path below the top folder, the same form that --binary
        // takes further down.
        QCOMPARE(refused.err.trimmed(), u"Several programs in %1 could be the one to start: alpha, bin/beta\n"
                                        "Choose one with --binary RELATIVE/PATH."_s.arg(archive));
        QCOMPARE(testing::snapshot(home.path()), before);

        // A program that is not there is refused with a message of its own, which repeats the
        // choices. This path must not fall back to one of the two programs.
        const Run unknown = run({u"deploy"_s, u"--from"_s, archive, u"--binary"_s, u"gamma"_s});
        QCOMPARE(unknown.exit_code, 1);
        QCOMPARE(unknown.err.trimmed(), u"%1 holds no program gamma; its programs are: alpha, bin/beta"_s.arg(archive));

        // The same archive deploys after two refusals, once the choice is clear.
        const Run chosen = run({u"deploy"_s, u"--from"_s, archive, u"--binary"_s, u"bin/beta"_s});
        QCOMPARE(chosen.err, QString());
        QCOMPARE(chosen.exit_code, 0);
        // With no entry to give a name, it comes from the folder, and the version is dropped from
        // it: Suite-3 gives Suite. The unpacked folder itself keeps its full name.
        const QString launcher = home.filePath(u".local/share/applications/Suite.desktop"_s);
        const QStringList keys = QString::fromUtf8(testing::read_file(launcher)).split(u'\n');
        // A whole-line match, so this Exec has no field code after the path.
        QVERIFY(keys.contains(u"Exec="_s + home.filePath(u"Suite/Suite-3/bin/beta"_s)));
        QVERIFY(keys.contains(u"Icon="_s + home.filePath(u"Suite/suite.png"_s)));
    }

    // The dry run makes every check the run makes on the listing (names,
    // links, sizes, the chosen program and icon): each archive below is
    // refused by both in the same words, or deployed after a dry run that
    // passed; a refused run changes nothing.
    void dry_run_and_run_agree_data()
    {
        // `entries` is Python source added to the script in the test. In `refusal`, %1 stands for
        // the archive's path, and an empty text means that both runs succeed. ARCHIVE in `extra`
        // is also replaced by the path, which is not known yet when the rows are made.
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("extra");

        // sub points to its own folder, so sub/x would be written through the link, to Tool/x and
        // not to the place its name says.
        QTest::newRow("an entry beyond its own link")
            << QByteArray("add('Tool/sub', type=tarfile.SYMTYPE, linkname='.')\nadd('Tool/sub/x', b'x')\n")
            << u"The archive %1 holds an entry that lies beyond a link or a file: sub/x"_s << QStringList();
        // f cannot be a file and a folder at once, so f/x has no place to go.
        QTest::newRow("an entry below a file") << QByteArray("add('Tool/f', b'x')\nadd('Tool/f/x', b'y')\n")
                                               << u"The archive %1 holds an entry that lies beyond a link or a file: "
                                                  "f/x"_s
                                               << QStringList();
        // The order of the entries matters: Tool/later is in the archive, but when h is reached it
        // has not been unpacked yet.
        QTest::newRow("a hard link to a later file")
            << QByteArray("add('Tool/h', type=tarfile.LNKTYPE, linkname='Tool/later')\nadd('Tool/later', b'x')\n")
            << u"The archive %1 holds a hard link to a file it did not unpack before: h"_s << QStringList();
        // The target does come earlier here, but it is a folder, and the wording is the same as
        // for a file that has not been unpacked.
        QTest::newRow("a hard link to a folder")
            << QByteArray("add('Tool/d', type=tarfile.DIRTYPE, mode=0o755)\n"
                          "add('Tool/h', type=tarfile.LNKTYPE, linkname='Tool/d')\n")
            << u"The archive %1 holds a hard link to a file it did not unpack before: h"_s << QStringList();
        // The file d/f is there, but the hard link names it as l/f, by way of the symbolic link l.
        // The target must be named by its own path, so this is refused.
        QTest::newRow("a hard link through a link")
            << QByteArray("add('Tool/d/f', b'x')\nadd('Tool/l', type=tarfile.SYMTYPE, linkname='d')\n"
                          "add('Tool/h', type=tarfile.LNKTYPE, linkname='Tool/l/f')\n")
            << u"The archive %1 holds a hard link to a file it did not unpack before: h"_s << QStringList();
        // The target's name does not start with the top folder Tool, so it cannot be one of the
        // files unpacked from there.
        QTest::newRow("a hard link out of the top folder")
            << QByteArray("add('Tool/h', type=tarfile.LNKTYPE, linkname='Other/x')\n")
            << u"The archive %1 holds a hard link to a file it did not unpack before: h"_s << QStringList();
        QTest::newRow("one name twice") << QByteArray("add('Tool/dup', b'1')\nadd('Tool/dup', b'2')\n")
                                        << u"The archive %1 holds two entries named dup"_s << QStringList();
        // A file and then a folder of the same name count as two entries. Only a listing that
        // keeps files and folders in one set of names can see this.
        QTest::newRow("a file and a folder of one name")
            << QByteArray("add('Tool/a', b'1')\nadd('Tool/a', type=tarfile.DIRTYPE, mode=0o755)\n")
            << u"The archive %1 holds two entries named a"_s << QStringList();
        // The second entry is a link, and it must not replace the file that was unpacked before
        // it.
        QTest::newRow("a link over a file")
            << QByteArray("add('Tool/data', b'1')\nadd('Tool/data', type=tarfile.SYMTYPE, linkname='tool')\n")
            << u"The archive %1 holds two entries named data"_s << QStringList();
        // The first name holds é as one character, the second as e with a combining accent. They
        // differ in bytes but count as one name, which the message shows in the composed form.
        QTest::newRow("names differing only in Unicode form")
            << QByteArray("add('Tool/caf\\u00e9', b'composed')\nadd('Tool/cafe\\u0301', b'decomposed')\n")
            << u"The archive %1 holds two entries named caf\u00e9"_s << QStringList();
        // 300 characters are more than the 255 bytes that usual Linux file systems allow in a
        // name, and the dry run must find this without writing the file. The first argument puts
        // "%1" back in the place of %1, so that the test can still fill in the archive's path
        // later.
        QTest::newRow("a name too long") << QByteArray("add('Tool/' + 'n' * 300, b'x')\n")
                                         << u"Cannot unpack %2 from the archive %1: %3."_s.arg(
                                                u"%1"_s, QString(300, u'n'), testing::c_system_text(ENAMETOOLONG))
                                         << QStringList();
        // 'a/' 2100 times makes 4200 bytes, more than the 4096 that Linux allows for a path. As
        // above, "%1" is kept for the archive's path.
        QTest::newRow("a link target too long")
            << QByteArray("add('Tool/l', type=tarfile.SYMTYPE, linkname='a/' * 2100)\n")
            << u"Cannot unpack l from the archive %1: %2."_s.arg(u"%1"_s, testing::c_system_text(ENAMETOOLONG))
            << QStringList();
        // 70 << 20 is 73,400,320 zero bytes. Gzip packs such data to roughly a thousandth, far
        // beyond the factor of 250 named in the message.
        QTest::newRow("a bomb of zeros")
            << QByteArray("add('Tool/zeros', bytes(70 << 20))\n")
            << u"Cannot read the archive %1: it unpacks to more than 250 times its size, as an archive bomb does."_s
            << QStringList();
        // Read as text, missing/../tool.png shortens to tool.png, which exists. The file system
        // has to enter "missing" first and fails, so the icon counts as not found and the dry run
        // must not shorten the path.
        QTest::newRow("the icon a link to nothing")
            << QByteArray("add('Tool/icon.png', type=tarfile.SYMTYPE, linkname='missing/../tool.png')\n")
            << u"Icon not found: %1/Tool/icon.png"_s << QStringList{u"--icon"_s, u"ARCHIVE/Tool/icon.png"_s};
        // "up" leads from d1/d2 to d1, so the steps after it would climb further than the text of
        // the target suggests. They are never taken, because "missing" does not exist and the link
        // leads nowhere. The row expects both runs to succeed with nothing on standard error.
        QTest::newRow("a latent link")
            << QByteArray("add('Tool/d1/d2/up', type=tarfile.SYMTYPE, linkname='..')\n"
                          "add('Tool/esc4', type=tarfile.SYMTYPE, linkname='missing/../d1/d2/up/../../../victim')\n")
            << QString() << QStringList();
        // "./" stands for the archive itself and "./Tool/more" for Tool/more. Neither may count as
        // a second top folder beside Tool.
        QTest::newRow("the archive's own folder entries")
            << QByteArray("add('./', type=tarfile.DIRTYPE, mode=0o755)\nadd('./Tool/more', b'x')\n") << QString()
            << QStringList();
    }

    void dry_run_and_run_agree()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QString, refusal);
        QFETCH(QStringList, extra);
        const QString archive = home.filePath(u"Tool.tar.gz"_s);
        // Each archive starts with a complete program of its own, a folder, an executable and an
        // icon, so the row's entries are the only ground for a refusal. Further keyword arguments
        // of add() become attributes of the tar entry, as type and linkname do. Entries without
        // data are added with no content.
        const QString failure =
            testing::craft(archive, "t = tarfile.open(path, 'w:gz')\n"
                                    "def add(name, data=b'', mode=0o644, **kw):\n"
                                    "    i = tarfile.TarInfo(name); i.size = len(data); i.mode = mode\n"
                                    "    for k, v in kw.items(): setattr(i, k, v)\n"
                                    "    t.addfile(i, io.BytesIO(data) if data else None)\n"
                                    "add('Tool/', type=tarfile.DIRTYPE, mode=0o755)\n"
                                    "add('Tool/tool', b'#!/bin/sh\\n', mode=0o755)\n"
                                    "add('Tool/tool.png', b'\\x89PNG')\n" +
                                        entries + "t.close()\n");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Done here because the path depends on the temporary home of this row.
        extra.replaceInStrings(u"ARCHIVE"_s, archive);
        const auto before = testing::snapshot(home.path());

        const Run dry = run(QStringList{u"deploy"_s, u"--from"_s, archive, u"--dry-run"_s} + extra);
        // Compared before the real run starts, since a successful run would change the home and
        // hide what the dry run did.
        QCOMPARE(testing::snapshot(home.path()), before);
        const Run deployed = run(QStringList{u"deploy"_s, u"--from"_s, archive} + extra);
        // arg() on an empty text would warn of a missing placeholder, so the empty refusal is
        // handled apart.
        QCOMPARE(dry.err.trimmed(), refusal.isEmpty() ? QString() : refusal.arg(archive));
        // The real run is held to the dry run's exact text, untrimmed, and not just to the
        // expected message.
        QCOMPARE(deployed.err, dry.err);
        QCOMPARE(deployed.exit_code, dry.exit_code);
        QCOMPARE(dry.exit_code, refusal.isEmpty() ? 0 : 1);
        // The rows without a refusal have a deployment by now, so for them the home rightly
        // differs.
        if (!refusal.isEmpty())
            QCOMPARE(testing::snapshot(home.path()), before);
    }

    // A download whose content is damaged where only unpacking reads it: the
    // dry run says that it read only the listing, and the refused run
    // leaves no deployment folder behind.
    void damaged_content_leaves_nothing()
    {
        const QString archive = home.filePath(u"Tool.zip"_s);
        // A zip keeps its listing at the end, apart from the contents, so damage in the middle
        // leaves the listing readable. The first match of the name is the one in front of the
        // file's own data, 13 is the length of that name, and 64 bytes are zeroed 2000 bytes
        // further on. Random numbers pack badly, so the data is much longer than that. The mode
        // 0o755 is shifted by 16 because the Unix permissions are in the upper half of
        // external_attr.
        const QString failure = testing::craft(
            archive, "import random\n"
                     "z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED)\n"
                     "i = zipfile.ZipInfo('Tool/tool'); i.external_attr = 0o755 << 16\n"
                     "z.writestr(i, b'#!/bin/sh\\n')\n"
                     "z.writestr('Tool/tool.png', b'\\x89PNG')\n"
                     "z.writestr('Tool/data.txt', ' '.join(str(random.random()) for _ in range(20000)))\n"
                     "z.close()\n"
                     "data = bytearray(open(path, 'rb').read())\n"
                     "at = data.index(b'Tool/data.txt') + 13 + 2000\n"
                     "data[at:at + 64] = bytes(64)\n"
                     "open(path, 'wb').write(data)\n");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const auto before = testing::snapshot(home.path());

        const Run dry = run({u"deploy"_s, u"--from"_s, archive, u"--dry-run"_s});
        // The dry run passes here, which is why it has to say what it did not read.
        QCOMPARE(dry.exit_code, 0);
        QVERIFY2(dry.out.contains(u"Only the listing of %1 was read: damage in its content shows only when it is "
                                  "unpacked."_s.arg(archive)),
                 qPrintable(dry.out));
        const Run deployed = run({u"deploy"_s, u"--from"_s, archive});
        QCOMPARE(deployed.exit_code, 1);
        // Only the start is compared, because the text after it depends on where reading the
        // damaged data fails.
        QVERIFY2(deployed.err.startsWith(u"Cannot unpack the archive %1: "_s.arg(archive)), qPrintable(deployed.err));
        // The folder is named after the archive's top folder, and its removal is reported on
        // standard output while the refusal goes to standard error.
        QVERIFY2(deployed.out.contains(u"Removed the folder this run made: "_s + home.filePath(u"Tool"_s)),
                 qPrintable(deployed.out));
        auto after = testing::snapshot(home.path());
        // The launcher folder is made before the copies, and stays.
        for (const char *made : {".local", ".local/share", ".local/share/applications"})
            after.remove(made);
        // With the launcher folders taken out, no Tool folder and no launcher file may be left in
        // the home.
        QCOMPARE(after, before);
    }

    // A Debian package's data archive: every entry starts with "./", the
    // archive's own folder is listed as "./", and the program lies in
    // usr/bin. It deploys from the download alone, its folder named after
    // the program rather than "usr", and its launcher starts it.
    void debian_data_archive()
    {
        const QString source = home.filePath(u"package"_s);
        // The entry's command is just "tool", without a folder, as installed packages write it.
        // The program has to be found as usr/bin/tool inside the archive.
        QVERIFY(testing::write_tree(
            source, {u"f:usr/share/applications/tool.desktop="_s +
                         QString::fromUtf8(testing::bundled_entry(u"Tool Deluxe"_s, u"tool %F"_s, u"tool"_s)),
                     u"f:usr/share/icons/hicolor/scalable/apps/tool.svg=<svg xmlns=\"http://www.w3.org/2000/svg\"/>"_s,
                     u"f:usr/share/doc/tool/copyright=free"_s}));
        // The program writes down the folder it was started from, which shows which copy ran.
        QVERIFY(testing::write_file(source + u"/usr/bin/tool"_s,
                                    "#!/bin/sh\necho \"$(dirname \"$0\")\" >>\"$HOME/ran.txt\"\n", 0755));
        const QString archive = home.filePath(u"data.tar.xz"_s);
        // As dpkg-deb packs it: the folder itself as "./", then everything
        // below with "./" in front.
        const QString packed = testing::pack(source, {u"."_s}, archive);
        QVERIFY2(packed.isEmpty(), qPrintable(packed));
        // Without the source folder, the archive is the only place the program can come from.
        QVERIFY(QDir(source).removeRecursively());

        const Run dry = run({u"deploy"_s, u"--from"_s, archive, u"--dry-run"_s});
        QCOMPARE(dry.err, QString());
        QCOMPARE(dry.exit_code, 0);
        const Run deployed = run({u"deploy"_s, u"--from"_s, archive});
        QCOMPARE(deployed.err, QString());
        QCOMPARE(deployed.exit_code, 0);
        // The first Tool-Deluxe is the deployment folder, the second stands in the place of usr.
        const QString program = home.filePath(u"Tool-Deluxe/Tool-Deluxe/bin/tool"_s);
        QVERIFY(QFileInfo(program).isExecutable());
        const QString launcher = home.filePath(u".local/share/applications/Tool-Deluxe.desktop"_s);
        const QStringList keys = QString::fromUtf8(testing::read_file(launcher)).split(u'\n');
        // The bare "tool" has become the full path of the deployed copy, with the entry's field
        // code kept after it.
        QVERIFY2(keys.contains(u"Exec="_s + program + u" %F"_s), qPrintable(keys.join(u'\n')));

        const std::optional<Path> gio = find_program(u"gio"_s);
        if (!gio)
            QSKIP("gio (libglib2.0-bin) is not installed (scripts/install-deps test)");
        QProcess launch;
        launch.setProcessEnvironment(environment());
        launch.start(gio->text(), {u"launch"_s, launcher});
        QVERIFY(launch.waitForFinished(20000));
        QCOMPARE(launch.exitCode(), 0);
        // echo ends its line with a line feed, hence the one added here. The script appends, so
        // this equality also means a single start.
        QTRY_COMPARE_WITH_TIMEOUT(testing::read_file(home.filePath(u"ran.txt"_s)),
                                  home.filePath(u"Tool-Deluxe/Tool-Deluxe/bin"_s).toUtf8() + '\n', 20000);
    }

    // A download's own translations and actions reach its launcher, each
    // action starting the deployed program with its arguments; D-Bus
    // activation, which needs the file name of the program's own entry, is
    // said and left out. The launcher stays one that list shows and remove
    // removes.
    void carries_translations_and_actions()
    {
        const QString source = home.filePath(u"Downloads"_s);
        // The entry brings all that the test follows into the launcher: translated name and
        // comment, the D-Bus key, and two actions. One action has a quoted argument with a space,
        // a field code and an icon.
        const QString entry =
            u"[Desktop Entry]\nType=Application\nName=Tool Deluxe\nName[de]=Werkzeug Deluxe\nComment=Makes tools\n"
            "Comment[de]=Macht Werkzeuge\nExec=bin/tool %U\nIcon=tool\nCategories=Graphics;\nDBusActivatable=true\n"
            "Actions=new-window;say;\n"
            "[Desktop Action new-window]\nName=New Window\nName[de]=Neues Fenster\nExec=bin/tool --new-window\n"
            "[Desktop Action say]\nName=Say\nIcon=/usr/share/icons/say.png\nExec=bin/tool --say \"a b\" %u\n"_s;
        QVERIFY(testing::write_tree(
            source,
            {u"f:Tool-2.1/tool.desktop="_s + entry,
             u"f:Tool-2.1/share/icons/hicolor/scalable/apps/tool.svg=<svg xmlns=\"http://www.w3.org/2000/svg\"/>"_s}));
        // Each start writes its arguments as one line.
        QVERIFY(testing::write_file(source + u"/Tool-2.1/bin/tool"_s,
                                    "#!/bin/sh\nprintf '%s|' \"$@\" >>\"$HOME/ran.txt\"\necho >>\"$HOME/ran.txt\"\n",
                                    0755));
        const QString archive = home.filePath(u"Tool-2.1.tar.gz"_s);
        const QString packed = testing::pack(source, {u"Tool-2.1"_s}, archive);
        QVERIFY2(packed.isEmpty(), qPrintable(packed));
        QVERIFY(QDir(source).removeRecursively());

        const Run deployed = run({u"deploy"_s, u"--from"_s, archive});
        QCOMPARE(deployed.err, QString());
        QCOMPARE(deployed.exit_code, 0);
        // The note about D-Bus is on standard output, so a successful run keeps standard error
        // empty, as checked just above.
        QVERIFY2(deployed.out.contains(u"The program's own entry asks to be started through D-Bus (DBusActivatable); "
                                       "the launcher starts the program directly.\n"_s),
                 qPrintable(deployed.out));
        const QString program = home.filePath(u"Tool-Deluxe/Tool-2.1/bin/tool"_s);
        const QString launcher = home.filePath(u".local/share/applications/Tool-Deluxe.desktop"_s);
        const QString text = QString::fromUtf8(testing::read_file(launcher));
        // The action's relative bin/tool becomes the deployed path, while the quotes and %u stay
        // as they were. The text is kept because it is used again to build the action's own entry
        // below.
        const QString say_exec = u"Exec="_s + program + u" --say \"a b\" %u"_s;
        // endsWith() fixes the order of the whole tail: the translations, then Actions, then the
        // action groups with an empty line before each. Translations and Actions must stand before
        // the first action group, because a key belongs to the group above it. The Icon line of
        // "say" is not among the expected lines.
        QVERIFY2(text.endsWith(u"\nStartupNotify=true\nName[de]=Werkzeug Deluxe\nComment[de]=Macht Werkzeuge\n"
                               "Actions=new-window;say;\n\n"
                               "[Desktop Action new-window]\nName=New Window\nName[de]=Neues Fenster\nExec="_s +
                               program + u" --new-window\n\n[Desktop Action say]\nName=Say\n"_s + say_exec + u'\n'),
                 qPrintable(text));
        // The main command has no field code here. The entry asks for %U but declares no document
        // types.
        QVERIFY(text.contains(u"\nExec="_s + program + u"\n"_s));

        const Run listed = run({u"list"_s});
        QCOMPARE(listed.exit_code, 0);
        QVERIFY2(listed.out.contains(u"Tool Deluxe"_s), qPrintable(listed.out));

        const std::optional<Path> gio = find_program(u"gio"_s);
        if (!gio)
            QSKIP("gio (libglib2.0-bin) is not installed (scripts/install-deps test)");
        // GLib starts the launcher, and an entry whose Exec is the action's
        // line, as a desktop starts the action.
        const QString action = home.filePath(u"action/say.desktop"_s);
        QVERIFY(testing::write_file(action, QString(text.left(text.indexOf(u"\nActions="_s) + 1))
                                                .replace(u"\nExec="_s + program + u'\n', u'\n' + say_exec + u'\n')
                                                .toUtf8()));
        // The launcher goes first and the action second. The wait in the loop counts on this
        // order: one line after the first start, two after the second.
        for (const QString &file : {launcher, action}) {
            QProcess launch;
            launch.setProcessEnvironment(environment());
            launch.start(gio->text(), {u"launch"_s, file});
            QVERIFY(launch.waitForFinished(20000));
            QCOMPARE(launch.exitCode(), 0);
            // One start at a time, so that the lines come in order.
            QTRY_VERIFY_WITH_TIMEOUT(
                testing::read_file(home.filePath(u"ran.txt"_s)).count('\n') == (file == launcher ? 1 : 2), 20000);
        }
        // With no arguments printf still runs its format once, so the plain start writes "|". The
        // action's "a b" arrives as one argument, and %u disappears because gio was given no file.
        QCOMPARE(testing::read_file(home.filePath(u"ran.txt"_s)), QByteArray("|\n--say|a b|\n"));

        // The program is named by what list shows, and not by the name of its launcher file.
        const Run removed = run({u"remove"_s, u"Tool Deluxe"_s});
        QCOMPARE(removed.err, QString());
        QCOMPARE(removed.exit_code, 0);
        QVERIFY(!QFileInfo::exists(launcher));

        // A name given in its place leaves the entry's translations of the
        // name behind, and only those.
        const Run renamed = run({u"deploy"_s, u"--from"_s, archive, u"--name"_s, u"Tool Pro"_s});
        QCOMPARE(renamed.err, QString());
        QCOMPARE(renamed.exit_code, 0);
        const QString renamed_text =
            QString::fromUtf8(testing::read_file(home.filePath(u".local/share/applications/Tool-Pro.desktop"_s)));
        // The German name is looked for together with its value, because the action's own Name[de]
        // stays in the launcher.
        QVERIFY2(!renamed_text.contains(u"Name[de]=Werkzeug"_s), qPrintable(renamed_text));
        // Comment[de] is followed directly by Actions, so nothing else of the entry was lost or
        // moved when the name was replaced.
        QVERIFY2(renamed_text.contains(u"\nComment[de]=Macht Werkzeuge\nActions=new-window;say;\n"_s),
                 qPrintable(renamed_text));
    }

    void hostile_archive_changes_nothing()
    {
        const QString archive = home.filePath(u"Tool.tar.gz"_s);
        // The first entry is a proper program, so the archive would be usable without the second
        // one, whose name climbs out of the folder.
        const QString failure =
            testing::craft(archive, "t = tarfile.open(path, 'w:gz')\n"
                                    "i = tarfile.TarInfo('Tool/tool'); d = b'#!/bin/sh\\n'; i.size = len(d); "
                                    "i.mode = 0o755; t.addfile(i, io.BytesIO(d))\n"
                                    "i = tarfile.TarInfo('Tool/../../x'); i.size = 1; t.addfile(i, io.BytesIO(b'x'))\n"
                                    "t.close()\n");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const auto before = testing::snapshot(home.path());
        // The archive holds no image, so a file is named as the icon to keep a missing icon from
        // being the reason for the refusal. Any existing file will do, as the run does not get as
        // far as using it.
        const Run refused = run({u"deploy"_s, u"--from"_s, archive, u"--icon"_s, archive});
        QCOMPARE(refused.exit_code, 1);
        // The entry is named as the archive writes it and not in shortened form, so a user can
        // find it in a listing.
        QCOMPARE(refused.err.trimmed(),
                 u"Cannot read the archive %1: the entry Tool/../../x leads outside the folder it unpacks into."_s.arg(
                     archive));
        QCOMPARE(testing::snapshot(home.path()), before);
    }

    // Names, link targets and entry texts from a download reach the log,
    // standard output, standard error and --json; none may drive the
    // terminal. A terminal's output shows each control escaped ("\x1b",
    // "\u202e"); --json holds the same values as JSON escapes, which decode
    // to what the archive holds.
    void hostile_names_are_shown_escaped_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("exit_code");
        // Each as a terminal shows it, and as --json gives it back.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("values");

        // These entries do not stop the deployment, so their names and targets appear in the
        // output of a successful run. The name with a line feed would put a false success message
        // on a line of its own if it were printed raw. U+202E turns the writing direction around,
        // and \x9b is a single character that terminals take as the start of a command.
        QTest::newRow("links, a pipe and a name, unpacked")
            << QByteArray(
                   "add('Tool/tool', b'#!/bin/sh\\n', 0o755)\n"
                   "add('Tool/tool.desktop', '[Desktop Entry]\\nType=Application\\nName=Tool \\u202eloot\\n"
                   "Exec=tool\\nIcon=tool\\n'.encode())\n"
                   "add('Tool/esc\\x1b]0;owned\\x07', kind=tarfile.SYMTYPE, target='../../\\x1b[31mred')\n"
                   "add('Tool/a\\nShortcut generated successfully.', kind=tarfile.SYMTYPE, target='/\\u202eetc')\n"
                   "add('Tool/fifo\\x9b2J', kind=tarfile.FIFOTYPE)\n")
            << 0
            << QStringList{u"esc\\x1b]0;owned\\x07"_s, u"../../\\x1b[31mred"_s,
                           u"a\\x0aShortcut generated successfully."_s, u"/\\u202eetc"_s, u"fifo\\x9b2J"_s}
            << QStringList{u"esc\x1b]0;owned\x07"_s, u"../../\x1b[31mred"_s, u"a\nShortcut generated successfully."_s,
                           u"/\u202eetc"_s, u"fifo\u009b2J"_s};
        // Two programs and no entry to choose between them, so the refusal has to list both names.
        // This takes the escaping through standard error and the JSON message.
        QTest::newRow("programs to choose from")
            << QByteArray("add('Tool/b\\x1b[2J', b'#!/bin/sh\\n', 0o755)\n"
                          "add('Tool/c\\u202egpj.sh', b'#!/bin/sh\\n', 0o755)\n")
            << 1 << QStringList{u"b\\x1b[2J"_s, u"c\\u202egpj.sh"_s} << QStringList{u"b\x1b[2J"_s, u"c\u202egpj.sh"_s};
        // The message about an entry that leads outside quotes its name. \x85 is a control
        // character above the ASCII range, so a check limited to values below 0x20 would let it
        // through.
        QTest::newRow("an entry that leads out")
            << QByteArray("add('Tool/tool', b'#!/bin/sh\\n', 0o755)\n"
                          "add('Tool/../../\\x1b]2;x\\x07\\x85', b'x')\n")
            << 1 << QStringList{u"Tool/../../\\x1b]2;x\\x07\\x85"_s} << QStringList{u"Tool/../../\x1b]2;x\x07\u0085"_s};
    }

    void hostile_names_are_shown_escaped()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, exit_code);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, values);
        const QString archive = home.filePath(u"Tool.tar.gz"_s);
        // The icon is the same for all rows and lies in front of the row's own entries. Python
        // turns the doubled backslashes of the rows into the real control characters.
        const QString failure =
            testing::craft(archive, "t = tarfile.open(path, 'w:gz')\n"
                                    "def add(name, data=b'', mode=0o644, kind=tarfile.REGTYPE, target=''):\n"
                                    "    i = tarfile.TarInfo(name); i.type = kind; i.mode = mode; i.linkname = target\n"
                                    "    i.size = len(data); t.addfile(i, io.BytesIO(data) if data else None)\n"
                                    "add('Tool/tool.svg', b'<svg xmlns=\"http://www.w3.org/2000/svg\"/>')\n" +
                                        script + "t.close()\n");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const Run shown_run = run({u"deploy"_s, u"--from"_s, archive});
        QCOMPARE(shown_run.exit_code, exit_code);
        // The message given on failure is raw_control()'s own escaped text, so a failing test does
        // not send the raw characters to the terminal either.
        QVERIFY2(raw_control(shown_run.out).isEmpty(), qPrintable(raw_control(shown_run.out)));
        QVERIFY2(raw_control(shown_run.err).isEmpty(), qPrintable(raw_control(shown_run.err)));
        // Both streams are searched together, because a successful run writes the names to one and
        // a refused run to the other.
        for (const QString &text : shown)
            QVERIFY2((shown_run.out + shown_run.err).contains(text), qPrintable(shown_run.out + shown_run.err));

        // The first row is deployed already by the run above, so this one needs --overwrite to
        // reach the same result.
        const Run json_run = run({u"deploy"_s, u"--from"_s, archive, u"--overwrite"_s, u"--json"_s});
        QCOMPARE(json_run.exit_code, exit_code);
        // JSON would allow the direction marks to stand unescaped in a string, so this asks for
        // more than valid JSON.
        QVERIFY2(raw_control(json_run.out).isEmpty(), qPrintable(raw_control(json_run.out)));
        QVERIFY2(raw_control(json_run.err).isEmpty(), qPrintable(raw_control(json_run.err)));
        QJsonParseError error{};
        const QJsonObject result = QJsonDocument::fromJson(json_run.out.toUtf8(), &error).object();
        // A text that does not parse gives an empty object, and this check reports that as such
        // instead of as missing values further down.
        QCOMPARE(error.error, QJsonParseError::NoError);
        // A value may be in the final message or in a line of the log, depending on whether the
        // run was refused. Both are joined so that one search covers them.
        QString given = result.value(u"message"_s).toString();
        for (const QJsonValue line : result.value(u"log"_s).toArray())
            given += u'\n' + line.toString();
        // Here the values are the real characters, as decoding the JSON must give back what the
        // archive holds. They are escaped again only for the failure message.
        for (const QString &value : values)
            QVERIFY2(given.contains(value), qPrintable(shown_line(value)));

        // list shows the deployed name escaped in its column, and as it is
        // under --json.
        if (exit_code != 0)
            return;
        const Run listed = run({u"list"_s});
        QVERIFY2(raw_control(listed.out).isEmpty(), qPrintable(raw_control(listed.out)));
        // The tab ends the name's column, so this compares the whole name and not just its start.
        QVERIFY2(listed.out.startsWith(u"Tool \\u202eloot\t"_s), qPrintable(listed.out));
        const Run listed_json = run({u"list"_s, u"--json"_s});
        QVERIFY2(raw_control(listed_json.out).isEmpty(), qPrintable(raw_control(listed_json.out)));
        // The name is compared in full after decoding, with the direction mark as a real character
        // again.
        QCOMPARE(QJsonDocument::fromJson(listed_json.out.toUtf8()).array().at(0).toObject().value(u"name"_s),
                 QJsonValue(u"Tool \u202eloot"_s));
    }

  private:
    // The first character of `output` that a terminal takes as a command or
    // a reordering, named; empty when there is none. Line feeds end lines,
    // tabs part list's columns.
    static QString raw_control(const QString &output)
    {
        // The loop goes through UTF-16 units one by one. That is enough, since all the ranges
        // looked for lie below the surrogates and a character made of two units cannot be mistaken
        // for one of them.
        for (const QChar c : output) {
            const char16_t u = c.unicode();
            // The ranges are the control characters below 0x20 except line feed and tab, then DEL
            // with the controls up to 0x9F, and then the Unicode marks that change the writing
            // direction. A carriage return counts as a command, since it would let later text
            // cover the start of a line.
            if ((u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7F && u <= 0x9F) || (u >= 0x202A && u <= 0x202E) ||
                (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C)
                return u"raw U+%1 in: %2"_s.arg(uint(u), 4, 16, QChar(u'0')).arg(shown_text(output));
        }
        return QString();
    }
};

// The tests start processes and wait for files, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestCliDownload)
#include "test_cli_download.moc"
