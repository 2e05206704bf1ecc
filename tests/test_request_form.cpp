/*
 * Checks how config_from_form() turns the raw texts of a FormValues into a GeneratorConfig:
 * trimming, default texts, the choice of translations and the expansion of a leading "~". Each
 * test starts from plain_form(), overwrites the fields its data row is about, converts the form
 * and compares the result. The translation test first merges a found MenuEntry into the form with
 * fill_menu_entry(), because what survives depends on both. The temporary home is shared by the
 * tests but started and stopped around each row, and the path test reads its location for the
 * expected values.
 */
#include "deploy/request/request_form.h"
#include "deploy/system/deploy_error.h"
#include "test_support.h"

#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;

namespace {

// A form filled in as a careful user would; each row changes what it looks at.
FormValues plain_form()
{
    // Every text set here is non-empty, so a default can only show up in a row that blanks the
    // field itself. The support folders stay unset; the tests that need one put it in.
    FormValues form;
    form.entry.name = u"My Tool"_s;
    form.entry.generic_name = u"Tool"_s;
    form.entry.comment = u"Runs my tool."_s;
    form.binary = u"/opt/tool/bin/tool"_s;
    form.icon = u"/opt/tool/icon.png"_s;
    form.parent_directory = u"/srv/Apps"_s;
    form.entry.categories = u"Utility;"_s;
    form.entry.keywords = u"tool;"_s;
    return form;
}

} // namespace

class TestRequestForm : public QObject {
    Q_OBJECT

  private slots:
    // QtTest calls this before each data row, not once per test function. If the home cannot be
    // started, the failed check keeps the row's test body from running.
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    // Every text is trimmed of the program's trim spaces (a Unicode space
    // included); an empty generic name or description takes its default
    // from the trimmed name.
    void texts_data()
    {
        QTest::addColumn<QString>("app_name");
        QTest::addColumn<QString>("generic_name");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("categories");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QStringList>("expected"); // name, generic name, comment, categories, keywords

        QTest::newRow("kept as typed") << u"My Tool"_s << u"Tool"_s << u"Runs it."_s << u"Utility;"_s << u"a;b"_s
                                       << QStringList{u"My Tool"_s, u"Tool"_s, u"Runs it."_s, u"Utility;"_s, u"a;b"_s};
        QTest::newRow("trimmed") << u" \tMy Tool\u2003\n"_s << u"  Tool "_s << u"\u00a0Runs it. "_s << u" Utility; "_s
                                 << u"\ta;b\t"_s
                                 << QStringList{u"My Tool"_s, u"Tool"_s, u"Runs it."_s, u"Utility;"_s, u"a;b"_s};
        QTest::newRow("empty generic name and description")
            << u" My Tool "_s << QString() << QString() << QString() << QString()
            << QStringList{u"My Tool"_s, u"My Tool"_s, u"Launch My Tool."_s, QString(), QString()};
        // Blanks alone count as empty, so trimming has to come before the choice of a default: "
        // " gives "My Tool" and a tab gives "Launch My Tool.". Keywords have no default and stay
        // empty.
        QTest::newRow("blank generic name and description")
            << u"My Tool"_s << u"   "_s << u"\t"_s << u"Utility;"_s << QString()
            << QStringList{u"My Tool"_s, u"My Tool"_s, u"Launch My Tool."_s, u"Utility;"_s, QString()};
    }

    void texts()
    {
        QFETCH(QString, app_name);
        QFETCH(QString, generic_name);
        QFETCH(QString, comment);
        QFETCH(QString, categories);
        QFETCH(QString, keywords);
        QFETCH(QStringList, expected);
        FormValues form = plain_form();
        form.entry.name = app_name;
        form.entry.generic_name = generic_name;
        form.entry.comment = comment;
        form.entry.categories = categories;
        form.entry.keywords = keywords;
        const GeneratorConfig config = config_from_form(form);
        QCOMPARE(QStringList({config.entry.name, config.entry.generic_name, config.entry.comment,
                              config.entry.categories, config.entry.keywords}),
                 expected);
    }

