/*
 * Drives the main window with AppImages built during the test, through the same widgets and drop
 * events a user would cause. Each test makes an app folder in a temporary home, packs it and gives
 * the resulting file to the form. It then compares the fields, the message boxes, the log and the
 * deployed files with what is expected. One test goes on to start the deployed launcher through
 * gio and finds proof of the run in a marker file.
 */
#include "appimage_fixture.h"
#include "deploy/appimage/appimage_profile.h"
#include "modal_catcher.h"
#include "test_support.h"
#include "ui/main_window.h"
#include "window_widgets.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::ModalCatcher;
using launchwright::testing::TempHome;
using launchwright::testing::WindowWidgets;

namespace {

// Drops `path` on `receiver` as a file manager does.
void drop_on(QWidget *receiver, const QString &path)
{
    // May live on the stack because sendEvent returns only after the receiver has handled the
    // event. What the receiver puts off until later can no longer read it.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint point(6, 6);
    // Enter, move and drop follow in the order a real drag has, all at the same point in the
    // receiver's own coordinates.
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &move);
    QDropEvent drop(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &drop);
}

// Drops `path` on the Binary field.
void drop_binary(const WindowWidgets &ui, const QString &path)
{
    drop_on(ui.binary_input, path);
}

} // namespace

// init skips a test with the stated reason when AppImages cannot be built or used here; otherwise
// every row starts with a fresh temporary home.
class TestWindowAppImage : public QObject {
    Q_OBJECT

  private slots:
    void init()
    {
        if (const QString why = testing::appimage_tests_unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(home_.start(), "temporary home");
    }
    void cleanup() { home_.stop(); }

    // A dropped AppImage fills the fields left empty, keeps what the user
    // typed, and a damaged one only says why, leaving the form as picking
    // any program does.
    void fills_the_empty_fields_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("typed_name");
        QTest::addColumn<QString>("typed_comment");
        QTest::addColumn<QString>("typed_categories");
        QTest::addColumn<QStringList>("expected"); // name, generic, comment, categories, keywords
        QTest::addColumn<QStringList>("boxes");
        // "Utility;Development;" counts as a field left empty: the AppImage's own categories
        // replace it here, while "Office;" in the next row stays.
        QTest::newRow("empty form") << false << QString() << QString() << u"Utility;Development;"_s
                                    << QStringList{u"My Tool"_s, u"Picture Viewer"_s, u"Shows pictures"_s,
                                                   u"Graphics;Viewer;"_s, u"image;photo;"_s}
                                    << QStringList();
        QTest::newRow("typed fields win")
            << false << u"Viewer"_s << u"Mine"_s << u"Office;"_s
            << QStringList{u"Viewer"_s, u"Picture Viewer"_s, u"Mine"_s, u"Office;"_s, u"image;photo;"_s}
            << QStringList();
        // Nothing comes from the image, so the name is the file name without its suffix and the
        // categories stay as they were.
        QTest::newRow("damaged image") << true << QString() << QString() << u"Utility;Development;"_s
                                       << QStringList{u"My_Tool-x86_64"_s, QString(), QString(),
                                                      u"Utility;Development;"_s, QString()}
                                       << QStringList{u"AppImage Not Read"_s};
    }
    void fills_the_empty_fields()
    {
        QFETCH(bool, damaged);
        QFETCH(QString, typed_name);
        QFETCH(QString, typed_comment);
        QFETCH(QString, typed_categories);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, boxes);
        const TempHome &home = home_;
        // The icon is looked for under .cache in the temporary home below, so a cache folder set
        // in the caller's environment must not take effect.
        const testing::ScopedEnv cache_env("XDG_CACHE_HOME", QByteArray(), true);
        QVERIFY(testing::make_app_folder(home.filePath(u"app"_s)));
        // The damage is a second desktop entry in the app folder, so the image is packed without
        // error and only reading its profile fails.
        if (damaged)
            QVERIFY(testing::write_file(home.filePath(u"app/second.desktop"_s), testing::my_tool_entry()));
        const QString file = home.filePath(u"dl/My_Tool-x86_64.AppImage"_s);
        QVERIFY(QDir().mkpath(home.filePath(u"dl"_s)));
        QCOMPARE(testing::make_appimage(file, home.filePath(u"app"_s)), QString());

