/*
 * Builds AppImages in a temporary home, hands a form that points at one to
 * fill_form_from_appimage(), and checks which fields it filled, what it wrote to the icon cache
 * and what config_from_form() carries on from there. The form is changed in place, so the tests
 * compare it after the call with what was typed before. They expect the cache under ~/.cache of
 * the temporary home, which is why XDG_CACHE_HOME is put out of the way first. init() and
 * cleanup() run around each data row, so no row sees the files of another.
 */
#include "appimage_fixture.h"
#include "deploy/appimage/appimage_profile.h"
#include "deploy/request/appimage_form.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::TempHome;

class TestAppImageForm : public QObject {
    Q_OBJECT

  private slots:
    void init()
    {
        // A machine that cannot build the test images skips the rows with the reason instead of
        // failing them.
        if (const QString why = testing::appimage_tests_unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(home_.start(), "temporary home");
    }
    void cleanup() { home_.stop(); }

    // Only empty fields are filled; the defaults a new form shows count as
    // empty, and anything typed stays as typed.
    void fills_only_empty_fields_data()
    {
        QTest::addColumn<bool>("appimage");
        QTest::addColumn<bool>("asks_for_terminal");
        // name, generic name, comment, icon, categories, keywords as typed
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("expected"); // "<icon>" stands for the cached icon
        QTest::addColumn<bool>("terminal");
        // The expected return value, and also the form's filled_from_appimage flag. It is false
        // for a real AppImage too when no field was left to fill.
        QTest::addColumn<bool>("filled");

        // The categories are not blank here: "Utility;Development;" is the default of a new form
        // and must give way to the entry's categories. A file that is no AppImage must leave even
        // this default alone.
        const QStringList untouched{QString(), QString(), QString(), QString(), u"Utility;Development;"_s, QString()};
        const QStringList from_entry{u"My Tool"_s, u"Picture Viewer"_s,   u"Shows pictures"_s,
                                     u"<icon>"_s,  u"Graphics;Viewer;"_s, u"image;photo;"_s};
        QTest::newRow("new form") << true << false << untouched << from_entry << false << true;
        QTest::newRow("blank fields count as empty")
            << true << false << QStringList{u"  "_s, u"\t"_s, QString(), QString(), u" "_s, QString()} << from_entry
            << false << true;
        QTest::newRow("entry asks for a terminal") << true << true << untouched << from_entry << true << true;
        const QStringList typed{u"Viewer"_s, u"Gen"_s, u"Mine"_s, u"/art/icon.png"_s, u"Office;"_s, u"k;"_s};
        QTest::newRow("everything typed") << true << false << typed << typed << false << false;
        // One typed field does not stop the others from being filled. The typed icon stays, so the
        // icon of the image must not reach the cache either.
        QTest::newRow("icon typed, rest empty")
            << true << false << QStringList{QString(), QString(), QString(), u"/art/icon.png"_s, QString(), QString()}
            << QStringList{u"My Tool"_s,       u"Picture Viewer"_s,   u"Shows pictures"_s,
                           u"/art/icon.png"_s, u"Graphics;Viewer;"_s, u"image;photo;"_s}
            << false << true;
        QTest::newRow("not an AppImage") << false << false << untouched << untouched << false << false;
    }
    void fills_only_empty_fields()
    {
        QFETCH(bool, appimage);
        QFETCH(bool, asks_for_terminal);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, expected);
        QFETCH(bool, terminal);
        QFETCH(bool, filled);
        const TempHome &home = home_;
        const testing::ScopedEnv cache_env("XDG_CACHE_HOME", QByteArray(), true);
        const QString app = home.filePath(u"app"_s);
        QVERIFY(testing::make_app_folder(app));
        if (asks_for_terminal) {
            // The entry is changed in the folder before the image is packed, because the image
            // keeps the files as they are at that moment.
            QByteArray entry = testing::my_tool_entry();
            entry.replace("Terminal=false", "Terminal=true");
            QVERIFY(testing::write_file(app + u"/my-tool.desktop"_s, entry));
        }
        QVERIFY(QDir().mkpath(home.filePath(u"dl"_s)));
        if (appimage)
            QCOMPARE(testing::make_appimage(home.filePath(u"dl/tool.AppImage"_s), app), QString());
        else
            QVERIFY(testing::write_file(home.filePath(u"dl/tool.AppImage"_s), "#!/bin/sh\n", 0755));

        FormValues form{.entry = {.name = typed.at(0),
                                  .generic_name = typed.at(1),
                                  .comment = typed.at(2),
                                  .categories = typed.at(4),
                                  .keywords = typed.at(5)},
                        // Written as a user may type it: the home is expanded.
                        .binary = u" ~/dl/tool.AppImage "_s,
                        .icon = typed.at(3),
                        .parent_directory = u"~/Apps"_s,
                        .support_folders = {}};
        QCOMPARE(fill_form_from_appimage(form), filled);
        QCOMPARE(form.filled_from_appimage, filled);
        const QString cache = home.filePath(u".cache/launchwright"_s);
        // Listing a folder that does not exist gives an empty list, so the rows that expect no
        // cached icon pass whether or not the folder was made.
        const QStringList cached = QDir(cache).entryList(QDir::Files);
        QStringList result{form.entry.name, form.entry.generic_name, form.entry.comment,
                           form.icon,       form.entry.categories,   form.entry.keywords};
        // The cached icon's name is not known to the row, so path and bytes are checked here. The
        // placeholder then takes its place in the result, and the six fields can be compared at
        // once.
        if (expected.at(3) == u"<icon>") {
            QCOMPARE(cached.size(), 1);
            QCOMPARE(form.icon, cache + u'/' + cached.first());
            QCOMPARE(testing::read_file(form.icon), testing::tiny_png());
            result[3] = u"<icon>"_s;
        } else {
            // Nothing is cached that the form does not use.
            QCOMPARE(cached, QStringList());
        }
        QCOMPARE(result, expected);
        QCOMPARE(form.entry.terminal, terminal);
        // The path was expanded for reading, but the field keeps its blanks and its "~" as the
        // user typed them.
        QCOMPARE(form.binary, u" ~/dl/tool.AppImage "_s);
        QCOMPARE(form.parent_directory, u"~/Apps"_s);
    }