    // A program's own translations come with the texts they translate: a
    // text the form already holds otherwise keeps its own, or the menu would
    // show the program's name in other languages under the user's. The
    // actions are the program's whatever the form held.
    void translations_follow_their_texts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QStringList>("own");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{u"Name[de]"_s, u"Name[fr]"_s, u"Comment[de]"_s, u"Keywords[de]"_s};
        QTest::newRow("an empty form takes them all") << QString() << QString() << QStringList() << all;
        // The form's name and keywords are compared with the found ones after trimming: " Tool "
        // still matches "Tool", so Name[de] and Name[fr] are taken.
        QTest::newRow("the same texts, blanks around") << u" Tool "_s << u"edit; "_s << QStringList() << all;
        QTest::newRow("a typed name") << u"Mine"_s << QString() << QStringList()
                                      << QStringList{u"Comment[de]"_s, u"Keywords[de]"_s};
        QTest::newRow("typed keywords") << QString() << u"mine;"_s << QStringList()
                                        << QStringList{u"Name[de]"_s, u"Name[fr]"_s, u"Comment[de]"_s};
        // The choice is made text by text. The name "Mine" differs from the found "Tool", so
        // Name[it] stays and the found names are left out; the comment is empty and takes the
        // found one, so Comment[it] gives way to Comment[de].
        QTest::newRow("a typed name keeps its own")
            << u"Mine"_s << QString() << QStringList{u"Name[it]"_s, u"Comment[it]"_s}
            << QStringList{u"Name[it]"_s, u"Comment[de]"_s, u"Keywords[de]"_s};
    }
    void translations_follow_their_texts()
    {
        QFETCH(QString, name);
        QFETCH(QString, keywords);
        QFETCH(QStringList, own);
        QFETCH(QStringList, expected);
        MenuEntry found;
        found.name = u"Tool"_s;
        found.comment = u"Edits"_s;
        found.keywords = u"edit;"_s;
        found.translations = {{u"Name[de]"_s, u"Werkzeug"_s},
                              {u"Name[fr]"_s, u"Outil"_s},
                              {u"Comment[de]"_s, u"Bearbeitet"_s},
                              {u"Keywords[de]"_s, u"bearbeiten;"_s}};
        found.actions = {MenuAction{.id = u"new"_s, .name = u"New"_s}};
        FormValues form = plain_form();
        form.entry.name = name;
        // plain_form() brings a comment of its own, which would keep Comment[de] out. Cleared, it
        // takes the found "Edits", which is why each row expects Comment[de].
        form.entry.comment.clear();
        form.entry.keywords = keywords;
        // Only the keys are compared below, so one placeholder value serves for each translation
        // the form already holds.
        for (const QString &key : own)
            form.entry.translations << LocalizedValue{key, u"x"_s};
        form.entry.actions = {MenuAction{.id = u"old"_s, .name = u"Old"_s}};
        QVERIFY(fill_menu_entry(form.entry, found));
        const GeneratorConfig config = config_from_form(form);
        QStringList keys;
        for (const LocalizedValue &translation : config.entry.translations)
            keys << translation.first;
        // The order counts too: the form's own surviving keys come first, then the found ones in
        // the order the found entry lists them.
        QCOMPARE(keys, expected);
        QCOMPARE(config.entry.actions, found.actions);

        // A text changed afterwards, as in the window, leaves its own.
        MenuEntry changed = config.entry;
        changed.comment = u"Other"_s;
        // The comment is now "Other" while the found entry still says "Edits", so Comment[de] no
        // longer translates what the entry shows and must not be offered.
        for (const LocalizedValue &translation : fitting_translations(changed, found))
            QVERIFY2(!translation.first.startsWith(u"Comment"_s), qPrintable(translation.first));
    }

    // The path fields are trimmed and a leading "~" becomes the home
    // folder; {home} stands for the temporary HOME.
    void paths_data()
    {
        // The data function runs before init() has started the row's home, so the rows cannot name
        // the real folder and carry {home} until paths() fills it in.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");

        QTest::newRow("absolute") << u"/opt/tool/bin/tool"_s << u"/opt/tool/bin/tool"_s;
        QTest::newRow("trimmed") << u"  /opt/tool/bin/tool\t"_s << u"/opt/tool/bin/tool"_s;
        QTest::newRow("home alone") << u"~"_s << u"{home}"_s;
        QTest::newRow("inside home") << u"~/Apps/x"_s << u"{home}/Apps/x"_s;
        QTest::newRow("inside home_, trimmed") << u" ~/Apps "_s << u"{home}/Apps"_s;
        QTest::newRow("tilde later in the path") << u"/opt/~/x"_s << u"/opt/~/x"_s;
        QTest::newRow("relative") << u"tools/x"_s << u"tools/x"_s;
    }

    void paths()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // The home goes through Path as well, so both sides of the comparison are spelled the way
        // Path writes them.
        expected.replace(u"{home}"_s, Path(home_.path()).text());
        FormValues form = plain_form();
        // One typed text goes into all four path fields, so a field that missed the trimming or
        // the "~" step would differ from the rest.
        form.binary = typed;
        form.icon = typed;
        form.parent_directory = typed;
        form.support_folders = {typed};
        const GeneratorConfig config = config_from_form(form);
        QCOMPARE(config.binary_source.text(), expected);
        QCOMPARE(config.icon_source.text(), expected);
        QCOMPARE(config.parent_directory.text(), expected);
        // A wrong size ends the test here, before front() could be called on an empty list.
        QCOMPARE(config.support_folders.size(), 1u);
        QCOMPARE(config.support_folders.front().text(), expected);
    }

    void unknown_user_fails_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("binary") << u"binary"_s;
        QTest::newRow("icon") << u"icon"_s;
        QTest::newRow("parent folder") << u"parent"_s;
        QTest::newRow("support folder") << u"support"_s;
    }

    void unknown_user_fails()
    {
        QFETCH(QString, field);
        // The other fields keep their absolute paths from plain_form(), so an error can only come
        // from the field under test. The rows rely on the machine having no account called
        // nosuchuser.
        FormValues form = plain_form();
        const QString typed = u"~nosuchuser/x"_s;
        if (field == u"binary")
            form.binary = typed;
        else if (field == u"icon")
            form.icon = typed;
        else if (field == u"parent")
            form.parent_directory = typed;
        else
            form.support_folders = {typed};
        try {
            config_from_form(form);
            // Reached only when nothing was thrown. The catch takes DeployError alone, and its
            // message has to name the user, so that an unrelated failure does not pass for this
            // one.
            QFAIL("a home folder was found for ~nosuchuser");
        } catch (const DeployError &error) {
            QVERIFY2(error.message().contains(u"nosuchuser"_s), qPrintable(error.message()));
        }
    }

  private:
    testing::HomeFixture home_;
};

// A guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestRequestForm)
#include "test_request_form.moc"
