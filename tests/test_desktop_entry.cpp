// The reader of a desktop entry's main group, strict and lenient, and the
// splitting of its Exec line, checked against texts as desktops write them and against
// what the launcher's own writer produces.

#include "deploy/launcher/desktop_entry.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/system/deploy_error.h"

#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QString>)

class TestDesktopEntry : public QObject {
    Q_OBJECT

  private slots:
    void reads_the_main_group_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<QString>>("value");
        using V = std::optional<QString>;
        QTest::newRow("a plain value") << "[Desktop Entry]\nName=Tool\n"_ba << u"Name"_s << V(u"Tool"_s);
        QTest::newRow("blanks around the equals sign")
            << "[Desktop Entry]\nName \t= \tTool  \n"_ba << u"Name"_s << V(u"Tool  "_s);
        QTest::newRow("the string escapes")
            << "[Desktop Entry]\nComment=a\\sb\\nc\\td\\re\\\\f\n"_ba << u"Comment"_s << V(u"a b\nc\td\re\\f"_s);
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
        QTest::newRow("text in UTF-8") << "[Desktop Entry]\nName=Gr\xC3\xBC\xC3\x9F"
                                          "e\n"_ba
                                       << u"Name"_s << V(u"Grüße"_s);
    }
    void reads_the_main_group()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(std::optional<QString>, value);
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
        QTest::newRow("carriage returns and blanks around the line")
            << "[Desktop Entry]\r\n  Name = Tool  \r\n"_ba << u"Name"_s << V(u"Tool"_s);
        QTest::newRow("the string escapes")
            << "[Desktop Entry]\nComment=a\\sb\\;c\n"_ba << u"Comment"_s << V(u"a b\\;c"_s);
        QTest::newRow("the first of a key twice") << "[Desktop Entry]\nName=A\nName=B\n"_ba << u"Name"_s << V(u"A"_s);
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

    void splits_exec_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("arguments");
        using L = QStringList;
        QTest::newRow("a bare path") << u"/usr/bin/tool"_s << L{u"/usr/bin/tool"_s};
        QTest::newRow("a quoted path with arguments and a field code")
            << u"\"/opt/My App/run\" --safe  %U"_s << L{u"/opt/My App/run"_s, u"--safe"_s, u"%U"_s};
        QTest::newRow("escapes inside quotes") << u"\"/opt/a\\\"b\\\\c\\$d\\`e\""_s << L{u"/opt/a\"b\\c$d`e"_s};
        QTest::newRow("a literal percent") << u"env \"/opt/100%%/t\""_s << L{u"env"_s, u"/opt/100%/t"_s};
        QTest::newRow("quotes inside a word join it") << u"/opt/a\" b\"c"_s << L{u"/opt/a bc"_s};
        QTest::newRow("an empty quoted argument") << u"tool \"\""_s << L{u"tool"_s, QString()};
        QTest::newRow("an unclosed quote") << u"\"/opt/tool"_s << L{};
        QTest::newRow("a reserved character outside quotes") << u"tool;rm"_s << L{};
        QTest::newRow("a dollar inside quotes, unescaped") << u"\"/opt/$HOME\""_s << L{};
        QTest::newRow("an unknown escape inside quotes") << u"\"/opt/\\n\""_s << L{};
        QTest::newRow("a backslash outside quotes") << u"/opt/a\\ b"_s << L{};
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
        QTest::newRow("a backslash") << u"/home/u/Apps/back\\slash/tool"_s;
        QTest::newRow("a tab") << u"/home/u/Apps/tab\there/tool"_s;
        QTest::newRow("a percent") << u"/home/u/Apps/100%/tool"_s;
        QTest::newRow("a percent and an equals sign") << u"/home/u/Apps/a=100%/tool"_s;
    }
    void reads_back_what_the_launcher_writer_writes()
    {
        QFETCH(QString, program);
        const QByteArray text = "[Desktop Entry]\nExec=" + exec_value(Path(program)).toUtf8() + "\n";
        const auto exec = parse_desktop_entry(text, u"t.desktop"_s).value(u"Exec"_s);
        QVERIFY(exec);
        const QStringList arguments = exec_arguments(*exec);
        QVERIFY2(!arguments.isEmpty(), qPrintable(*exec));
        QCOMPARE(arguments.last(), program);
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "test_desktop_entry.moc"
