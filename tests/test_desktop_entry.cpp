// The reader of a desktop entry's main group, strict and lenient, with its
// translations and action groups, and the splitting of its Exec line,
// checked against texts as desktops write them and against what the
// launcher's own writer produces.

#include "deploy/launcher/desktop_entry.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/system/deploy_error.h"

#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;

// Feeds small entry texts, built in memory, to parse_desktop_entry and Exec lines to
// exec_arguments, and compares the results with tables of expected values. A slot whose name ends
// in _data fills the rows, and Qt Test then runs the slot of the same name without that ending
// once for each row. Row values travel as QVariant, so the optional string, which tells an absent
// key from an empty one, is declared as a meta-type here. The last test joins the halves: a line
// from the launcher's writer goes through the parser and then the splitter.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// An entry's translations and action groups as lines: "Name[de]=Werkzeug",
// and for each action "[id]" then its Name, Icon and Exec as "Key=Value"
// (those it has) and its translations.
QStringList translations_and_actions(const DesktopEntry &entry)
{
    // Translations keep the order in which the reader stored them, so one list comparison checks
    // both content and order. Nothing is sorted here.
    QStringList lines;
    for (const auto &[key, value] : entry.localized)
        lines << key + u'=' + value;
    for (const DesktopActionGroup &action : entry.actions) {
        lines << u'[' + action.id + u']';
        // A fixed key order makes the lines independent of the order in the text: a group that
        // writes Exec before Icon still gives Icon first. Keys other than these three do not show
        // up in the lines.
        for (const QString &key : {u"Name"_s, u"Icon"_s, u"Exec"_s}) {
            if (action.keys.contains(key))
                lines << key + u'=' + action.keys.value(key);
        }
        for (const auto &[key, value] : action.localized)
            lines << key + u'=' + value;
    }
    return lines;
}

} // namespace

class TestDesktopEntry : public QObject {
    Q_OBJECT

