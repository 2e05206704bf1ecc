/*
 * Runs one set of desktop entry texts through four readers and checks that each gives the same
 * menu fields. A data row pairs the lines of an entry with the MenuEntry they should produce. For
 * each row the test parses the text in memory, then reads it back as a launcher file, as part of a
 * download folder and from inside a packed AppImage. A field-by-field comparison turns each result
 * into a message, where an empty string means a match.
 */
#include "appimage_fixture.h"
#include "deploy/appimage/appimage_profile.h"
#include "deploy/archive/program_profile.h"
#include "deploy/launcher/desktop_entry.h"
#include "deploy/launcher/launcher_profile.h"
#include "deploy/launcher/menu_entry.h"
#include "test_support.h"

#include <QLocale>
#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::TempHome;

// Lets MenuEntry be a column type for addColumn and QFETCH. The macro has to stand outside any
// namespace, hence the fully qualified name.
Q_DECLARE_METATYPE(launchwright::MenuEntry)

namespace {

// The launcher text of a row: its own lines after the ones every source needs.
QByteArray entry_text(const QByteArray &lines)
{
    // The row's lines land in the [Desktop Entry] group until they open another one, so a row must
    // give its main keys before its first action group.
    return "[Desktop Entry]\nType=Application\nName=My Tool\nIcon=my-tool\n" + lines;
}

// Names only the fields that differ, with the value that was read, not the expected one. A field
// added to MenuEntry needs a check here too, or a wrong value in it passes unnoticed.
QString differences(const MenuEntry &got, const MenuEntry &expected)
{
    QStringList fields;
    if (got.name != expected.name)
        fields << u"name %1"_s.arg(got.name);
    if (got.generic_name != expected.generic_name)
        fields << u"generic name %1"_s.arg(got.generic_name);
    if (got.comment != expected.comment)
        fields << u"comment %1"_s.arg(got.comment);
    if (got.categories != expected.categories)
        fields << u"categories %1"_s.arg(got.categories);
    if (got.keywords != expected.keywords)
        fields << u"keywords %1"_s.arg(got.keywords);
    if (got.terminal != expected.terminal)
        fields << u"terminal"_s;
    if (got.window_class != expected.window_class)
        fields << u"window class '%1'"_s.arg(got.window_class);
    if (got.mime_types != expected.mime_types)
        fields << u"types '%1'"_s.arg(got.mime_types.join(u'|'));
    if (got.exec_field_code != expected.exec_field_code)
        fields << u"field code '%1'"_s.arg(got.exec_field_code);
    if (got.translations != expected.translations) {
        QStringList keys;
        for (const auto &[key, value] : got.translations)
            keys << key + u'=' + value;
        fields << u"translations '%1'"_s.arg(keys.join(u'|'));
    }
    // The message omits an action's translations, and joining arguments with blanks hides their
    // borders: "--private", "a b" prints as "--private a b".
    if (got.actions != expected.actions) {
        QStringList actions;
        for (const MenuAction &action : got.actions)
            actions << action.id + u':' + action.name + u':' + action.icon + u':' + action.arguments.join(u' ');
        fields << u"actions '%1'"_s.arg(actions.join(u'|'));
    }
    if (got.dbus_activatable != expected.dbus_activatable)
        fields << u"D-Bus"_s;
    return fields.join(u"; "_s);
}

} // namespace

