// Which launchers are Launchwright's own, and what they record: launchers
// written by real deployments in a temporary home, beside one written by
// hand and one that only looks like Launchwright's.

#include "deploy/launcher/launcher_record.h"
#include "deploy/launcher/launcher_text.h"
#include "deployed_world.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::DeployedWorld;
using launchwright::testing::TempHome;

// The tests use three ways in: recognise_launcher judges a path and a text,
// read_deployed_application reads one launcher file, and list_deployed_applications goes through a
// folder. Most rows take a genuine launcher text and change it in one respect, so a row that fails
// points to the single rule it is about.
class TestLauncherRecord : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void lists_its_own_launchers_only()
    {
        const TempHome &home = home_;
        DeployedWorld world;
        const QString failure = testing::make_deployed_world(home.path(), world);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Neither a pipe nor a folder named like a launcher holds the
        // listing up or counts.
        QVERIFY(::mkfifo(testing::native(world.launcher_dir + u"/Pipe.desktop"_s).constData(), 0644) == 0);
        QVERIFY(QDir().mkpath(world.launcher_dir + u"/Folder.desktop"_s));
        // A link to one of its launchers is the user's.
        QVERIFY(QFile::link(world.tool_launcher(), world.launcher_dir + u"/Linked.desktop"_s));

        // Runs after the pipe, the folder and the link have been added, so all three lie among the
        // real launchers when the folder is read.
        const std::vector<DeployedApplication> listed = list_deployed_applications(Path(world.launcher_dir));
        // Two deployments, two entries. The positions matter below: Game Box comes first, My Tool
        // second.
        QCOMPARE(listed.size(), std::size_t(2));
        const DeployedApplication &game = listed.at(0);
        QCOMPARE(game.entry.name, u"Game Box"_s);
        QCOMPARE(game.entry.generic_name, u"Puzzle Game"_s);
        // The record holds the text as the user typed it, with one backslash, not in the escaped
        // form a desktop entry needs.
        QCOMPARE(game.entry.comment, u"Boxes, and a path with a back\\slash"_s);
        QCOMPARE(game.entry.categories, u"Game;LogicGame;"_s);
        // A launcher without keywords gives an empty text.
        QCOMPARE(game.entry.keywords, QString());
        QCOMPARE(game.entry.terminal, true);
        // Besides the texts, a record tells where everything lies: the folder, the launcher
        // itself, the program and the icon.
        QCOMPARE(game.deployment_folder.text(), world.game_folder());
        QCOMPARE(game.launcher.text(), world.game_launcher());
        QCOMPARE(game.program.text(), world.game_program());
        QCOMPARE(game.icon.text(), world.game_folder() + u"/game.svg"_s);
        const DeployedApplication &tool = listed.at(1);
        QCOMPARE(tool.entry.name, u"My Tool"_s);
        QCOMPARE(tool.entry.generic_name, u"My Tool"_s);
        QCOMPARE(tool.entry.comment, u"Launch My Tool."_s);
        QCOMPARE(tool.entry.categories, u"Utility;"_s);
        QCOMPARE(tool.entry.keywords, u"tool;build;"_s);
        QCOMPARE(tool.entry.terminal, false);
        QCOMPARE(tool.deployment_folder.text(), world.tool_folder());
        QCOMPARE(tool.launcher.text(), world.tool_launcher());
        QCOMPARE(tool.program.text(), world.tool_folder() + u"/mytool"_s);
        QCOMPARE(tool.icon.text(), world.tool_folder() + u"/mytool.png"_s);
    }

    // In a home where nothing was deployed the applications folder may not exist yet. That is an
    // ordinary state and gives an empty list.
    void no_launcher_folder_lists_nothing()
    {
        const TempHome &home = home_;
        QVERIFY(list_deployed_applications(Path(home.filePath(u".local/share/applications"_s))).empty());
    }

    // The launcher of "My Tool" as a deployment wrote it, changed by one
    // edit: only the unchanged one is Launchwright's. "@" stands for the home.
    void recognises_exactly_its_own_text_data()
    {
        // The edit replaces "from" with "to"; both empty means the text stays as written.
        // "file_name" is the name the text is judged under, which is part of the decision.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<bool>("recognised");
        QTest::newRow("as written") << QString() << QString() << u"My-Tool.desktop"_s << true;
        // The text is unchanged, but a launcher named "My Tool" has to be called My-Tool.desktop.
        QTest::newRow("under another file name") << QString() << QString() << u"Tool.desktop"_s << false;
        QTest::newRow("without .desktop") << QString() << QString() << u"My-Tool"_s << false;
        QTest::newRow("a comment line") << u"[Desktop Entry]\n"_s << u"# mine\n[Desktop Entry]\n"_s
                                        << u"My-Tool.desktop"_s << false;
        QTest::newRow("a blank line at the end")
            << u"StartupNotify=true\n"_s << u"StartupNotify=true\n\n"_s << u"My-Tool.desktop"_s << false;
        // Even the last line feed counts: the text has to be what Launchwright writes, byte for
        // byte.
        QTest::newRow("no line feed at the end")
            << u"StartupNotify=true\n"_s << u"StartupNotify=true"_s << u"My-Tool.desktop"_s << false;
        // Lines beyond the thirteen are possible, but just the known ones; NoDisplay is not among
        // them.
        QTest::newRow("a fourteenth line")
            << u"StartupNotify=true\n"_s << u"StartupNotify=true\nNoDisplay=false\n"_s << u"My-Tool.desktop"_s << false;
        QTest::newRow("two lines swapped") << u"Terminal=false\nType=Application\n"_s
                                           << u"Type=Application\nTerminal=false\n"_s << u"My-Tool.desktop"_s << false;
        QTest::newRow("another version") << u"Version=1.0"_s << u"Version=1.5"_s << u"My-Tool.desktop"_s << false;
        // Replaces each line feed of the text, so the lines read the same and differ only in how
        // they end.
        QTest::newRow("carriage returns") << u"\n"_s << u"\r\n"_s << u"My-Tool.desktop"_s << false;
        // The line feed in front of "Exec" limits the edit to that one line. The other line with
        // the program's path keeps it, so the two no longer agree.
        QTest::newRow("Exec starts another program")
            << u"\nExec=@/Apps/My-Tool/mytool\n"_s << u"\nExec=/bin/true\n"_s << u"My-Tool.desktop"_s << false;
        // Without a key in front, this matches both lines that end in the program's path. They
        // still agree with each other, so what is refused here is a program outside the icon's
        // folder.
        QTest::newRow("the program outside the folder")
            << u"=@/Apps/My-Tool/mytool\n"_s << u"=@/src/mytool\n"_s << u"My-Tool.desktop"_s << false;
        // The program has to lie below the deployment folder; the folder's own path is not enough.
        QTest::newRow("the program is the folder")
            << u"=@/Apps/My-Tool/mytool\n"_s << u"=@/Apps/My-Tool\n"_s << u"My-Tool.desktop"_s << false;
        QTest::newRow("the icon in another folder")
            << u"Icon=@/Apps/My-Tool/mytool.png"_s << u"Icon=@/src/mytool.png"_s << u"My-Tool.desktop"_s << false;
        // Leads to the same file, but a deployment writes its paths without such detours.
        QTest::newRow("a path spelt with a dot")
            << u"=@/Apps/My-Tool/mytool\n"_s << u"=@/Apps/My-Tool/./mytool\n"_s << u"My-Tool.desktop"_s << false;
        // "\s" reads as a blank, so the name is still "My Tool"; it is refused for its spelling.
        // GenericName has the same text and contains the same match, so it changes along with
        // Name.
        QTest::newRow("a name with an escaped blank")
            << u"Name=My Tool"_s << u"Name=My\\sTool"_s << u"My-Tool.desktop"_s << false;
        QTest::newRow("Terminal neither true nor false")
            << u"Terminal=false"_s << u"Terminal=no"_s << u"My-Tool.desktop"_s << false;
        // The free texts may be anything as long as they are written in Launchwright's way. The
        // rules are about form and paths, not about the wording.
        QTest::newRow("another text, written the same way")
            << u"Comment=Launch My Tool."_s << u"Comment=Builds things."_s << u"My-Tool.desktop"_s << true;
    }
    // The edit is made in memory and the launcher on disk stays as deployed. The function gets the
    // path and the text separately, which lets a row try another file name without renaming
    // anything.
    void recognises_exactly_its_own_text()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, file_name);
        QFETCH(bool, recognised);
        const TempHome &home = home_;
        DeployedWorld world;
        const QString failure = testing::make_deployed_world(home.path(), world);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QString text = QString::fromUtf8(testing::read_file(world.tool_launcher()));
        if (!from.isEmpty()) {
            from.replace(u'@', world.home);
            // An edit that matches nothing would leave the genuine text, and a row that expects
            // true would then pass without having tested its change.
            QVERIFY2(text.contains(from), qPrintable(from));
            text.replace(from, to.replace(u'@', world.home));
        }
        // The path is put together from the launcher folder and the row's file name; no file has
        // to exist under it.
        const auto found = recognise_launcher(Path(world.launcher_dir).joined(file_name), text.toUtf8());
        QCOMPARE(found.has_value(), recognised);
    }

    // Launchers in the thirteen lines, edited to lead elsewhere: only one a
    // deployment of its Name makes, into a folder of the user's, is
    // Launchwright's. "@" stands for the home.
    void recognises_only_what_a_deployment_makes_data()
    {
        // "name" is the launcher's Name and "file" its file name without ".desktop". For a genuine
        // launcher the second follows from the first, and some rows break that on purpose.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("foreign_owner");
        QTest::addColumn<bool>("recognised");
        QTest::newRow("as a deployment makes it")
            << u"Shared"_s << u"Shared"_s << u"@/Apps/Shared/tool"_s << u"@/Apps/Shared/tool.png"_s
            << QStringList{u"x:Apps/Shared/tool"_s} << false << true;
        // With no entries made, the deployment folder does not exist. The launcher is still
        // recognised, so a deployment whose folder was deleted does not drop out of the list.
        QTest::newRow("a folder already gone") << u"Shared"_s << u"Shared"_s << u"@/Apps/Shared/tool"_s
                                               << u"@/Apps/Shared/tool.png"_s << QStringList() << false << true;
        // Name, file name and folder all fit together here, so the form alone gives no reason to
        // refuse. The folder does: the home's .ssh is not a place a deployment makes.
        QTest::newRow("into the home's .ssh")
            << u".ssh"_s << u".ssh"_s << u"@/.ssh/id_ed25519"_s << u"@/.ssh/known_hosts.png"_s
            << QStringList{u"f:.ssh/id_ed25519"_s} << false << false;
        // Consistent in itself as well, with "etc" as name and folder, but outside what belongs to
        // the user.
        QTest::newRow("into /etc") << u"etc"_s << u"etc"_s << u"/etc/passwd"_s << u"/etc/etc.png"_s << QStringList()
                                   << false << false;
        // The same launcher as in the first row; the owner of the folder is the one difference.
        QTest::newRow("a folder of another user")
            << u"Shared"_s << u"Shared"_s << u"@/Apps/Shared/tool"_s << u"@/Apps/Shared/tool.png"_s
            << QStringList{u"x:Apps/Shared/tool"_s} << true << false;
        // File and folder agree on "Tool", but a deployment named "My Tool" makes "My-Tool", so
        // Name gives the mismatch away.
        QTest::newRow("renamed with its folder")
            << u"My Tool"_s << u"Tool"_s << u"@/Apps/Tool/tool"_s << u"@/Apps/Tool/tool.png"_s
            << QStringList{u"x:Apps/Tool/tool"_s} << false << false;
        // The reverse case: file and folder are those of "Shared", and Name alone was changed.
        QTest::newRow("another Name under the same file")
            << u"Notes"_s << u"Shared"_s << u"@/Apps/Shared/tool"_s << u"@/Apps/Shared/tool.png"_s
            << QStringList{u"x:Apps/Shared/tool"_s} << false << false;
    }
    // Writes a launcher from the row's name and paths, then asks both the single read and the
    // listing about it.
    void recognises_only_what_a_deployment_makes()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QString, program);
        QFETCH(QString, icon);
        QFETCH(QStringList, entries);
        QFETCH(bool, foreign_owner);
        QFETCH(bool, recognised);
        const TempHome &home = home_;
        const auto at = [&home](QString text) { return text.replace(u'@', home.path()); };
        QVERIFY(testing::make_entries(home.path(), entries));
        // Has to follow make_entries, which creates the folder. Only a root process may give a
        // folder away, so the row is skipped for other users.
        if (foreign_owner) {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QCOMPARE(::chown(testing::native(home.filePath(u"Apps/Shared"_s)).constData(), 65534, 65534), 0);
        }
        // Used for its filled entry only. The paths stay empty because launcher_text gets the
        // program and the icon as arguments of their own.
        GeneratorConfig config = testing::my_tool_request(QString(), QString(), QString());
        config.entry.name = name;
        const QString launcher_dir = home.filePath(u".local/share/applications"_s);
        const QString launcher = launcher_dir + u'/' + file + u".desktop"_s;
        // The text comes from the same function that real deployments are compared with, so its
        // form is right in each row. A refusal must then come from the name, the paths or the
        // folder's owner.
        QVERIFY(testing::write_file(launcher, launcher_text(config.entry, Path(at(program)), Path(at(icon))).toUtf8()));

        QCOMPARE(read_deployed_application(Path(launcher)).has_value(), recognised);
        // The launcher is the one file in that folder, so the listing has one entry or none and
        // must agree with the single read above.
        QCOMPARE(list_deployed_applications(Path(launcher_dir)).size(), std::size_t(recognised ? 1 : 0));
    }

    // The optional lines after the thirteen, as Launchwright writes them,
    // and near misses. Each row lists pairs of a text of the written
    // launcher and its replacement; "@" stands for the home.
    void recognises_the_extra_lines_data()
    {
        // "edits" holds pairs: entry 0 is replaced by entry 1, entry 2 by entry 3, and so on. The
        // last three columns are compared for recognised launchers only.
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<QString>("window_class");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("field_code");

        // The line feeds at both ends make this the whole Exec line, so a field code can be added
        // there while the other line with the program's path stays bare.
        const QString exec = u"\nExec=@/Apps/My-Tool/mytool\n"_s;
        // The last of the thirteen lines. Replacing it with itself and more text appends lines at
        // the end.
        const QString last = u"StartupNotify=true\n"_s;
        // A window class stands on its own: Exec needs no field code for it.
        QTest::newRow("class") << QStringList{last, last + u"StartupWMClass=org.example.Tool\n"_s} << true
                               << u"org.example.Tool"_s << QStringList() << QString();
        // Types come with a field code, since a program that opens documents has to be handed
        // them. This row changes two places, Exec and the end.
        QTest::newRow("types with %F") << QStringList{exec, u"\nExec=@/Apps/My-Tool/mytool %F\n"_s, last,
                                                      last + u"MimeType=text/plain;image/png;\n"_s}
                                       << true << QString() << QStringList{u"text/plain"_s, u"image/png"_s} << u"%F"_s;
        QTest::newRow("class and types with %U") << QStringList{exec, u"\nExec=@/Apps/My-Tool/mytool %U\n"_s, last,
                                                                last + u"StartupWMClass=Tool\nMimeType=text/plain;\n"_s}
                                                 << true << u"Tool"_s << QStringList{u"text/plain"_s} << u"%U"_s;
        // The same two lines as a recognised launcher may have, in the wrong order: the class has
        // to come first.
        QTest::newRow("types before class") << QStringList{exec, u"\nExec=@/Apps/My-Tool/mytool %F\n"_s, last,
                                                           last + u"MimeType=text/plain;\nStartupWMClass=Tool\n"_s}
                                            << false << QString() << QStringList() << QString();
        // This row and the next one show that types and field code go together; either without the
        // other is refused.
        QTest::newRow("types without a field code") << QStringList{last, last + u"MimeType=text/plain;\n"_s} << false
                                                    << QString() << QStringList() << QString();
        QTest::newRow("a field code without types") << QStringList{exec, u"\nExec=@/Apps/My-Tool/mytool %F\n"_s}
                                                    << false << QString() << QStringList() << QString();
        // The list has to end in a semicolon, the way Launchwright writes it.
        QTest::newRow("types without the final separator")
            << QStringList{exec, u"\nExec=@/Apps/My-Tool/mytool %F\n"_s, last, last + u"MimeType=text/plain\n"_s}
            << false << QString() << QStringList() << QString();
        // A profile without a window class gets no such line, so an empty one was not written by a
        // deployment.
        QTest::newRow("an empty class") << QStringList{last, last + u"StartupWMClass=\n"_s} << false << QString()
                                        << QStringList() << QString();
        QTest::newRow("a class that is not ASCII")
            << QStringList{last, last + u"StartupWMClass=Café\n"_s} << false << QString() << QStringList() << QString();

        // A program's translations and actions, after every other line.
        const QString translations = u"Name[de]=Mein Werkzeug\nComment[de]=Baut Dinge\nKeywords[de]=bauen;\n"_s;
        // An action as it may follow the translations. The blank line before its group is part of
        // the form. Its icon is a name rather than a path, and its Exec has arguments and a field
        // code of its own.
        const QString actions = u"Actions=new;\n\n[Desktop Action new]\nName=New\nName[de]=Neu\nIcon=tool-new\n"
                                "Exec=@/Apps/My-Tool/mytool --new \"a b\" %u\n"_s;
        QTest::newRow("translations") << QStringList{last, last + translations} << true << QString() << QStringList()
                                      << QString();
        // The full order: types, translations, actions. The expected field code is "%F" from the
        // main Exec; the action's "%u" must not be mistaken for it.
        QTest::newRow("translations and an action, after the types")
            << QStringList{exec, u"\nExec=@/Apps/My-Tool/mytool %F\n"_s, last,
                           last + u"MimeType=text/plain;\n"_s + translations + actions}
            << true << QString() << QStringList{u"text/plain"_s} << u"%F"_s;
        // An icon given as a path is accepted because it lies in the deployment folder.
        QTest::newRow("an action whose icon is the deployment's")
            << QStringList{last, last + u"Actions=a;\n\n[Desktop Action a]\nName=A\nIcon=@/Apps/My-Tool/a.png\n"
                                        "Exec=@/Apps/My-Tool/mytool\n"_s}
            << true << QString() << QStringList() << QString();
        // Translations come after the class and the types, so one in front of the class is
        // refused.
        QTest::newRow("a translation before the class")
            << QStringList{last, last + u"Name[de]=Werkzeug\nStartupWMClass=Tool\n"_s} << false << QString()
            << QStringList() << QString();
        // Translations are known for texts such as Name, Comment and Keywords, not for Icon.
        QTest::newRow("a translation of another key")
            << QStringList{last, last + u"Icon[de]=werkzeug\n"_s} << false << QString() << QStringList() << QString();
        QTest::newRow("a translation with a blank in its locale")
            << QStringList{last, last + u"Name[de DE]=Werkzeug\n"_s} << false << QString() << QStringList()
            << QString();
        // Differs from a recognised action in the missing blank line before its group, and in
        // nothing else that matters.
        QTest::newRow("an action without the blank line")
            << QStringList{last, last + u"Actions=a;\n[Desktop Action a]\nName=A\nExec=@/Apps/My-Tool/mytool\n"_s}
            << false << QString() << QStringList() << QString();
        // An action has to start the deployed program. Otherwise a launcher could pass as
        // Launchwright's while one of its menu entries runs something else.
        QTest::newRow("an action of another program")
            << QStringList{last, last + u"Actions=a;\n\n[Desktop Action a]\nName=A\nExec=/bin/sh\n"_s} << false
            << QString() << QStringList() << QString();
        // A path outside the deployment folder is refused, although a mere icon name is not.
        QTest::newRow("an action's icon elsewhere")
            << QStringList{last, last + u"Actions=a;\n\n[Desktop Action a]\nName=A\nIcon=/usr/share/a.png\n"
                                        "Exec=@/Apps/My-Tool/mytool\n"_s}
            << false << QString() << QStringList() << QString();
        // The group is well formed, but no Actions line announces it.
        QTest::newRow("an unlisted action group")
            << QStringList{last, last + u"\n[Desktop Action a]\nName=A\nExec=@/Apps/My-Tool/mytool\n"_s} << false
            << QString() << QStringList() << QString();
        QTest::newRow("D-Bus activation") << QStringList{last, last + u"DBusActivatable=true\n"_s} << false << QString()
                                          << QStringList() << QString();
    }
    // Applies the row's edits to a genuine launcher in memory and judges the result under the
    // launcher's own path.
    void recognises_the_extra_lines()
    {
        QFETCH(QStringList, edits);
        QFETCH(bool, recognised);
        QFETCH(QString, window_class);
        QFETCH(QStringList, types);
        QFETCH(QString, field_code);
        const TempHome &home = home_;
        DeployedWorld world;
        const QString failure = testing::make_deployed_world(home.path(), world);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QString text = QString::fromUtf8(testing::read_file(world.tool_launcher()));
        // Steps through the pairs; each edit works on the text the edit before it left behind.
        for (qsizetype k = 0; k + 1 < edits.size(); k += 2) {
            const QString from = QString(edits.at(k)).replace(u'@', world.home);
            QVERIFY2(text.contains(from), qPrintable(from));
            text.replace(from, QString(edits.at(k + 1)).replace(u'@', world.home));
        }
        const auto found = recognise_launcher(Path(world.tool_launcher()), text.toUtf8());
        QCOMPARE(found.has_value(), recognised);
        // For a refused launcher there is no record to look into, so the row ends here.
        if (!found)
            return;
        QCOMPARE(found->entry.window_class, window_class);
        QCOMPARE(found->entry.mime_types, types);
        QCOMPARE(found->entry.exec_field_code, field_code);
        // The program is the bare path, also in the rows where Exec ends in a field code.
        QCOMPARE(found->program.text(), world.tool_folder() + u"/mytool"_s);
    }

    // The deployment folder is the icon's folder: a support folder, or a
    // folder above, named like the launcher does not take its place.
    void finds_the_folder_by_the_icon_data()
    {
        // The paths below /h do not exist; the folder is worked out from the text alone.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("folder");
        // Two folders in the program's path are called Tool. Going up from the program, the
        // nearest one is /h/Apps/Tool/Tool, but the icon lies in /h/Apps/Tool, and that is the
        // answer.
        QTest::newRow("a support folder of the same name")
            << u"/h/Apps/Tool/Tool/bin/tool"_s << u"/h/Apps/Tool/tool.png"_s << u"/h/Apps/Tool"_s;
        // The other way round: the topmost Tool in the path is /h/Tool, while the icon's folder is
        // /h/Tool/Apps/Tool.
        QTest::newRow("a folder above of the same name")
            << u"/h/Tool/Apps/Tool/tool"_s << u"/h/Tool/Apps/Tool/tool.png"_s << u"/h/Tool/Apps/Tool"_s;
    }
    void finds_the_folder_by_the_icon()
    {
        QFETCH(QString, program);
        QFETCH(QString, icon);
        QFETCH(QString, folder);
        GeneratorConfig config = testing::my_tool_request(QString(), QString(), QString());
        // Has to fit the file name Tool.desktop used below, or the launcher would be refused
        // before the folder matters.
        config.entry.name = u"Tool"_s;
        const QString text = launcher_text(config.entry, Path(program), Path(icon));
        const auto found = recognise_launcher(Path(u"/h/.local/share/applications/Tool.desktop"_s), text.toUtf8());
        QVERIFY(found);
        QCOMPARE(found->deployment_folder.text(), folder);
        // The program keeps its full path below the folder, "Tool/bin/tool" in the first row.
        QCOMPARE(found->program.text(), program);
    }

  private:
    testing::HomeFixture home_;
};

// No window is shown here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestLauncherRecord)
#include "test_launcher_record.moc"