  private slots:
    void reads_the_main_group_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        // No value at all means that the key must be absent; V(QString()) means that it is there
        // with empty text.
        QTest::addColumn<std::optional<QString>>("value");
        using V = std::optional<QString>;
        QTest::newRow("a plain value") << "[Desktop Entry]\nName=Tool\n"_ba << u"Name"_s << V(u"Tool"_s);
        // Blanks and tabs next to the equals sign go, but in strict reading the two blanks at the
        // end of the line belong to the value.
        QTest::newRow("blanks around the equals sign")
            << "[Desktop Entry]\nName \t= \tTool  \n"_ba << u"Name"_s << V(u"Tool  "_s);
        QTest::newRow("the string escapes")
            << "[Desktop Entry]\nComment=a\\sb\\nc\\td\\re\\\\f\n"_ba << u"Comment"_s << V(u"a b\nc\td\re\\f"_s);
        // The value is returned unsplit, so \; has to keep its backslash. Decoded, the text would
        // be a;b;c; and its first item, a;b, would look like two.
        QTest::newRow("a list's escaped separator stays")
            << "[Desktop Entry]\nKeywords=a\\;b;c;\n"_ba << u"Keywords"_s << V(u"a\\;b;c;"_s);
        QTest::newRow("an empty value") << "[Desktop Entry]\nKeywords=\n"_ba << u"Keywords"_s << V(QString());
        QTest::newRow("comments and blank lines, also before the group")
            << "# made by hand\n\n[Desktop Entry]\n# a note\n\nName=Tool\n"_ba << u"Name"_s << V(u"Tool"_s);
        QTest::newRow("a localised key is a key of its own")
            << "[Desktop Entry]\nName[de]=Werkzeug\nName=Tool\n"_ba << u"Name"_s << V(u"Tool"_s);
        QTest::newRow("a key of another group is not the entry's")
            << "[Desktop Entry]\nName=Tool\n[Desktop Action New]\nIcon=new\n"_ba << u"Icon"_s << V();
        QTest::newRow("no line feed after the last line")
            << "[Desktop Entry]\nName=Tool"_ba << u"Name"_s << V(u"Tool"_s);
        // The literal is broken after \x9F because a hex escape takes in as many hex digits as
        // follow, and the "e" of the word is one.
        QTest::newRow("text in UTF-8") << "[Desktop Entry]\nName=Gr\xC3\xBC\xC3\x9F"
                                          "e\n"_ba
                                       << u"Name"_s << V(u"Grüße"_s);
    }
    void reads_the_main_group()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(std::optional<QString>, value);
        // A DeployError here means that a good text was refused; catching it makes the row fail
        // with the reader's own message.
        try {
            QCOMPARE(parse_desktop_entry(text, u"/x/t.desktop"_s).value(key), value);
        } catch (const DeployError &error) {
            QFAIL(qPrintable(error.message()));
        }
    }

    void refuses_what_is_not_a_desktop_entry_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << u"It has no [Desktop Entry] group."_s;
        QTest::newRow("a key before any group")
            << "Name=Tool\n[Desktop Entry]\n"_ba << u"Line 1: a key comes before the [Desktop Entry] group."_s;
        QTest::newRow("another group first")
            << "[Settings]\nA=1\n[Desktop Entry]\n"_ba << u"Line 1: the first group must be [Desktop Entry]."_s;
        QTest::newRow("a key twice") << "[Desktop Entry]\nName=A\nName=B\n"_ba
                                     << u"Line 3: the key Name appears twice in [Desktop Entry]."_s;
        QTest::newRow("a group twice") << "[Desktop Entry]\n[X]\n[Desktop Entry]\n"_ba
                                       << u"Line 3: the group [Desktop Entry] appears twice."_s;
        QTest::newRow("a key with a blank inside")
            << "[Desktop Entry]\nMy Name=A\n"_ba << u"Line 2: \"My Name\" is not a valid key."_s;
        QTest::newRow("a line of plain text")
            << "[Desktop Entry]\nhello\n"_ba << u"Line 2: it is neither a key, a group header nor a comment."_s;
        QTest::newRow("an unclosed group header")
            << "[Desktop Entry\nName=A\n"_ba << u"Line 1: a group header must be \"[Name]\"."_s;
        QTest::newRow("bytes that are not UTF-8")
            << "[Desktop Entry]\nName=\xff\xfe\n"_ba << u"It is not plain UTF-8 text."_s;
        // The mark is itself well-formed UTF-8, yet it is refused with the encoding message rather
        // than as a bad first line.
        QTest::newRow("a byte-order mark")
            << "\xEF\xBB\xBF[Desktop Entry]\nName=A\n"_ba << u"It is not plain UTF-8 text."_s;
        QTest::newRow("carriage returns")
            << "[Desktop Entry]\r\nName=A\r\n"_ba << u"Line 1: a group header must be \"[Name]\"."_s;
        QTest::newRow("a picture") << "\x89PNG\r\n\x1a\n"_ba << u"It is not plain UTF-8 text."_s;
    }
    void refuses_what_is_not_a_desktop_entry()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        try {
            parse_desktop_entry(text, u"/x/t.desktop"_s);
            QFAIL("read as a desktop entry");
        } catch (const DeployError &error) {
            QCOMPARE(error.message(), u"Not a desktop entry: /x/t.desktop\n"_s + reason);
        }
    }

    // A program's own entry is only a source of suggestions: what the strict
    // reader refuses is passed over, and the rest is still read.
    void reads_a_program_entry_leniently_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<QString>>("value");
        using V = std::optional<QString>;
        // Strict reading refuses this text at its first header; here the carriage returns and the
        // blanks at both ends are trimmed, those after the value included.
        QTest::newRow("carriage returns and blanks around the line")
            << "[Desktop Entry]\r\n  Name = Tool  \r\n"_ba << u"Name"_s << V(u"Tool"_s);
        QTest::newRow("the string escapes")
            << "[Desktop Entry]\nComment=a\\sb\\;c\n"_ba << u"Comment"_s << V(u"a b\\;c"_s);
        QTest::newRow("the first of a key twice") << "[Desktop Entry]\nName=A\nName=B\n"_ba << u"Name"_s << V(u"A"_s);
        // The translation is not lost: it goes to the entry's localized list, which
        // reads_translations_and_actions checks.
        QTest::newRow("a localised key is left out")
            << "[Desktop Entry]\nName[de]=Werkzeug\n"_ba << u"Name[de]"_s << V();
        QTest::newRow("another group first")
            << "[Settings]\nName=X\n[Desktop Entry]\nName=Tool\n"_ba << u"Name"_s << V(u"Tool"_s);
        QTest::newRow("a second main group is not read")
            << "[Desktop Entry]\nName=A\n[X]\n[Desktop Entry]\nIcon=i\n"_ba << u"Icon"_s << V();
        QTest::newRow("a line of plain text and a key with a blank")
            << "[Desktop Entry]\nhello\nMy Name=A\n"_ba << u"My Name"_s << V(u"A"_s);
        QTest::newRow("bytes that are not UTF-8")
            << "[Desktop Entry]\nName=\xff\nIcon=i\n"_ba << u"Icon"_s << V(u"i"_s);
        // Nothing to read is no error here: the result is an entry without these keys, and a Name
        // above the first header belongs to no group.
        QTest::newRow("no main group") << "Name=Tool\n[Settings]\nIcon=i\n"_ba << u"Name"_s << V();
    }
    void reads_a_program_entry_leniently()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(std::optional<QString>, value);
        try {
            QCOMPARE(parse_desktop_entry(text, u"t.desktop"_s, EntryReading::lenient).value(key), value);
        } catch (const DeployError &error) {
            QFAIL(qPrintable(error.message()));
        }
    }

    // What a program's own entry gives beyond its plain keys: the
    // translations of the menu's texts, with a locale of the characters a
    // locale has, and the action groups its Actions= lists, in that list's
    // order; all of it bounded.
    void reads_translations_and_actions_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        using L = QStringList;
        // Lines added right after this still belong to the main group, until a row adds another
        // header.
        const QByteArray main = "[Desktop Entry]\nName=Tool\nExec=tool\n";

        QTest::newRow("the four translated keys, every part of a locale")
            << main + "Name[de]=Werkzeug\nGenericName[pt_BR]=Ferramenta\nComment[sr_RS.UTF-8@latin]=Alat\n"
                      "Keywords[ca@valencia]=eina;\nName[zh-Hant]=T\n"
            << L{u"Name[de]=Werkzeug"_s, u"GenericName[pt_BR]=Ferramenta"_s, u"Comment[sr_RS.UTF-8@latin]=Alat"_s,
                 u"Keywords[ca@valencia]=eina;"_s, u"Name[zh-Hant]=T"_s};
        QTest::newRow("escapes decoded, blanks around the line trimmed") << main + "  Comment[de] = Ein\\sWerkzeug  \n"
                                                                         << L{u"Comment[de]=Ein Werkzeug"_s};
        QTest::newRow("other keys' translations left out")
            << main + "Icon[de]=werkzeug\nX-Note[de]=x\nExec[de]=rm\nName[de]=Werkzeug\n"
            << L{u"Name[de]=Werkzeug"_s};
        // Each of the ten breaks one rule: a blank, a semicolon, a leading digit, nothing, a
        // letter outside ASCII, text after the bracket, a doubled bracket, a slash, a backslash
        // and a leading underscore.
        QTest::newRow("locales of other characters left out")
            << main + "Name[de de]=a\nName[de;x]=b\nName[1de]=c\nName[]=d\nName[d\xc3\xa9]=e\nName[de]x=f\n"
                      "Name[[de]]=g\nName[de/x]=h\nName[de\\]=i\nName[_de]=j\n"
            << L();
        // The limit is inclusive, and a locale that is too long is dropped with its value, not cut
        // to 32.
        QTest::newRow("a locale of 32 characters, not of 33")
            << main + "Name[" + QByteArray(32, 'a') + "]=kept\nName[" + QByteArray(33, 'b') + "]=left\n"
            << L{u"Name["_s + QString(32, u'a') + u"]=kept"_s};
        QTest::newRow("the first of a translation given twice") << main + "Name[de]=Erste\nName[de]=Zweite\n"
                                                                << L{u"Name[de]=Erste"_s};
        QTest::newRow("a value of 4096 characters, not of 4097")
            << main + "Name[de]=" + QByteArray(4096, 'x') + "\nName[fr]=" + QByteArray(4097, 'y') + "\n"
            << L{u"Name[de]="_s + QString(4096, u'x')};
        QTest::newRow("a second main group's translations are not read")
            << main + "[Other]\nName[fr]=x\n[Desktop Entry]\nName[de]=y\n"
            << L();

        // Written with new-window before Private, while a row below lists them the other way
        // round, so the result shows which order counts. X-Other and the locale with a blank are
        // there to be left out.
        const QByteArray groups = "[Desktop Action new-window]\nName=New Window\nName[de]=Neues Fenster\n"
                                  "Icon=tool-new\nExec=tool --new-window\nX-Other=x\nName[de de]=bad\n"
                                  "[Desktop Action Private]\nName=Private\nExec=tool --private\n";
        QTest::newRow("listed groups in the list's order")
            << main + "Actions=Private;new-window;\n" + groups
            << L{u"[Private]"_s,       u"Name=Private"_s,  u"Exec=tool --private"_s,    u"[new-window]"_s,
                 u"Name=New Window"_s, u"Icon=tool-new"_s, u"Exec=tool --new-window"_s, u"Name[de]=Neues Fenster"_s};
        // Both halves must be there: "gone" is listed but has no group, and new-window has a group
        // but is not listed.
        QTest::newRow("an unlisted group and a listed one without a group")
            << main + "Actions=gone;Private;\n" + groups
            << L{u"[Private]"_s, u"Name=Private"_s, u"Exec=tool --private"_s};
        QTest::newRow("no Actions key") << main + groups << L();
        // Blanks around an ID are trimmed before it is compared, so the second Private is seen as
        // a repeat.
        QTest::newRow("an ID listed twice, blanks around IDs")
            << main + "Actions= Private ; Private;\n" + groups
            << L{u"[Private]"_s, u"Name=Private"_s, u"Exec=tool --private"_s};
        QTest::newRow("IDs of other characters")
            << main + "Actions=a_b;a b;\n[Desktop Action a_b]\nName=A\nExec=tool\n[Desktop Action a b]\nName=B\n"
            << L();
        // The group has to be remembered until the list that names it is read. The strict reader
        // refuses this text, so here the lenient result alone is checked.
        QTest::newRow("a group before the main group")
            << "[Desktop Action Private]\nName=Private\nExec=tool --private\n" + main + "Actions=Private;\n"
            << L{u"[Private]"_s, u"Name=Private"_s, u"Exec=tool --private"_s};
        QTest::newRow("the first group of an ID")
            << main + "Actions=A;\n[Desktop Action A]\nName=First\n[Desktop Action A]\nName=Second\nExec=x\n"
            << L{u"[A]"_s, u"Name=First"_s};
        QTest::newRow("an Exec of 4097 characters left out")
            << main + "Actions=A;\n[Desktop Action A]\nName=A\nExec=" + QByteArray(4097, 'x') + "\n"
            << L{u"[A]"_s, u"Name=A"_s};

        // Forty actions are listed and each has a group. With a limit of 32, a0 to a31 stay, and
        // a32 to a39 go although they are valid.
        QByteArray many = main + "Actions=";
        QByteArray many_groups;
        L first_32;
        for (int k = 0; k < 40; ++k) {
            many += "a" + QByteArray::number(k) + ';';
            many_groups += "[Desktop Action a" + QByteArray::number(k) + "]\nName=A\n";
            if (k < ACTION_LIMIT)
                first_32 << u"[a%1]"_s.arg(k) << u"Name=A"_s;
        }
        QTest::newRow("at most 32 actions") << many + '\n' + many_groups << first_32;
        // Six hundred different locales, x0 to x599; with a limit of 512 the last one kept is
        // x511.
        QByteArray languages = main;
        L first_512;
        for (int k = 0; k < 600; ++k) {
            languages += "Name[x" + QByteArray::number(k) + "]=n\n";
            if (k < TRANSLATION_LIMIT)
                first_512 << u"Name[x%1]=n"_s.arg(k);
        }
        QTest::newRow("at most 512 translations") << languages << first_512;
    }
    void reads_translations_and_actions()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        const DesktopEntry lenient = parse_desktop_entry(text, u"t.desktop"_s, EntryReading::lenient);
        QCOMPARE(translations_and_actions(lenient), expected);
        // The lenient reader keeps translations out of the plain keys.
        for (const QString &key : lenient.keys.keys())
            QVERIFY2(!key.contains(u'['), qPrintable(key));
        // A text the strict reader takes gives the same.
        try {
            // A mismatch still fails the row. What is passed over is a DeployError, for texts such
            // as one with a second [Desktop Entry] group, which strict reading refuses.
            const DesktopEntry strict = parse_desktop_entry(text, u"t.desktop"_s);
            QCOMPARE(translations_and_actions(strict), expected);
        } catch (const DeployError &) {
        }
    }

    void splits_exec_data()
    {
        QTest::addColumn<QString>("exec");
        // An empty list is the answer for a line that cannot be split: no part of it is returned,
        // not even the words before the fault.
        QTest::addColumn<QStringList>("arguments");
        using L = QStringList;
        QTest::newRow("a bare path") << u"/usr/bin/tool"_s << L{u"/usr/bin/tool"_s};
        QTest::newRow("a quoted path with arguments and a field code")
            << u"\"/opt/My App/run\" --safe  %U"_s << L{u"/opt/My App/run"_s, u"--safe"_s, u"%U"_s};
        // These are the four characters that may follow a backslash inside quotes: the double
        // quote, the backslash, the dollar sign and the backquote.
        QTest::newRow("escapes inside quotes") << u"\"/opt/a\\\"b\\\\c\\$d\\`e\""_s << L{u"/opt/a\"b\\c$d`e"_s};
        QTest::newRow("a literal percent") << u"env \"/opt/100%%/t\""_s << L{u"env"_s, u"/opt/100%/t"_s};
        // Quotes do not end a word: /opt/a, then the quoted blank and b, then c make one argument.
        QTest::newRow("quotes inside a word join it") << u"/opt/a\" b\"c"_s << L{u"/opt/a bc"_s};
        QTest::newRow("an empty quoted argument") << u"tool \"\""_s << L{u"tool"_s, QString()};
        QTest::newRow("an unclosed quote") << u"\"/opt/tool"_s << L{};
        QTest::newRow("a reserved character outside quotes") << u"tool;rm"_s << L{};
        QTest::newRow("a dollar inside quotes, unescaped") << u"\"/opt/$HOME\""_s << L{};
        QTest::newRow("an unknown escape inside quotes") << u"\"/opt/\\n\""_s << L{};
        QTest::newRow("a backslash outside quotes") << u"/opt/a\\ b"_s << L{};
        // An empty line gives the same empty list as a malformed one, so the caller cannot tell
        // the two apart.
        QTest::newRow("nothing") << QString() << L{};
    }
    void splits_exec()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, arguments);
        QCOMPARE(exec_arguments(exec), arguments);
    }

    // The launcher's writer and this reader agree: the Exec line written
    // for a path gives that path back as the program, through the wrapper
    // the writer needs for "%".
    void reads_back_what_the_launcher_writer_writes_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << u"/home/u/Apps/Tool/tool"_s;
        QTest::newRow("blanks") << u"/home/u/My Apps/Tool/my tool"_s;
        QTest::newRow("quotes and a dollar") << u"/home/u/Apps/\"it's\"/$tool"_s;
        // One backslash in the path takes four in the file: the parser halves them to two, and the
        // splitter to one.
        QTest::newRow("a backslash") << u"/home/u/Apps/back\\slash/tool"_s;
        QTest::newRow("a tab") << u"/home/u/Apps/tab\there/tool"_s;
        QTest::newRow("a percent") << u"/home/u/Apps/100%/tool"_s;
        // A wrapper that takes NAME=value words as assignments, as env does, would not run a path
        // with an equals sign as the program.
        QTest::newRow("a percent and an equals sign") << u"/home/u/Apps/a=100%/tool"_s;
    }
    void reads_back_what_the_launcher_writer_writes()
    {
        QFETCH(QString, program);
        // Two layers are undone in turn: the parser decodes the string escapes of the value, then
        // the splitter removes the quoting and turns %% into %.
        const QByteArray text = "[Desktop Entry]\nExec=" + exec_value(Path(program)).toUtf8() + "\n";
        const auto exec = parse_desktop_entry(text, u"t.desktop"_s).value(u"Exec"_s);
        QVERIFY(exec);
        const QStringList arguments = exec_arguments(*exec);
        // The check has to come before last(), which needs a list that is not empty.
        QVERIFY2(!arguments.isEmpty(), qPrintable(*exec));
        // The program is compared with the last argument because a wrapper, when there is one,
        // comes before it.
        QCOMPARE(arguments.last(), program);
    }
};

// Runs with a QCoreApplication and so needs no display. The moc output is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "test_desktop_entry.moc"