    // For a dry run the icon field names where the icon would be cached and
    // the request carries its bytes; the cache is not written.
    void a_dry_run_caches_no_icon()
    {
        const TempHome &home = home_;
        const testing::ScopedEnv cache_env("XDG_CACHE_HOME", QByteArray(), true);
        QVERIFY(testing::make_app_folder(home.filePath(u"app"_s)));
        QCOMPARE(testing::make_appimage(home.filePath(u"tool.AppImage"_s), home.filePath(u"app"_s)), QString());
        // Taken after the image is built and before the form is filled, so a difference at the end
        // can come only from filling it.
        const auto before = testing::snapshot(home.path());
        FormValues form;
        form.binary = home.filePath(u"tool.AppImage"_s);
        form.parent_directory = home.path();
        QVERIFY(fill_form_from_appimage(form, IconCaching::plan_only));
        // The cache names an icon by the SHA-256 of its bytes: 64 lowercase hex digits, then the
        // suffix.
        const QString hash =
            QString::fromLatin1(QCryptographicHash::hash(testing::tiny_png(), QCryptographicHash::Sha256).toHex());
        QCOMPARE(form.icon, home.filePath(u".cache/launchwright/%1.png"_s.arg(hash)));
        QCOMPARE(config_from_form(form).pending_icon, testing::tiny_png());
        QCOMPARE(testing::snapshot(home.path()), before);
    }

    // The request a filled form gives tells the run to say where its
    // profile came from; one typed by hand does not.
    void the_request_carries_the_origin()
    {
        const TempHome &home = home_;
        const testing::ScopedEnv cache_env("XDG_CACHE_HOME", QByteArray(), true);
        QVERIFY(testing::make_app_folder(home.filePath(u"app"_s)));
        QCOMPARE(testing::make_appimage(home.filePath(u"tool.AppImage"_s), home.filePath(u"app"_s)), QString());
        FormValues form;
        form.binary = home.filePath(u"tool.AppImage"_s);
        form.parent_directory = home.path();
        // The form already points at an AppImage here, yet the flag is off: filling the form sets
        // it, not the path in the binary field.
        QVERIFY(!config_from_form(form).filled_from_appimage);
        QVERIFY(fill_form_from_appimage(form));
        const GeneratorConfig config = config_from_form(form);
        QVERIFY(config.filled_from_appimage);
        QCOMPARE(config.entry.name, u"My Tool"_s);
        QCOMPARE(config.entry.generic_name, u"Picture Viewer"_s);
    }

  private:
    testing::HomeFixture home_;
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestAppImageForm)
#include "test_appimage_form.moc"