// Every source of a desktop entry (a launcher handed to the program, a
// download's own entry, an AppImage's) reads the same entry into the same
// menu fields: one reader, so they cannot disagree.
class TestMenuEntry : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls init before each row and cleanup after it, also when a check has failed or
    // skipped the row.
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void every_source_reads_alike_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<MenuEntry>("expected");
        // Rows start from a copy of this and set only what their lines add, so a field that a
        // reader fills without cause shows up as a difference.
        MenuEntry plain;
        plain.name = u"My Tool"_s;
        QTest::newRow("only a name") << QByteArray("Exec=my-tool\n") << plain;
        MenuEntry full = plain;
        full.generic_name = u"Editor"_s;
        // The semicolon belongs to the text here: a comment is one string and is not split as a
        // list.
        full.comment = u"Edits; text"_s;
        full.categories = u"Utility;TextEditor;"_s;
        full.keywords = u"text;edit;"_s;
        full.terminal = true;
        QTest::newRow("every text field")
            << QByteArray("Exec=my-tool\nGenericName=Editor\nComment=Edits; text\nCategories=Utility;TextEditor;\n"
                          "Keywords=text;edit;\nTerminal=true\n")
            << full;
        MenuEntry types = plain;
        // "text/plain; image/png;" gives two types: the blank after the first semicolon is trimmed
        // and the last semicolon adds no empty item.
        types.mime_types = {u"text/plain"_s, u"image/png"_s};
        types.exec_field_code = u"%f"_s;
        QTest::newRow("types with blanks, one file")
            << QByteArray("Exec=my-tool %f\nMimeType=text/plain; image/png;\n") << types;
        MenuEntry urls = plain;
        urls.mime_types = {u"x-scheme-handler/tool"_s};
        // Only the field code is expected, although --open stands between the program and %U.
        urls.exec_field_code = u"%U"_s;
        QTest::newRow("quoted program, URLs")
            << QByteArray("Exec=\"my-tool\" --open %U\nMimeType=x-scheme-handler/tool\n") << urls;
        MenuEntry window = plain;
        window.window_class = u"MyTool"_s;
        QTest::newRow("window class with blanks") << QByteArray("Exec=my-tool\nStartupWMClass=  MyTool \n") << window;

        // An action comes along when it starts the main Exec's program, with
        // the arguments after it as written ("%%" and field codes kept);
        // one of another program, one whose Exec cannot be split, and one
        // whose arguments the launcher could not write stay behind.
        MenuEntry actions = plain;
        actions.mime_types = {u"text/plain"_s};
        actions.exec_field_code = u"%U"_s;
        actions.translations = {{u"Name[de]"_s, u"Mein Werkzeug"_s}, {u"Comment[de]"_s, u"Bearbeitet Text"_s}};
        // Two of the six listed actions are expected. The quoted "my-tool" still counts as the
        // main program, "a b" stays one argument without its quotes, and a missing Icon gives an
        // empty string.
        actions.actions = {
            MenuAction{.id = u"new-window"_s,
                       .name = u"New Window"_s,
                       .icon = u"my-tool-new"_s,
                       .arguments = {u"--new-window"_s, u"%u"_s},
                       .translations = {{u"Name[de]"_s, u"Neues Fenster"_s}}},
            MenuAction{.id = u"Private"_s,
                       .name = u"Private"_s,
                       .icon = QString(),
                       .arguments = {u"--private"_s, u"a b"_s, u"100%%"_s},
                       .translations = {}},
        };
        // The four left out are other (a different program), broken (an unclosed quote), inside
        // (%f within a longer argument) and old (the field code %d).
        QTest::newRow("translations and actions")
            << QByteArray("Exec=my-tool %U\nMimeType=text/plain;\nName[de]=Mein Werkzeug\n"
                          "Comment[de]=Bearbeitet Text\nActions=new-window;Private;other;broken;inside;old;\n"
                          "[Desktop Action new-window]\nName=New Window\nName[de]=Neues Fenster\n"
                          "Icon=my-tool-new\nExec=my-tool --new-window %u\n"
                          "[Desktop Action Private]\nName=Private\nExec=\"my-tool\" --private \"a b\" 100%%\n"
                          "[Desktop Action other]\nName=Other\nExec=other-tool --x\n"
                          "[Desktop Action broken]\nName=Broken\nExec=my-tool \"unclosed\n"
                          "[Desktop Action inside]\nName=Inside\nExec=my-tool --file=%f\n"
                          "[Desktop Action old]\nName=Old\nExec=my-tool %d\n")
            << actions;
        MenuEntry dbus = plain;
        dbus.dbus_activatable = true;
        QTest::newRow("asks for D-Bus") << QByteArray("Exec=my-tool\nDBusActivatable=true\n") << dbus;
    }
    void every_source_reads_alike()
    {
        QFETCH(QByteArray, lines);
        QFETCH(MenuEntry, expected);
        const QByteArray text = entry_text(lines);
        const TempHome &home = home_;
        // A download's profile takes the entry's words in the session's
        // language: the rows compare the plain ones, whatever the session.
        QLocale::setDefault(QLocale::c());

        // Parsed without any file first, so a failure message with no source prefix points to the
        // shared reading itself.
        const MenuEntry read = menu_entry_of(parse_desktop_entry(text, u"row"_s, EntryReading::lenient));
        QVERIFY2(differences(read, expected).isEmpty(), qPrintable(differences(read, expected)));

        QVERIFY(testing::write_file(home.filePath(u"given/my-tool.desktop"_s), text));
        const MenuEntry launcher = profile_from_launcher(Path(home.filePath(u"given/my-tool.desktop"_s))).entry;
        QVERIFY2(differences(launcher, expected).isEmpty(),
                 qPrintable(u"launcher: "_s + differences(launcher, expected)));

        // The folder is My-Tool but the entry says My Tool, so a name taken from the folder would
        // fail the comparison.
        const QString download = home.filePath(u"My-Tool"_s);
        QVERIFY(testing::write_file(download + u"/my-tool"_s, "#!/bin/sh\n", 0755));
        QVERIFY(testing::write_file(download + u"/my-tool.desktop"_s, text));
        QVERIFY(testing::write_file(download + u"/my-tool.png"_s, testing::tiny_png()));
        const MenuEntry folder = read_program_profile(Path(download)).entry;
        QVERIFY2(differences(folder, expected).isEmpty(), qPrintable(u"download: "_s + differences(folder, expected)));
        // In a German session the download's name is its Name[de].
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const MenuEntry german = read_program_profile(Path(download)).entry;
        // Set back before the comparison, because a failing QCOMPARE returns at once and would
        // leave the German locale in place.
        QLocale::setDefault(QLocale::c());
        // The row with Name[de] expects "Mein Werkzeug"; the others have no translated name and
        // keep "My Tool".
        QCOMPARE(german.name, localized_value(expected, u"Name"_s, expected.name, u"de_DE"_s));

        // QSKIP ends the row here, so the AppImage part comes last: the other sources have been
        // checked by then.
        if (const QString why = testing::appimage_tests_unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString app = home.filePath(u"app"_s);
        QVERIFY(testing::make_app_folder(app));
        // The row's entry has to be in the app folder before make_appimage packs it.
        QVERIFY(testing::write_file(app + u"/my-tool.desktop"_s, text));
        const QString file = home.filePath(u"My-Tool.AppImage"_s);
        // Comparing with an empty string, rather than testing a flag, puts the returned text into
        // the failure message.
        QCOMPARE(testing::make_appimage(file, app), QString());
        const std::optional<AppImageProfile> appimage = read_appimage_profile(Path(file));
        // Must come before the entry is used: it returns from the test when the optional is empty.
        QVERIFY(appimage.has_value());
        QVERIFY2(differences(appimage->entry, expected).isEmpty(),
                 qPrintable(u"AppImage: "_s + differences(appimage->entry, expected)));
    }

  private:
    testing::HomeFixture home_;
};

// Needs no display, as it creates a QCoreApplication. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMenuEntry)
#include "test_menu_entry.moc"
