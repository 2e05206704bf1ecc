// The launcher's window class and document types through launchwright-cli,
// run as a real process on a temporary home: an AppImage that declares
// MimeType and a file field code becomes a handler that GLib's gio starts
// with the file and lists for the type; --window-class, --mime-types and
// --no-mime-types win over the program's own entry; a redeploy from the
// launcher keeps them, and list --json shows them.

#include "appimage_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sys/resource.h>

using namespace launchwright;
using namespace Qt::StringLiterals;

namespace {

using Run = testing::ProgramRun;

// The document program's own entry: it opens plain text and takes files.
QByteArray text_tool_entry(const QByteArray &extra)
{
    // The text ends in a line feed after Categories, so `extra` starts a key line of its own and
    // must bring its own line feed, as "StartupWMClass=From.Entry\n" does. Empty `extra` leaves an
    // entry without a window class.
    return "[Desktop Entry]\nType=Application\nName=Text Tool\nExec=tool %F\nIcon=my-tool\n"
           "MimeType=text/plain;\nCategories=Utility;\n" +
           extra;
}

} // namespace

// Qt Test calls init() and cleanup() around each data row too, so no row sees what another
// deployed. A test builds its program below home_ with a make_ helper, starts the command line
// through run(), and then reads the launcher file or the JSON. The checks on launcher lines rest
// on one layout: thirteen fixed non-empty lines, Exec at index 5, then the optional lines for
// window class and document types.
class CliDesktopTest : public QObject {
    Q_OBJECT

  private slots:
    // A failed check here keeps the test function from running, so the tests may rely on home_
    // being there.
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void appimage_becomes_a_handler()
    {
        // The string is the reason the test cannot run, and empty means that it can. A machine
        // that cannot build AppImages skips the test instead of failing it.
        if (const QString why = testing::appimage_tests_unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // The test itself starts only gio. The other two are asked for as well, because the last
        // check needs a menu database that the deployment has refreshed.
        for (const char *tool : {"desktop-file-validate", "update-desktop-database", "gio"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(u"%1 is not installed"_s.arg(QString::fromLatin1(tool))));
        }
        // No extra keys, so MimeType is the one optional line to expect in the launcher below.
        QVERIFY(make_text_tool(QByteArray()));
        const Run deployed = run({u"deploy"_s, u"--binary"_s, home_.filePath(u"dl/tool.AppImage"_s), u"--parent"_s,
                                  home_.filePath(u"Apps"_s)});
        QVERIFY2(deployed.exit_code == 0, qPrintable(deployed.err));
        // The file name comes from the entry's Name, with the space turned into a hyphen: "Text
        // Tool" gives Text-Tool.desktop.
        const QString launcher = home_.filePath(u".local/share/applications/Text-Tool.desktop"_s);
        const QStringList lines = QString::fromUtf8(testing::read_file(launcher)).split(u'\n', Qt::SkipEmptyParts);
        // Thirteen fixed lines and MimeType. SkipEmptyParts drops the empty piece that split()
        // would give after the final line feed, which would otherwise count as a line.
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines.last(), u"MimeType=text/plain;"_s);

        // The launcher passes the file to the program, as a file manager's
        // "Open with" does.
        const QString document = home_.filePath(u"notes.txt"_s);
        QVERIFY(testing::write_file(document, "hello\n"));
        // gio goes through tool() and so gets the same closed environment as the command line. The
        // program it starts inherits LW_MARKER from there, the path of the marker awaited below.
        const Run launched = tool(u"gio"_s, {u"launch"_s, launcher, document});
        QVERIFY2(launched.exit_code == 0, qPrintable(launched.err));
        const QString marker = home_.filePath(u"marker"_s);
        // gio may return before the program has written anything, so the marker is polled for.
        // Existence and content are awaited separately, since a file can be there and still be
        // empty.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(testing::read_file(marker)),
                                  u"runtime %1 %2\n"_s.arg(home_.filePath(u"Apps/Text-Tool/tool.AppImage"_s), document),
                                  20000);

