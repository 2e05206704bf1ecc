/*
 * Checks the text of desktop launchers character by character, and the checks that refuse values a
 * launcher cannot hold. Rows in the _data slots feed the test slot of the same name, which builds
 * a MenuEntry, passes it with the deployed program and icon paths to launcher_text, and compares
 * lines with the thirteen of a plain launcher plus whatever the row adds. launcher_extras_problem
 * and document_types_problem are asked directly for their refusals, whose wording and length are
 * checked too. The translations and actions are also parsed back into an entry and written again,
 * so writer and reader have to agree.
 */
#include "deploy/launcher/desktop_entry.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/launcher/naming.h"
#include "deploy/system/process.h"
#include "test_support.h"

#include <QProcess>
#include <QTest>

#include <ctime>

using namespace launchwright;
using namespace Qt::StringLiterals;

// Makes MenuEntry known to QMetaType, so that whole entries can travel through a test data column
// and QFETCH. It stands at global scope with the qualified name, as the macro specialises a Qt
// template.
Q_DECLARE_METATYPE(launchwright::MenuEntry)

namespace {

// Icon and translations default to empty, so a row spells out only what it tests. Nothing is
// checked here: rows rely on passing IDs, names and arguments that the launcher must leave out.
MenuAction action(const QString &id, const QString &name, const QStringList &arguments, const QString &icon = {},
                  const QList<LocalizedValue> &translations = {})
{
    return MenuAction{.id = id, .name = name, .icon = icon, .arguments = arguments, .translations = translations};
}

// A minimal entry for the tests of document types: with no class, translations or actions,
// MimeType is the last line of its launcher.
MenuEntry entry_with(const QStringList &types)
{
    MenuEntry entry;
    entry.name = u"T"_s;
    entry.mime_types = types;
    return entry;
}

// The thirteen lines of the launcher of a plain request: "My Tool"
// deployed to /opt/My-Tool.
const QStringList plain_lines{
    u"[Desktop Entry]"_s,
    u"Version=1.0"_s,
    u"Name=My Tool"_s,
    u"GenericName=Tool"_s,
    u"Comment=Launch My Tool."_s,
    u"Exec=/opt/My-Tool/tool"_s,
    u"TryExec=/opt/My-Tool/tool"_s,
    u"Icon=/opt/My-Tool/icon.png"_s,
    u"Terminal=false"_s,
    u"Type=Application"_s,
    u"Categories=Utility;"_s,
    u"Keywords="_s,
    u"StartupNotify=true"_s,
};

} // namespace