        MainWindow window;
        WindowWidgets ui(window);
        // Set before the drop, since the test is about what the drop leaves untouched.
        ui.name_input->setText(typed_name);
        ui.comment_input->setText(typed_comment);
        ui.categories_input->setText(typed_categories);
        // Has to exist before the drop, which may open a message box; it collects the titles and
        // texts of such boxes.
        ModalCatcher catcher;
        drop_binary(ui, file);
        // The rows without a box match at once and wait for nothing, so the fields must already be
        // filled when the drop returns.
        QTRY_COMPARE(catcher.titles, boxes);
        QCOMPARE(ui.binary_input->text(), file);
        // Same order as in the `expected` column: name, generic name, comment, categories,
        // keywords.
        const QStringList fields{ui.name_input->text(), ui.generic_input->text(), ui.comment_input->text(),
                                 ui.categories_input->text(), ui.keywords_input->text()};
        QCOMPARE(fields, expected);
        if (damaged) {
            QVERIFY2(catcher.texts.value(0).contains(u"holds 2 desktop entries"_s), qPrintable(catcher.texts.value(0)));
            QCOMPARE(ui.icon_input->text(), QString());
        } else {
            // The cached icon is named after its own bytes.
            const QString hash =
                QString::fromLatin1(QCryptographicHash::hash(testing::tiny_png(), QCryptographicHash::Sha256).toHex());
            // The path is the cache folder, the SHA-256 of the icon's bytes in hex and ".png", so
            // the same icon always gets the same name.
            QCOMPARE(ui.icon_input->text(), home.filePath(u".cache/launchwright/"_s + hash + u".png"_s));
            QCOMPARE(testing::read_file(ui.icon_input->text()), testing::tiny_png());
        }
    }

    // The whole way: an AppImage fresh from a download (no execute bit)
    // dropped on the empty form, one press of Generate, and the launcher
    // starts the AppImage as a desktop does. Until then nothing ran it.
    void one_press_deploys_it()
    {
        if (QStandardPaths::findExecutable(u"gio"_s).isEmpty())
            QSKIP("GLib's gio is needed to start the launcher as a desktop does");
        const TempHome &home = home_;
        // Links in the home's path are resolved here because the log lines and the marker are
        // compared with full paths as text.
        const QString base = QDir(home.path()).canonicalPath();
        const testing::ScopedEnv cache_env("XDG_CACHE_HOME", QByteArray(), true);
        const QString marker = base + u"/ran.txt"_s;
        // Set for the whole test so that the processes started later inherit it. The AppImage's
        // runtime leaves its line in this file when it runs.
        const testing::ScopedEnv marker_env("LW_MARKER", QFile::encodeName(marker));
        QVERIFY(testing::make_app_folder(base + u"/app"_s));
        QVERIFY(QDir().mkpath(base + u"/dl"_s));
        const QString file = base + u"/dl/My_Tool-x86_64.AppImage"_s;
        QCOMPARE(testing::make_appimage(file, base + u"/app"_s), QString());
        // Takes the execute bit away, as after a download; the deployed copy must have it all the
        // same.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

        MainWindow window;
        WindowWidgets ui(window);
        ui.parent_input->setText(base + u"/Apps"_s);
        // With this on, deploying could start the program and create the marker before the check
        // below.
        ui.launch_check->setChecked(false);
        drop_binary(ui, file);
        QCOMPARE(ui.name_input->text(), u"My Tool"_s);
        ModalCatcher catcher;
        ui.generate_button->click();
        // Deploying goes on after the click returns, so the box is awaited for up to 30 seconds
        // while events are processed.
        QTRY_COMPARE_WITH_TIMEOUT(catcher.titles, QStringList{u"Deployment Complete"_s}, 30000);
        // Has to come before gio starts the launcher, which creates the marker on purpose.
        QVERIFY2(!QFileInfo::exists(marker), "filling the profile or deploying ran the AppImage");

        const QStringList lines = ui.log_view->toPlainText().split(u'\n');
        QCOMPARE(lines.value(0), u"Validating project configuration..."_s);
        QCOMPARE(lines.value(1), u"Profile filled from AppImage: %1"_s.arg(file));
        // The space in the name "My Tool" becomes a hyphen in the folder's name, and in the
        // launcher's file name below.
        const QString target = base + u"/Apps/My-Tool"_s;
        QCOMPARE(lines.value(2), u"Target application directory: %1"_s.arg(target));
        // The AppImage is the program: copied whole, made executable, nothing
        // extracted beside it.
        QStringList deployed{u"My_Tool-x86_64.AppImage"_s, QFileInfo(ui.icon_input->text()).fileName()};
        // entryList returns the names sorted, and the icon's name is a hash, so its place in the
        // list cannot be written down beforehand.
        deployed.sort();
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden, QDir::Name), deployed);
        QCOMPARE(testing::read_file(target + u"/My_Tool-x86_64.AppImage"_s), testing::read_file(file));
        // 0100 is the owner's execute bit, which the dropped file did not have.
        QVERIFY(testing::mode_of(target + u"/My_Tool-x86_64.AppImage"_s) & 0100);

        const QString launcher = base + u"/.local/share/applications/My-Tool.desktop"_s;
        QSettings entry(launcher, QSettings::IniFormat);
        entry.beginGroup(u"Desktop Entry"_s);
        QCOMPARE(entry.value(u"Name"_s).toString(), u"My Tool"_s);
        QCOMPARE(entry.value(u"Comment"_s).toString(), u"Shows pictures"_s);
        // Searched for in the raw text because QSettings reads an unquoted semicolon in an INI
        // value as the start of a comment and would drop the rest.
        QCOMPARE(QString::fromUtf8(testing::read_file(launcher)).contains(u"\nCategories=Graphics;Viewer;\n"_s), true);

        QProcess gio;
        // env replaces only PATH and passes the other variables on, LW_MARKER among them.
        gio.start(u"/usr/bin/env"_s, {u"PATH=/usr/bin:/bin"_s, u"gio"_s, u"launch"_s, launcher});
        QVERIFY(gio.waitForFinished(30000));
        QCOMPARE(gio.exitCode(), 0);
        // gio may return before the program has done its work, so its exit code is not enough and
        // the marker is awaited separately.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 20000);
        // The path in the marker must be the deployed copy's, which shows that the launcher did
        // not start the file that was dropped.
        QCOMPARE(QString::fromUtf8(testing::read_file(marker)),
                 u"runtime %1\n"_s.arg(target + u"/My_Tool-x86_64.AppImage"_s));
    }

    // Clear forgets what filled the form: the same AppImage typed in again
    // afterwards is only a program, and a launcher's "Yes" for the terminal
    // goes back to "No".
    void clear_forgets_what_filled_the_form()
    {
        const QString base = QDir(home_.path()).canonicalPath();
        const testing::ScopedEnv cache_env("XDG_CACHE_HOME", QByteArray(), true);
        QVERIFY(testing::make_app_folder(base + u"/app"_s));
        QVERIFY(QDir().mkpath(base + u"/dl"_s));
        const QString file = base + u"/dl/My_Tool-x86_64.AppImage"_s;
        QCOMPARE(testing::make_appimage(file, base + u"/app"_s), QString());
        QVERIFY(
            testing::write_file(base + u"/drops/Console.desktop"_s,
                                "[Desktop Entry]\nType=Application\nName=Console\nExec=/bin/true\nTerminal=true\n"));
        // An AppImage that is merely typed in supplies no icon, so the second half of the test
        // gives one by hand.
        QVERIFY(testing::write_file(base + u"/icon.png"_s, testing::tiny_png()));

        MainWindow window;
        WindowWidgets ui(window);
        ModalCatcher catcher;
        // Dropped on the form and not on the Binary field, so the file is taken as a launcher to
        // read and not as the program.
        drop_on(ui.profile_scroll->widget(), base + u"/drops/Console.desktop"_s);
        // The launcher is read once the drop is over.
        QTRY_COMPARE(ui.terminal_combo->currentText(), u"Yes"_s);
        QCOMPARE(catcher.titles, QStringList());
        // Now both sources have left their mark, the launcher on the terminal choice and the
        // AppImage on the generic name, and Clear has to undo both.
        drop_binary(ui, file);
        QCOMPARE(ui.generic_input->text(), u"Picture Viewer"_s);

        ui.clear_button->click();
        QCOMPARE(ui.terminal_combo->currentText(), u"No"_s);
        ui.name_input->setText(u"My Tool"_s);
        // The path is set as text, without a drop, so nothing reads the AppImage's profile again.
        ui.binary_input->setText(file);
        ui.icon_input->setText(base + u"/icon.png"_s);
        ui.parent_input->setText(base + u"/Apps"_s);
        ui.launch_check->setChecked(false);
        ui.generate_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.titles, QStringList{u"Deployment Complete"_s}, 30000);

        const QString log = ui.log_view->toPlainText();
        // This line would appear if the window still took the form as filled from the AppImage
        // dropped before Clear.
        QVERIFY2(!log.contains(u"Profile filled from"_s), qPrintable(log));
        const QString launcher =
            QString::fromUtf8(testing::read_file(base + u"/.local/share/applications/My-Tool.desktop"_s));
        // Checks the written launcher as well: the "Yes" must be gone from the result, not only
        // from the combo box.
        QVERIFY2(launcher.contains(u"\nTerminal=false\n"_s), qPrintable(launcher));
    }

  private:
    testing::HomeFixture home_;
};

// Creates a full widget application, which MainWindow needs.
QTEST_MAIN(TestWindowAppImage)
#include "test_window_appimage.moc"