        // The run refreshed the menu database, which registers the handler.
        const Run handlers = tool(u"gio"_s, {u"mime"_s, u"text/plain"_s});
        // gio prints more than the file name, so the check looks for the name within the output.
        // On failure its standard error is shown as well.
        QVERIFY2(handlers.out.contains(u"Text-Tool.desktop"_s), qPrintable(handlers.out + handlers.err));
    }

    void options_win_over_the_entry_data()
    {
        // `extra_lines` is everything expected after the thirteen fixed lines, so an empty list
        // states that there are no such lines. `exec_end` is how the Exec line must end, which
        // tells whether a field code is there.
        QTest::addColumn<QByteArray>("entry_extra");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("extra_lines");
        QTest::addColumn<QString>("exec_end");

        QTest::newRow("the entry's own class and types")
            << QByteArray("StartupWMClass=From.Entry\n") << QStringList()
            << QStringList{u"StartupWMClass=From.Entry"_s, u"MimeType=text/plain;"_s} << u" %F"_s;
        // The spaces around the given class are dropped. The types still come from the entry,
        // since a class option says nothing about them.
        QTest::newRow("--window-class wins")
            << QByteArray("StartupWMClass=From.Entry\n") << QStringList{u"--window-class"_s, u" Given.Class "_s}
            << QStringList{u"StartupWMClass=Given.Class"_s, u"MimeType=text/plain;"_s} << u" %F"_s;
        // Without document types the field code goes too: Exec ends in the program's path and not
        // in " %F".
        QTest::newRow("--no-mime-types") << QByteArray() << QStringList{u"--no-mime-types"_s} << QStringList()
                                         << u"tool.AppImage"_s;
        // The given list replaces text/plain and is not merged with it. It is also normalised:
        // "text/markdown; text/x-log" loses its space and gains the closing semicolon.
        QTest::newRow("--mime-types") << QByteArray() << QStringList{u"--mime-types"_s, u"text/markdown; text/x-log"_s}
                                      << QStringList{u"MimeType=text/markdown;text/x-log;"_s} << u" %F"_s;
    }
    void options_win_over_the_entry()
    {
        QFETCH(QByteArray, entry_extra);
        QFETCH(QStringList, options);
        QFETCH(QStringList, extra_lines);
        QFETCH(QString, exec_end);
        if (const QString why = testing::appimage_tests_unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(make_text_tool(entry_extra));
        // The row's options follow a command line that is the same for all rows, so a difference
        // in the launcher comes from the row alone.
        const Run deployed = run(QStringList{u"deploy"_s, u"--binary"_s, home_.filePath(u"dl/tool.AppImage"_s),
                                             u"--parent"_s, home_.filePath(u"Apps"_s)} +
                                 options);
        QVERIFY2(deployed.exit_code == 0, qPrintable(deployed.err));
        const QStringList lines =
            QString::fromUtf8(testing::read_file(home_.filePath(u".local/share/applications/Text-Tool.desktop"_s)))
                .split(u'\n', Qt::SkipEmptyParts);
        // mid(13) gives an empty list when there are just thirteen lines, which is what the
        // --no-mime-types row expects. Comparing the whole rest also catches an optional line that
        // nobody asked for.
        QCOMPARE(lines.mid(13), extra_lines);
        QVERIFY2(lines.at(5).endsWith(exec_end), qPrintable(lines.at(5)));
    }

    // A class the user gives is not learned over, even with --launch.
    void given_class_is_not_learned_over()
    {
        QVERIFY(make_plain_tool());
        // The plain program is a shell script with nothing but its first line, so it ends at once
        // when --launch starts it and needs no AppImage tools.
        const Run deployed = run(plain_deploy() + QStringList{u"--window-class"_s, u"My.Class"_s, u"--launch"_s});
        QVERIFY2(deployed.exit_code == 0, qPrintable(deployed.err));
        QVERIFY2(!deployed.out.contains(u"Window class"_s), qPrintable(deployed.out));
        // The line feed in front makes this match a whole line, and endsWith() makes it the last
        // one, so no second class line can follow it.
        QVERIFY(QString::fromUtf8(testing::read_file(plain_launcher())).endsWith(u"\nStartupWMClass=My.Class\n"_s));
    }

    // A redeploy from the launcher keeps the class and the types, and list
    // shows them; a launcher without them lists none.
    void redeploy_keeps_class_and_types()
    {
        QVERIFY(make_plain_tool());
        Run deployed = run(plain_deploy() + QStringList{u"--window-class"_s, u"My.Class"_s, u"--mime-types"_s,
                                                        u"text/plain;image/png"_s});
        QVERIFY2(deployed.exit_code == 0, qPrintable(deployed.err));
        const QByteArray first = testing::read_file(plain_launcher());
        // Name, parent folder, class and types are not given here, so they can come only from the
        // launcher. --overwrite is needed because the first deployment is still in place.
        deployed =
            run({u"deploy"_s, u"--from-launcher"_s, plain_launcher(), u"--binary"_s, home_.filePath(u"src/mytool"_s),
                 u"--icon"_s, home_.filePath(u"src/mytool.png"_s), u"--overwrite"_s});
        QVERIFY2(deployed.exit_code == 0, qPrintable(deployed.err));
        // Byte for byte, so a lost key, a changed order or a doubled line would show.
        QCOMPARE(testing::read_file(plain_launcher()), first);

        // A second program with neither class nor types, to see how list --json writes their
        // absence.
        QVERIFY(testing::write_file(home_.filePath(u"src/other"_s), "#!/bin/sh\n", 0755));
        deployed = run({u"deploy"_s, u"--name"_s, u"Other"_s, u"--binary"_s, home_.filePath(u"src/other"_s),
                        u"--icon"_s, home_.filePath(u"src/mytool.png"_s), u"--parent"_s, home_.filePath(u"Apps"_s)});
        QVERIFY2(deployed.exit_code == 0, qPrintable(deployed.err));
        const Run listed = run({u"list"_s, u"--json"_s});
        QCOMPARE(listed.exit_code, 0);
        const QJsonArray array = QJsonDocument::fromJson(listed.out.toUtf8()).array();
        // Checked before at(0) and at(1), which need both elements. The checks below also fix the
        // order, My Tool before Other.
        QCOMPARE(array.size(), 2);
        const QJsonObject tool = array.at(0).toObject();
        QCOMPARE(tool.value(u"name"_s).toString(), u"My Tool"_s);
        QCOMPARE(tool.value(u"window_class"_s).toString(), u"My.Class"_s);
        // The array keeps the order given on the command line, text/plain before image/png.
        QCOMPARE(tool.value(u"mime_types"_s).toArray(), QJsonArray({u"text/plain"_s, u"image/png"_s}));
        const QJsonObject other = array.at(1).toObject();
        QCOMPARE(other.value(u"name"_s).toString(), u"Other"_s);
        // isNull() is true for a JSON null but not for a key that is absent, so the key has to be
        // written even without a class.
        QVERIFY(other.value(u"window_class"_s).isNull());
        QCOMPARE(other.value(u"mime_types"_s).toArray(), QJsonArray());
    }

    void unwritable_values_are_refused_before_anything_is_made_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("named");
        // The line feed is shown as \x0a directly followed by the b, so the message stays on one
        // line.
        QTest::newRow("class with a line feed")
            << QStringList{u"--window-class"_s, u"a\nb"_s} << u"launcher: a\\x0ab\n"_s;
        QTest::newRow("class with a terminal escape")
            << QStringList{u"--window-class"_s, u"a\x1b]0;owned\x07"_s} << u"launcher: a\\x1b]0;owned\\x07\n"_s;
        // The é is a printable letter, so the message shows it as it is, although the class is
        // refused.
        QTest::newRow("class not ASCII") << QStringList{u"--window-class"_s, u"Café"_s} << u"Café"_s;
        QTest::newRow("type with a backslash")
            << QStringList{u"--mime-types"_s, u"text/plain;text/a\\;b"_s} << u"text/a\\"_s;
    }
    void unwritable_values_are_refused_before_anything_is_made()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, named);
        QVERIFY(make_plain_tool());
        // Taken after make_plain_tool(), since the src folder it makes would otherwise count as a
        // change. The names directly in the home are enough to show a new Apps or .local.
        const QStringList before = QDir(home_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const Run deployed = run(plain_deploy() + options);
        QCOMPARE(deployed.exit_code, 1);
        QVERIFY2(deployed.err.contains(named), qPrintable(deployed.err));
        QCOMPARE(QDir(home_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    // A program's own document types that cannot be written refuse the run
    // (and the dry run) before anything is made, with the type named as it
    // is shown and the option that leaves the types out; a 1 MiB list is
    // refused at once, not after half a minute and the validator's timeout.
    void document_types_refused_with_the_way_out_data()
    {
        QTest::addColumn<QByteArray>("types");
        QTest::addColumn<QString>("reason");

        // The valid text/plain comes first, so the reason has to name the second type and not the
        // list as a whole.
        QTest::newRow("a path among them")
            << QByteArray("text/plain;../x;") << u"Document type cannot be written into the launcher: ../x\n"_s;
        QTest::newRow("a terminal escape")
            << QByteArray("text/plain;a/\x1b[31mred\x07;")
            << u"Document type cannot be written into the launcher: a/\\x1b[31mred\\x07\n"_s;
        // The loop stops at 1,047,552 bytes, which leaves about 1 KiB for the entry's other keys
        // below 1 MiB. `count` rises after each append and so ends as the number of types, 50413,
        // which the message must give.
        QByteArray many;
        qsizetype count = 0;
        for (; many.size() < 1024 * 1024 - 1024; ++count)
            many += "application/x-t" + QByteArray::number(count) + ';';
        QTest::newRow("1 MiB of types")
            << many << u"Too many document types for the launcher: %1; it takes at most 1000.\n"_s.arg(count);
    }
    void document_types_refused_with_the_way_out()
    {
        QFETCH(QByteArray, types);
        QFETCH(QString, reason);
        // An unpacked folder instead of an AppImage, so these rows run without the AppImage tools.
        const QString folder = home_.filePath(u"dl/Tool-1"_s);
        QVERIFY(testing::write_file(folder + u"/bin/tool"_s, "#!/bin/sh\n", 0755));
        QVERIFY(testing::write_file(folder + u"/tool.png"_s, testing::tiny_png()));
        QVERIFY(testing::write_file(folder + u"/tool.desktop"_s,
                                    "[Desktop Entry]\nType=Application\nName=Tool\nExec=bin/tool %F\nIcon=tool\n"
                                    "MimeType=" +
                                        types + '\n'));
        const auto before = testing::snapshot(home_.path());
        const QStringList deploy{u"deploy"_s, u"--from"_s, folder, u"--parent"_s, home_.filePath(u"Apps"_s)};
        // The dry run comes first and the real run second, and both must give the same refusal on
        // an unchanged home.
        for (const QStringList &extra : {QStringList{u"--dry-run"_s}, QStringList()}) {
            // The kernel's figure for ended children only grows, so one run's share is the
            // difference. Processor time is measured because a busy machine would stretch the
            // elapsed time.
            const double start = children_cpu_seconds();
            const Run refused = run(deploy + extra);
            const double used = children_cpu_seconds() - start;
            QCOMPARE(refused.exit_code, 1);
            QVERIFY2(refused.err.startsWith(reason), qPrintable(refused.err.left(400)));
            QVERIFY2(refused.err.endsWith(u"\nUse --no-mime-types to deploy without the document types.\n"_s),
                     qPrintable(refused.err.left(400)));
            QVERIFY2(used < 1.0, qPrintable(u"%1 s of CPU"_s.arg(used)));
            QCOMPARE(testing::snapshot(home_.path()), before);
        }
        // The advice from the message is followed on the same folder, which shows that the types
        // alone stood in the way.
        const Run deployed = run(deploy + QStringList{u"--no-mime-types"_s});
        QVERIFY2(deployed.exit_code == 0, qPrintable(deployed.err));
        const QStringList lines =
            QString::fromUtf8(testing::read_file(home_.filePath(u".local/share/applications/Tool.desktop"_s)))
                .split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 13);
        // A full comparison, so a leftover %F would fail it. The folder keeps its own name,
        // Tool-1, below the deployment folder Tool.
        QCOMPARE(lines.at(5), u"Exec="_s + home_.filePath(u"Apps/Tool/Tool-1/bin/tool"_s));
    }

  private:
    // The processor time of this test's children that ended, with theirs:
    // the command line and the tools it ran.
    static double children_cpu_seconds()
    {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        // Seconds and microseconds are added apart and then joined: 1.2 s of user time and 0.3 s
        // of system time give 1 + 500000 / 1e6 = 1.5.
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }

    bool make_text_tool(const QByteArray &entry_extra)
    {
        // The fixture's folder gets its entry exchanged for text_tool_entry() and is then packed.
        // The entry keeps the file name my-tool.desktop.
        const QString folder = home_.filePath(u"appdir"_s);
        if (!testing::make_app_folder(folder) || !QFile::remove(folder + u"/my-tool.desktop"_s) ||
            !testing::write_file(folder + u"/my-tool.desktop"_s, text_tool_entry(entry_extra)))
            return false;
        QDir().mkpath(home_.filePath(u"dl"_s));
        const QString failure = testing::make_appimage(home_.filePath(u"dl/tool.AppImage"_s), folder);
        // The caller sees only false, so the reason is printed here.
        if (!failure.isEmpty())
            qWarning("%s", qPrintable(failure));
        // The unpacked folder is removed so that the AppImage is all there is to deploy from.
        // After a failed packing the && leaves it in place.
        return failure.isEmpty() && QDir(folder).removeRecursively();
    }

    bool make_plain_tool()
    {
        return testing::write_file(home_.filePath(u"src/mytool"_s), "#!/bin/sh\n", 0755) &&
               testing::write_file(home_.filePath(u"src/mytool.png"_s), testing::tiny_png());
    }
    QStringList plain_deploy() const
    {
        // Tests append their own options to this list. It holds no class and no types, so these
        // come from the test alone.
        return {u"deploy"_s,
                u"--name"_s,
                u"My Tool"_s,
                u"--binary"_s,
                home_.filePath(u"src/mytool"_s),
                u"--icon"_s,
                home_.filePath(u"src/mytool.png"_s),
                u"--parent"_s,
                home_.filePath(u"Apps"_s)};
    }
    QString plain_launcher() const { return home_.filePath(u".local/share/applications/My-Tool.desktop"_s); }

    QProcessEnvironment environment() const
    {
        // A default QProcessEnvironment is empty, so nothing of the session that runs the test
        // gets through except what is inserted here.
        QProcessEnvironment env;
        env.insert(u"HOME"_s, home_.path());
        env.insert(u"PATH"_s, u"/usr/local/bin:/usr/bin:/bin"_s);
        env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        // The menu database and gio look only inside the temporary home.
        env.insert(u"XDG_DATA_HOME"_s, home_.filePath(u".local/share"_s));
        // The search path for shared data is the same temporary folder, so handlers installed on
        // the machine cannot appear in what gio lists.
        env.insert(u"XDG_DATA_DIRS"_s, home_.filePath(u".local/share"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, home_.filePath(u".config"_s));
        env.insert(u"XDG_CONFIG_DIRS"_s, home_.filePath(u".config"_s));
        env.insert(u"XDG_CACHE_HOME"_s, home_.filePath(u".cache"_s));
        // The one path taken from the real session. It is empty when the session has none.
        env.insert(u"XDG_RUNTIME_DIR"_s, qEnvironmentVariable("XDG_RUNTIME_DIR"));
        env.insert(u"LW_MARKER"_s, home_.filePath(u"marker"_s));
        testing::pass_sanitizer_options(env);
        return env;
    }

    Run run(const QStringList &args) const { return tool(QStringLiteral(LAUNCHWRIGHT_CLI), args); }

    Run tool(const QString &program, const QStringList &args) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        // The children start in the temporary home, so a file written to a relative path lands
        // there as well.
        process.setWorkingDirectory(home_.path());
        process.start(program, args);
        return testing::finish_program(process);
    }

    testing::HomeFixture home_;
};

// Without a GUI application no display is needed. The moc file below is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(CliDesktopTest)
#include "test_cli_desktop.moc"