// Qt Test runs a slot once for each row of its _data slot. The slots that share a name with a
// function under test hide it inside the class, hence the launchwright:: in front of those calls.
class TestLauncherText : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each row, not once for the class, so no row sees files that another one left in
    // the home. A failure here keeps the row itself from running.
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void launcher_text_data()
    {
        // Each row sets one field of the plain request (or the program's or
        // icon's deployed path) and lists the lines that then differ from
        // the plain launcher's; the text is compared exactly, as the file
        // holds it, with the string escapes applied.
        QTest::addColumn<QString>("field");
        // The field is a key of the launcher, except "Program", which stands for the deployed path
        // and so changes two lines, Exec and TryExec.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("changed");

        // Sets the categories to the value the plain launcher already has, so no line differs and
        // the thirteen lines are checked as they stand.
        QTest::newRow("plain request") << u"Categories"_s << u"Utility;"_s << QStringList();
        QTest::newRow("terminal") << u"Terminal"_s << u"true"_s << QStringList{u"Terminal=true"_s};
        QTest::newRow("non-ASCII name kept") << u"Name"_s << u"Café 日本語"_s << QStringList{u"Name=Café 日本語"_s};
        // Two layers of escapes meet here: the C++ literal is the name C:\Tools\x, and the file
        // must hold C:\\Tools\\x, which a reader turns back into single backslashes.
        QTest::newRow("backslash in the name doubled")
            << u"Name"_s << u"C:\\Tools\\x"_s << QStringList{u"Name=C:\\\\Tools\\\\x"_s};
        // The inner line feed becomes a space, while the one at the end is trimmed and leaves no
        // blank behind.
        QTest::newRow("line feed in the description becomes a space")
            << u"Comment"_s << u"First line\nsecond line\n"_s << QStringList{u"Comment=First line second line"_s};

        // Whatever is typed or pasted stays on its line: no value can start
        // a key or a group of its own.
        QTest::newRow("name: line feed before a key")
            << u"Name"_s << u"Tool\nExec=/bin/false"_s << QStringList{u"Name=Tool Exec=/bin/false"_s};
        QTest::newRow("name: CR, VT, FF") << u"Name"_s << u"A\rB\vC\fD"_s << QStringList{u"Name=A B C D"_s};
        QTest::newRow("name: NEL, U+2028, U+2029")
            << u"Name"_s << u"A\u0085B\u2028C\u2029D"_s << QStringList{u"Name=A B C D"_s};
        // Controls that break no line vanish without a space in their place, the tab among them.
        // The NUL at the end does reach the launcher text, because the _s literal carries its
        // length.
        QTest::newRow("name: other controls and DEL dropped")
            << u"Name"_s << u"\u0001A\u001BB\u007FC\tD\u0000"_s << QStringList{u"Name=ABCD"_s};
        QTest::newRow("name: a new group")
            << u"Name"_s << u"\n[Desktop Action x]\nExec=evil"_s << QStringList{u"Name=[Desktop Action x] Exec=evil"_s};
        // CR and LF are replaced one by one, so the pair leaves two spaces in the expected line.
        QTest::newRow("generic name: CR LF before a key") << u"GenericName"_s << u"Editor\r\nIcon=/tmp/evil.png"_s
                                                          << QStringList{u"GenericName=Editor  Icon=/tmp/evil.png"_s};
        // The backslash and the n are two typed characters, not a line feed. Doubling the
        // backslash keeps them so: a single one would be read back as a line break.
        QTest::newRow("comment: line separator and an escape that is text")
            << u"Comment"_s << u"One\u2028Two\\nThree"_s << QStringList{u"Comment=One Two\\\\nThree"_s};
        QTest::newRow("comment: breaks at both ends")
            << u"Comment"_s << u"\u0085\u2029 lead and trail \v\r"_s << QStringList{u"Comment=lead and trail"_s};

        // Categories and keywords: one line, trimmed, with a final ";".
        QTest::newRow("empty categories") << u"Categories"_s << u" \t"_s << QStringList{u"Categories=Utility;"_s};
        // Blank categories fall back to "Utility;", but any others are kept and gain only the
        // separator they lack.
        QTest::newRow("categories without final separator")
            << u"Categories"_s << u"Utility"_s << QStringList{u"Categories=Utility;"_s};
        QTest::newRow("categories kept as given")
            << u"Categories"_s << u"  A;B; "_s << QStringList{u"Categories=A;B;"_s};
        QTest::newRow("inner blanks kept")
            << u"Categories"_s << u"Utility; Development"_s << QStringList{u"Categories=Utility; Development;"_s};
        // The breaks have to go before the end is looked at: a ";" hidden behind a line break
        // would otherwise be followed by a second one.
        QTest::newRow("categories: breaks at both ends")
            << u"Categories"_s << u"\nUtility;\r\n"_s << QStringList{u"Categories=Utility;"_s};
        // The DEL after the last ";" is dropped first, so the value already ends with its
        // separator and gets no other.
        QTest::newRow("categories: controls dropped") << u"Categories"_s << u"Utility;\u0001Development;\u007F"_s
                                                      << QStringList{u"Categories=Utility;Development;"_s};
        QTest::newRow("categories: line feed before a key") << u"Categories"_s << u"Utility;\nExec=/bin/false"_s
                                                            << QStringList{u"Categories=Utility; Exec=/bin/false;"_s};
        QTest::newRow("keywords get a final separator")
            << u"Keywords"_s << u" edit; text "_s << QStringList{u"Keywords=edit; text;"_s};
        QTest::newRow("keywords kept as given") << u"Keywords"_s << u"a;b;"_s << QStringList{u"Keywords=a;b;"_s};
        // U+3000, the ideographic space, counts as blank too. Unlike categories, keywords have no
        // default, so the line stays "Keywords=" with no lone ";".
        QTest::newRow("blank keywords stay empty") << u"Keywords"_s << u"\u3000 "_s << QStringList();
        QTest::newRow("keywords: line feed before a key")
            << u"Keywords"_s << u"edit\nExec=/bin/false"_s << QStringList{u"Keywords=edit Exec=/bin/false;"_s};
        QTest::newRow("keywords: U+2028 and FF")
            << u"Keywords"_s << u"a\u2028b\fc"_s << QStringList{u"Keywords=a b c;"_s};

        // Exec: one argument, quoted when a desktop's parser would split it
        // or give it a shell meaning, with "\", "\"", "`" and "$" escaped in
        // the quotes; then the string escapes double every backslash. TryExec
        // and Icon are plain strings.
        QTest::newRow("exec: space") << u"Program"_s << u"/opt/My Apps/My Game.x86_64"_s
                                     << QStringList{u"Exec=\"/opt/My Apps/My Game.x86_64\""_s,
                                                    u"TryExec=/opt/My Apps/My Game.x86_64"_s};
        // The path holds two plain double quotes. Quoting for Exec turns each into \" and the
        // string escapes then make it \\" in the file; TryExec has no quoting step and keeps them
        // bare.
        QTest::newRow("exec: double quotes")
            << u"Program"_s << u"/opt/say \"hi\"/q"_s
            << QStringList{u"Exec=\"/opt/say \\\\\"hi\\\\\"/q\""_s, u"TryExec=/opt/say \"hi\"/q"_s};
        QTest::newRow("exec: dollar and backtick")
            << u"Program"_s << u"/opt/$HOME/`id`"_s
            << QStringList{u"Exec=\"/opt/\\\\$HOME/\\\\`id\\\\`\""_s, u"TryExec=/opt/$HOME/`id`"_s};
        // One backslash in the path becomes two by quoting and four by the string escapes in Exec,
        // but only two in TryExec.
        QTest::newRow("exec: backslash") << u"Program"_s << u"/opt/a\\b"_s
                                         << QStringList{u"Exec=\"/opt/a\\\\\\\\b\""_s, u"TryExec=/opt/a\\\\b"_s};
        QTest::newRow("exec: single quote, semicolon, hash, parentheses")
            << u"Program"_s << u"/opt/it's;#(1)"_s
            << QStringList{u"Exec=\"/opt/it's;#(1)\""_s, u"TryExec=/opt/it's;#(1)"_s};
        // Unlike a name, a path must keep these characters to find its file, so they are written
        // as \t, \n and \r rather than turned into spaces. Their backslash comes from the string
        // escapes and is therefore not doubled.
        QTest::newRow("exec: tab, line feed and carriage return")
            << u"Program"_s << u"/opt/a\tb\nc\rd"_s
            << QStringList{u"Exec=\"/opt/a\\tb\\nc\\rd\""_s, u"TryExec=/opt/a\\tb\\nc\\rd"_s};
        QTest::newRow("exec: equals sign needs no quotes")
            << u"Program"_s << u"/opt/x=y/tool"_s << QStringList{u"Exec=/opt/x=y/tool"_s, u"TryExec=/opt/x=y/tool"_s};
        // A "%" starts a field code in Exec, so it is written twice there, and env becomes the
        // first word with the path as its argument. TryExec knows no field codes and keeps the
        // single "%".
        QTest::newRow("exec: percent goes through env")
            << u"Program"_s << u"/opt/100%/run"_s
            << QStringList{u"Exec=env \"/opt/100%%/run\""_s, u"TryExec=/opt/100%/run"_s};
        // env would take a=b/50% style words with "=" for a variable to set and not for the
        // program. So sh runs exec "$0" instead, with the path handed over as $0, where neither
        // character has a meaning.
        QTest::newRow("exec: percent and equals sign go through sh")
            << u"Program"_s << u"/opt/a=b/50%"_s
            << QStringList{u"Exec=sh -c \"exec \\\\\"\\\\$0\\\\\"\" \"/opt/a=b/50%%\""_s, u"TryExec=/opt/a=b/50%"_s};
        QTest::newRow("icon: backslash and line feed")
            << u"Icon"_s << u"/opt/a\\b\nc.png"_s << QStringList{u"Icon=/opt/a\\\\b\\nc.png"_s};
    }

    void launcher_text()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QStringList, changed);

        // The request supplies the plain entry; the generic name is set here so that it matches
        // the GenericName line of plain_lines.
        GeneratorConfig config = testing::my_tool_request(u"/src/tool"_s, u"/src/icon.png"_s, u"/opt"_s);
        config.entry.generic_name = u"Tool"_s;
        Path program(u"/opt/My-Tool/tool"_s);
        Path icon(u"/opt/My-Tool/icon.png"_s);
        // The comparisons must cover the names used in the rows: a field that matches none leaves
        // the request plain, and the row then fails unless it lists no changed lines.
        if (field == u"Name"_s)
            config.entry.name = value;
        else if (field == u"GenericName"_s)
            config.entry.generic_name = value;
        else if (field == u"Comment"_s)
            config.entry.comment = value;
        else if (field == u"Categories"_s)
            config.entry.categories = value;
        else if (field == u"Keywords"_s)
            config.entry.keywords = value;
        else if (field == u"Terminal"_s)
            config.entry.terminal = value == u"true"_s;
        else if (field == u"Program"_s)
            program = Path(value);
        else if (field == u"Icon"_s)
            icon = Path(value);

        QStringList expected = plain_lines;
        for (const QString &line : changed) {
            // The key is taken up to and including the first "=", so "Name=Tool Exec=/bin/false"
            // replaces the line starting with "Name=". Matching from the start of the line keeps
            // "Name=" off GenericName and "Exec=" off TryExec.
            const QString key = line.left(line.indexOf(u'=') + 1);
            for (QString &old : expected) {
                if (old.startsWith(key))
                    old = line;
            }
        }
        // One comparison of the whole text also settles the order of the lines, the absence of
        // extra ones and the final line feed.
        QCOMPARE(launchwright::launcher_text(config.entry, program, icon), expected.join(u'\n') + u'\n');
    }

    void launcher_extras_data()
    {
        // The window class and the document types are lines after the
        // thirteen, class first; with types, Exec ends with the field code.
        QTest::addColumn<QString>("window_class");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("field_code");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("extra");

        // The entry has a field code but no document types, so Exec must stay without it.
        QTest::newRow("neither: the thirteen lines") << QString() << QStringList() << u"%U"_s << u"/opt/My-Tool/tool"_s
                                                     << u"Exec=/opt/My-Tool/tool"_s << QStringList();
        QTest::newRow("class only") << u"org.example.Tool"_s << QStringList() << QString() << u"/opt/My-Tool/tool"_s
                                    << u"Exec=/opt/My-Tool/tool"_s << QStringList{u"StartupWMClass=org.example.Tool"_s};
        // StartupWMClass is a single string and not a list, so its ";" stays as it is and only the
        // backslash is doubled.
        QTest::newRow("class with a semicolon and a backslash")
            << u"a;b\\c"_s << QStringList() << QString() << u"/opt/My-Tool/tool"_s << u"Exec=/opt/My-Tool/tool"_s
            << QStringList{u"StartupWMClass=a;b\\\\c"_s};
        QTest::newRow("types without a field code take %F")
            << QString() << QStringList{u"text/plain"_s} << QString() << u"/opt/My-Tool/tool"_s
            << u"Exec=/opt/My-Tool/tool %F"_s << QStringList{u"MimeType=text/plain;"_s};
        // The second text/plain is dropped and the order of first mention kept. "%u" survives
        // because it passes files on.
        QTest::newRow("the entry's own field code")
            << u"Tool"_s << QStringList{u"text/plain"_s, u"image/png"_s, u"text/plain"_s} << u"%u"_s
            << u"/opt/My-Tool/tool"_s << u"Exec=/opt/My-Tool/tool %u"_s
            << QStringList{u"StartupWMClass=Tool"_s, u"MimeType=text/plain;image/png;"_s};
        QTest::newRow("a code that passes no files becomes %F")
            << QString() << QStringList{u"text/plain"_s} << u"%i"_s << u"/opt/My-Tool/tool"_s
            << u"Exec=/opt/My-Tool/tool %F"_s << QStringList{u"MimeType=text/plain;"_s};
        // The field code stands outside the quotes: inside them it would be part of the program's
        // path.
        QTest::newRow("quoted program") << QString() << QStringList{u"text/plain"_s} << u"%F"_s
                                        << u"/opt/My Tool/tool"_s << u"Exec=\"/opt/My Tool/tool\" %F"_s
                                        << QStringList{u"MimeType=text/plain;"_s};
        // sh must hand the files on to the program.
        QTest::newRow("program through sh")
            << QString() << QStringList{u"text/plain"_s} << u"%F"_s << u"/opt/a=b/50%"_s
            << u"Exec=sh -c \"exec \\\\\"\\\\$0\\\\\" \\\\\"\\\\$@\\\\\"\" \"/opt/a=b/50%%\" %F"_s
            << QStringList{u"MimeType=text/plain;"_s};
    }

    void launcher_extras()
    {
        QFETCH(QString, window_class);
        QFETCH(QStringList, types);
        QFETCH(QString, field_code);
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QFETCH(QStringList, extra);

        GeneratorConfig config = testing::my_tool_request(u"/src/tool"_s, u"/src/icon.png"_s, u"/opt"_s);
        config.entry.generic_name = u"Tool"_s;
        config.entry.window_class = window_class;
        config.entry.mime_types = types;
        config.entry.exec_field_code = field_code;
        // Asks first whether the class and types can be written at all, so that a row with a
        // refused value fails here and not in a puzzling comparison of lines.
        QVERIFY(launcher_extras_problem(config.entry).isEmpty());
        const QStringList lines =
            launchwright::launcher_text(config.entry, Path(program), Path(u"/opt/My-Tool/icon.png"_s)).split(u'\n');
        // The text ends with a line feed, so split gives one empty string after the last line. A
        // row with only a class therefore has 13 + 1 + 1 = 15 parts.
        QCOMPARE(lines.size(), 13 + extra.size() + 1);
        // Counting from 0, index 5 is Exec: the sixth of the thirteen lines, after the group
        // header, Version, Name, GenericName and Comment.
        QCOMPARE(lines.at(5), exec);
        QCOMPARE(lines.mid(13, extra.size()), extra);
        QCOMPARE(lines.last(), QString());
    }

    // A program's own translations and actions come after every other line
    // (the thirteen and the optional ones stay as they are), escaped as the
    // plain values are; an action's Exec starts the deployed program. Each
    // launcher passes the validator, and reading it back gives the entry
    // that writes the same text, as the record of a deployment needs.
    void translations_and_actions_data()
    {
        QTest::addColumn<MenuEntry>("entry");
        QTest::addColumn<QString>("program");
        // The lines after the thirteen.
        QTest::addColumn<QStringList>("extra");
        // The base that the rows copy and extend. Just the lines after the thirteen are listed in
        // the table; the slot checks the ones before them against the same entry without its
        // translations and actions.
        MenuEntry plain;
        plain.name = u"My Tool"_s;
        plain.generic_name = u"Tool"_s;
        plain.comment = u"Launch My Tool."_s;
        const QString program = u"/opt/My-Tool/tool"_s;

        MenuEntry escaped = plain;
        // A localized key follows the rules of its plain key: the comment is trimmed and its line
        // feed becomes a space, and the keywords gain a final ";".
        escaped.translations = {{u"Name[de]"_s, u"Mein\\Werkzeug"_s},
                                {u"GenericName[pt_BR]"_s, u"Ferramenta"_s},
                                {u"Comment[de]"_s, u" Bearbeitet\nText "_s},
                                {u"Keywords[sr_RS.UTF-8@latin]"_s, u"alat; tekst"_s}};
        QTest::newRow("translations escaped as their keys are")
            << escaped << program
            << QStringList{u"Name[de]=Mein\\\\Werkzeug"_s, u"GenericName[pt_BR]=Ferramenta"_s,
                           u"Comment[de]=Bearbeitet Text"_s, u"Keywords[sr_RS.UTF-8@latin]=alat; tekst;"_s};
        MenuEntry injected = plain;
        injected.translations = {{u"Name[de]"_s, u"A\nB"_s},
                                 {u"Name[fr]"_s, u"X\n[Desktop Action evil]\nExec=/bin/evil"_s},
                                 {u"Comment[de]"_s, u"a\u2028b\rc\u0001"_s}};
        QTest::newRow("a translation stays on its line")
            << injected << program
            << QStringList{u"Name[de]=A B"_s, u"Name[fr]=X [Desktop Action evil] Exec=/bin/evil"_s,
                           u"Comment[de]=a b c"_s};
        MenuEntry unwritable = plain;
        // Two of the ten survive. A blank value does not use up its key, so "A" is the first
        // Name[de] that counts and "B" is the repeat. Keywords of " ; " trim to ";" and are
        // written. The others fail by their key, such as Icon[de], an empty or spaced locale or
        // text after the bracket, or by length, with 4097 characters.
        unwritable.translations = {{u"Icon[de]"_s, u"x"_s},       {u"Name[de de]"_s, u"x"_s},
                                   {u"Name"_s, u"x"_s},           {u"Name[]"_s, u"x"_s},
                                   {u"Name[de]"_s, u" \t"_s},     {u"Name[de]"_s, u"A"_s},
                                   {u"Name[de]"_s, u"B"_s},       {u"Name[de]x"_s, u"x"_s},
                                   {u"Keywords[de]"_s, u" ; "_s}, {u"Name[fr]"_s, QString(4097, u'x')}};
        QTest::newRow("translations that cannot be written, and a second of a key")
            << unwritable << program << QStringList{u"Name[de]=A"_s, u"Keywords[de]=;"_s};

        MenuEntry actions = plain;
        actions.window_class = u"Tool"_s;
        actions.mime_types = {u"text/plain"_s};
        actions.exec_field_code = u"%U"_s;
        actions.translations = {{u"Name[de]"_s, u"Werkzeug"_s}};
        // Arguments are quoted one by one: "a b" for its blank, the empty one so that it is not
        // lost, $HOME for its dollar sign. They come with field codes in place, so "100%%" is
        // already doubled and must not be doubled again, and "%u" stays although the entry itself
        // uses "%U". The translation with a spaced locale is left out, as it would be in the
        // entry.
        actions.actions = {
            action(u"new-window"_s, u"New Window"_s, {u"--new-window"_s, u"%u"_s}, u"tool-new"_s,
                   {{u"Name[de]"_s, u"Neues Fenster"_s}, {u"Name[de de]"_s, u"x"_s}}),
            action(u"Private"_s, u"Private\n[Desktop Entry]"_s,
                   {u"--private"_s, u"a b"_s, QString(), u"$HOME"_s, u"100%%"_s, u"%i"_s, u"%c"_s, u"%k"_s}),
        };
        QTest::newRow("actions after the translations")
            << actions << program
            << QStringList{u"StartupWMClass=Tool"_s,
                           u"MimeType=text/plain;"_s,
                           u"Name[de]=Werkzeug"_s,
                           u"Actions=new-window;Private;"_s,
                           QString(),
                           u"[Desktop Action new-window]"_s,
                           u"Name=New Window"_s,
                           u"Name[de]=Neues Fenster"_s,
                           u"Icon=tool-new"_s,
                           u"Exec=/opt/My-Tool/tool --new-window %u"_s,
                           QString(),
                           u"[Desktop Action Private]"_s,
                           u"Name=Private [Desktop Entry]"_s,
                           u"Exec=/opt/My-Tool/tool --private \"a b\" \"\" \"\\\\$HOME\" 100%% %i %c %k"_s};
        MenuEntry refused = plain;
        // Each action has one fault: an underscore in the ID, a blank name, a file code inside a
        // longer argument, two file codes, the code %d, a tab, a lone "%", a name and an argument
        // of 4097 characters, an ID of 65. With none left there is not even an Actions line.
        refused.actions = {
            action(u"a_b"_s, u"A"_s, {}),
            action(u"b"_s, u" "_s, {}),
            action(u"c"_s, u"C"_s, {u"--file=%f"_s}),
            action(u"d"_s, u"D"_s, {u"%f"_s, u"%U"_s}),
            action(u"e"_s, u"E"_s, {u"%d"_s}),
            action(u"f"_s, u"F"_s, {u"a\tb"_s}),
            action(u"g"_s, u"G"_s, {u"100%"_s}),
            action(u"h"_s, QString(4097, u'h'), {}),
            action(u"i"_s, u"I"_s, {QString(4097, u'i')}),
            action(QString(65, u'j'), u"J"_s, {}),
        };
        QTest::newRow("actions that cannot be written") << refused << program << QStringList();
        MenuEntry twice = plain;
        // The repeat is left out of the list and gets no group, since two groups of one name would
        // leave the ID ambiguous.
        twice.actions = {action(u"a"_s, u"First"_s, {}), action(u"a"_s, u"Second"_s, {})};
        QTest::newRow("the first of an ID") << twice << program
                                            << QStringList{u"Actions=a;"_s, QString(), u"[Desktop Action a]"_s,
                                                           u"Name=First"_s, u"Exec=/opt/My-Tool/tool"_s};

        MenuEntry icons = plain;
        // The first seven are refused: names with an image suffix in either case, a relative path,
        // a file outside the deployment, a path that leaves it through "..", the folder itself and
        // a name starting with a dot. The last two are kept; dots inside a name do no harm.
        const QStringList icon_values{
            u"tool-new.png"_s,          u"tool.SVG"_s,     u"icons/new"_s, u"/usr/share/icons/new.png"_s,
            u"/opt/My-Tool/../x.png"_s, u"/opt/My-Tool"_s, u".hidden"_s,   u"/opt/My-Tool/new.svg"_s,
            u"org.example.Tool-new"_s};
        QStringList icon_lines{u"Actions="_s};
        // A refused icon costs the action its Icon line and nothing more: all nine stay in Actions
        // and keep their group. The lines must be appended in the launcher's order, with Icon
        // between Name and Exec.
        for (qsizetype k = 0; k < icon_values.size(); ++k) {
            const QString id = u"i%1"_s.arg(k);
            icons.actions << action(id, u"I"_s, {}, icon_values.at(k));
            icon_lines.first() += id + u';';
            icon_lines << QString() << u"[Desktop Action %1]"_s.arg(id) << u"Name=I"_s;
            if (k >= 7)
                icon_lines << u"Icon="_s + icon_values.at(k);
            icon_lines << u"Exec=/opt/My-Tool/tool"_s;
        }
        QTest::newRow("an icon name, or a file of the deployment") << icons << program << icon_lines;

        // One action with arguments and one without, as the two ways of starting through sh differ
        // in whether "$@" is passed. The rows below share this entry and change only the program's
        // path.
        MenuEntry through = plain;
        through.actions = {action(u"new"_s, u"New"_s, {u"--new"_s}), action(u"plain"_s, u"Plain"_s, {})};
        QTest::newRow("through env") << through << u"/opt/100%/run"_s
                                     << QStringList{u"Actions=new;plain;"_s,
                                                    QString(),
                                                    u"[Desktop Action new]"_s,
                                                    u"Name=New"_s,
                                                    u"Exec=env \"/opt/100%%/run\" --new"_s,
                                                    QString(),
                                                    u"[Desktop Action plain]"_s,
                                                    u"Name=Plain"_s,
                                                    u"Exec=env \"/opt/100%%/run\""_s};
        // sh hands the arguments on only when there are some.
        QTest::newRow("through sh")
            << through << u"/opt/a=b/50%"_s
            << QStringList{u"Actions=new;plain;"_s,
                           QString(),
                           u"[Desktop Action new]"_s,
                           u"Name=New"_s,
                           u"Exec=sh -c \"exec \\\\\"\\\\$0\\\\\" \\\\\"\\\\$@\\\\\"\" \"/opt/a=b/50%%\" --new"_s,
                           QString(),
                           u"[Desktop Action plain]"_s,
                           u"Name=Plain"_s,
                           u"Exec=sh -c \"exec \\\\\"\\\\$0\\\\\"\" \"/opt/a=b/50%%\""_s};

        MenuEntry many = plain;
        QStringList many_lines{u"Actions="_s};
        // Makes one action more than the limit and expects lines for all but the last: a0 to a31
        // are written and a32 is dropped, while the launcher itself is still made.
        for (int k = 0; k < ACTION_LIMIT + 1; ++k) {
            many.actions << action(u"a%1"_s.arg(k), u"A"_s, {});
            if (k == ACTION_LIMIT)
                continue;
            many_lines.first() += u"a%1;"_s.arg(k);
            many_lines << QString() << u"[Desktop Action a%1]"_s.arg(k) << u"Name=A"_s << u"Exec="_s + program;
        }
        QTest::newRow("at most 32 actions") << many << program << many_lines;
    }

    void translations_and_actions()
    {
        // The whole chain for one entry: write it, compare the parts, read it back and write it
        // again, then hand the file to the desktop's own validator.
        QFETCH(MenuEntry, entry);
        QFETCH(QString, program);
        QFETCH(QStringList, extra);
        const Path icon(u"/opt/My-Tool/icon.png"_s);
        const QString text = launchwright::launcher_text(entry, Path(program), icon);
        QStringList lines = text.split(u'\n');
        // Takes away the empty string after the final line feed, which would otherwise count as
        // one more extra line.
        QCOMPARE(lines.takeLast(), QString());
        // Class and document types stay in the copy, so its text may run beyond thirteen lines.
        // The full text has to begin with it, which shows that translations and actions change
        // nothing before them.
        MenuEntry bare = entry;
        bare.translations.clear();
        bare.actions.clear();
        const QString thirteen = launchwright::launcher_text(bare, Path(program), icon);
        QVERIFY(text.startsWith(thirteen));
        QCOMPARE(lines.mid(13), extra);

        // Read back as a launcher of ours is read, the entry writes the
        // same text.
        const DesktopEntry read = parse_desktop_entry(text.toUtf8(), u"My-Tool.desktop"_s);
        // Texts are compared and not entries, because what could not be written is gone after
        // reading: an entry with a second Name[de] comes back without it and still gives the same
        // launcher.
        QCOMPARE(launchwright::launcher_text(menu_entry_of(read), Path(program), icon), text);

        // Comes last on purpose: a skip ends the row, but by then the comparisons above have run,
        // so they count on a machine without the validator too.
        const std::optional<Path> validator = find_program(u"desktop-file-validate"_s);
        if (!validator)
            QSKIP("desktop-file-validate (desktop-file-utils) is not installed");
        const QString file = home_.filePath(u"My-Tool.desktop"_s);
        QVERIFY(testing::write_file(file, text.toUtf8()));
        QProcess validate;
        // Merges both channels so that readAll below has whatever the validator said, on either
        // one, for the failure message.
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator->text(), {file});
        // Also false if the program could not be started, so the exit code is read only from a run
        // that ended.
        QVERIFY(validate.waitForFinished(20000));
        QVERIFY2(validate.exitCode() == 0, validate.readAll().constData());
    }

    void unwritable_extras_refused_data()
    {
        QTest::addColumn<QString>("window_class");
        QTest::addColumn<QStringList>("types");
        // How the sentence names the value: as every output shows it, its
        // controls escaped.
        QTest::addColumn<QString>("named");

        // A row has either a class or types, never both; the slot relies on that to tell which
        // check has to refuse. Printable characters beyond ASCII are refused but shown as they
        // are.
        QTest::newRow("class: non-ASCII") << u"Café"_s << QStringList() << u"Café"_s;
        QTest::newRow("class: line feed") << u"a\nExec=/bin/false"_s << QStringList() << u"a\\x0aExec=/bin/false"_s;
        QTest::newRow("class: tab") << u"a\tb"_s << QStringList() << u"a\\x09b"_s;
        QTest::newRow("class: terminal escape") << u"a\x1b[2Jb"_s << QStringList() << u"a\\x1b[2Jb"_s;
        // A class is refused for its blank and not trimmed as a name is.
        QTest::newRow("class: blank at the end") << u"Tool "_s << QStringList() << u"Tool "_s;
        QTest::newRow("type: no slash") << QString() << QStringList{u"text"_s} << u"text"_s;
        QTest::newRow("type: a semicolon inside")
            << QString() << QStringList{u"text/plain;x=y"_s} << u"text/plain;x=y"_s;
        QTest::newRow("type: escaped semicolon") << QString() << QStringList{u"text/a\\;b"_s} << u"text/a\\;b"_s;
        QTest::newRow("type: line feed") << QString() << QStringList{u"text/plain\nExec=x"_s}
                                         << u"text/plain\\x0aExec=x"_s;
        // The first type is fine, so the sentence has to pick out the second. The escape and the
        // bell (\a) appear as \x1b and \x07 and cannot act on a terminal.
        QTest::newRow("type: terminal escape")
            << QString() << QStringList{u"text/plain"_s, u"a/\x1b]0;x\a"_s} << u"a/\\x1b]0;x\\x07"_s;
        QTest::newRow("type: non-ASCII") << QString() << QStringList{u"text/plaîn"_s} << u"text/plaîn"_s;
        QTest::newRow("type: two slashes") << QString() << QStringList{u"text/plain/x"_s} << u"text/plain/x"_s;
        QTest::newRow("type: a path") << QString() << QStringList{u"text/plain"_s, u"../x"_s} << u"../x"_s;
        // One character more than the 127 that the longest accepted type has on either side of its
        // slash.
        QTest::newRow("type: a part of 128")
            << QString() << QStringList{u"text/"_s + QString(128, u'a')} << u"text/"_s + QString(128, u'a');
    }

    void unwritable_extras_refused()
    {
        QFETCH(QString, window_class);
        QFETCH(QStringList, types);
        QFETCH(QString, named);
        GeneratorConfig config = testing::my_tool_request(u"/src/tool"_s, u"/src/icon.png"_s, u"/opt"_s);
        config.entry.window_class = window_class;
        config.entry.mime_types = types;
        const QString problem = launcher_extras_problem(config.entry);
        QVERIFY(!problem.isEmpty());
        // The value stands after ": " and ends its line. A line feed left in it would split the
        // sentence, so this also proves the escaping.
        QVERIFY2(problem.contains(u": "_s + named + u'\n'), qPrintable(problem));
        // For a row with a class the list is empty and the check of types must pass; for a row
        // with types that check alone must refuse. So launcher_extras_problem and
        // document_types_problem have to agree on types.
        QCOMPARE(document_types_problem(types).isEmpty(), !window_class.isEmpty());
    }

    void document_types_bounded_data()
    {
        QTest::addColumn<QStringList>("types");
        // What the refusal says; empty when the types are written.
        QTest::addColumn<QString>("refusal");

        // Exactly as many types as are allowed. They are numbered to be distinct, as repeats would
        // be merged and not reach the limit.
        QStringList most;
        for (int k = 0; k < DOCUMENT_TYPE_COUNT_LIMIT; ++k)
            most << u"application/x-t%1"_s.arg(k);
        QTest::newRow("1000 types, the longest type")
            << most + QStringList{QString(127, u'a') + u'/' + QString(127, u'b')}
            << u"Too many document types for the launcher: 1001; it takes at most 1000."_s;
        QTest::newRow("1000 types") << most << QString();
        QStringList longest;
        // Each type is 122 + 5 + 1 + 127 = 255 characters, the number padded to five digits to
        // keep the length fixed. With its ";" that makes 256, so 257 types come to 65792 and 256
        // types to exactly 65536.
        for (int k = 0; k < 257; ++k)
            longest << QString(122, u'a') + u"%1/"_s.arg(k, 5, 10, QChar(u'0')) + QString(127, u'b');
        QTest::newRow("257 of the longest types")
            << longest
            << u"The document types are too long for the launcher: 65792 characters; it takes at most 65536."_s;
        QTest::newRow("256 of the longest types") << longest.mid(1) << QString();
        QTest::newRow("the longest type") << QStringList{QString(127, u'a') + u'/' + QString(127, u'b')} << QString();
        // A reader's whole 1 MiB in one type is named by its start.
        const QString huge = u"text/"_s + QString(1024 * 1024, u'x');
        // The name is cut to 80 characters, "text/" and 75 of the x, with an ellipsis after them.
        QTest::newRow("1 MiB in one type") << QStringList{huge}
                                           << u"Document type cannot be written into the launcher: text/"_s +
                                                  QString(75, u'x') + QChar(0x2026) + u'\n';
    }

    void document_types_bounded()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, refusal);
        const QString problem = document_types_problem(types);
        if (refusal.isEmpty()) {
            // Accepted types must also arrive whole: the launcher has to end with all of them, in
            // order, so a limit that silently cut the list would show here.
            QCOMPARE(problem, QString());
            const QString text =
                launchwright::launcher_text(entry_with(types), Path(u"/opt/T/t"_s), Path(u"/opt/T/t.png"_s));
            QVERIFY(text.endsWith(u"\nMimeType="_s + types.join(u';') + u";\n"_s));
        } else {
            QVERIFY2(problem.startsWith(refusal), qPrintable(problem.left(400)));
            // Keeps the refusal short enough to show even when the offending type is 1 MiB long.
            QVERIFY2(problem.size() < 400, qPrintable(problem.left(400)));
        }
    }

    void long_type_lists_take_linear_time()
    {
        // A program's own entry may be 1 MiB of distinct types: read, checked
        // and refused in well under a second of CPU (27 s when the launcher
        // text looked for each type among those before it).
        QByteArray value;
        // Distinct types are the worst case for finding repeats. An item is at most 21 bytes here,
        // 15 of text, five digits and a ";", so stopping 32 short of the limit keeps the value
        // under 1 MiB.
        for (int k = 0; value.size() < 1024 * 1024 - 32; ++k)
            value += "application/x-t" + QByteArray::number(k) + ';';
        // Measures the CPU time of this process and not the time on the clock, so a busy machine
        // does not make the limit fail.
        const auto cpu_seconds = [] {
            timespec now{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
            return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
        };
        // Taken after the value is built, so only reading and checking it are counted.
        const double start = cpu_seconds();
        const QStringList types = mime_type_list(QString::fromLatin1(value));
        // Makes sure the reader kept the types: a list cut short on reading would pass the time
        // limit without testing it. The loop above yields a little over 50000.
        QVERIFY(types.size() > 50000);
        const QString problem = document_types_problem(types);
        QVERIFY2(problem.contains(u"it takes at most 1000"_s), qPrintable(problem));
        // A launcher read back holds them all still, and is taken for no
        // launcher of ours: the same check refuses it.
        QVERIFY(!launcher_extras_problem(entry_with(types)).isEmpty());
        const double used = cpu_seconds() - start;
        QVERIFY2(used < 1.0, qPrintable(u"%1 s of CPU"_s.arg(used)));
    }

    void desktop_escape_data()
    {
        // The narrow literals are turned into QString by Qt Test, so they fit these columns
        // without the _s suffix.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("backslash doubled") << "A\\B"
                                           << "A\\\\B";
        QTest::newRow("line feed becomes a space") << "one\ntwo"
                                                   << "one two";
        QTest::newRow("ends trimmed") << " \t name \r\n"
                                      << "name";
        // desktop_escape leaves inner tabs and carriage returns alone, yet in the launcher a name
        // loses its tab and has its CR turned into a space. That stricter handling is a separate
        // step, so this function alone does not give a launcher value.
        QTest::newRow("inner tab, CR and semicolon kept") << "a\tb\rc;d"
                                                          << "a\tb\rc;d";
        QTest::newRow("trailing line feed trimmed") << "text\n"
                                                    << "text";
    }
    void desktop_escape()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(launchwright::desktop_escape(text), escaped);
    }

  private:
    // Started and stopped around each row by init and cleanup; translations_and_actions puts the
    // file for the validator in it.
    testing::HomeFixture home_;
};

// Runs the slots with no GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestLauncherText)
#include "test_launcher_text.moc"
