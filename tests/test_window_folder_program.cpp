/*
 * Deploys a program that comes as a folder through the real main window, then starts the resulting
 * menu entry with gio and checks which folder the program reports. Each data row gets its own
 * started home directory, in which the test writes the program, a neighbouring file and an icon.
 * It then fills the form, presses Generate and waits for the closing dialog. The environment has
 * to be set before the deployment and the launch, because the started program inherits the
 * marker's path from it.
 */
#include "deploy/system/process.h"
#include "folder_programs.h"
#include "modal_catcher.h"
#include "test_support.h"
#include "ui/main_window.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::ModalCatcher;

using launchwright::testing::godot_like;
using launchwright::testing::ide_like;

namespace {

// The window's widgets are found the way a user finds them, by the labels
// and texts on screen, so this test does not depend on how the window keeps
// them.
QLineEdit *field(QWidget *window, const QString &label)
{
    // The label must match exactly, and the field beside it may be a bare line edit, a container
    // widget or a nested layout. The result is null when no row fits, so callers check it before
    // use.
    for (auto *form : window->findChildren<QFormLayout *>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            auto *name = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)
                                                    ? form->itemAt(row, QFormLayout::LabelRole)->widget()
                                                    : nullptr);
            QLayoutItem *item = form->itemAt(row, QFormLayout::FieldRole);
            if (!name || name->text() != label || !item)
                continue;
            if (auto *edit = qobject_cast<QLineEdit *>(item->widget()))
                return edit;
            if (item->widget())
                return item->widget()->findChild<QLineEdit *>();
            // A path row can hold its edit and picker in a layout without a widget of its own.
            // Spacers in it have a null widget, which the cast passes on as null.
            for (int i = 0; item->layout() && i < item->layout()->count(); ++i) {
                if (auto *edit = qobject_cast<QLineEdit *>(item->layout()->itemAt(i)->widget()))
                    return edit;
            }
        }
    }
    return nullptr;
}

template <typename T> T *with_text(QWidget *window, const QString &text)
{
    for (auto *widget : window->findChildren<T *>()) {
        if (widget->text() == text)
            return widget;
    }
    return nullptr;
}

} // namespace

class TestWindowFolderProgram : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    // A program that comes as a folder, deployed through the window as a
    // user would (the folder added, the executable picked inside it), starts
    // from the menu entry and finds the files beside it.
    void deployed_through_the_window_data()
    {
        QTest::addColumn<QString>("script"); // under ~/dl
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("neighbour"); // a file under ~/dl
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("found_in"); // under the deployment folder
        QTest::newRow("Godot-like") << "Game/Game.x86_64" << godot_like << "Game/Game.pck"
                                    << "Game"
                                    << "Game";
        QTest::newRow("IDE-like") << "ide-2024/bin/app.sh" << ide_like << "ide-2024/lib/core.jar"
                                  << "ide-2024"
                                  << "ide-2024";
    }
    void deployed_through_the_window()
    {
        QFETCH(QString, script);
        QFETCH(QByteArray, content);
        QFETCH(QString, neighbour);
        QFETCH(QString, folder);
        QFETCH(QString, found_in);
        // Looked up before PATH is replaced below, since afterwards the search would see only the
        // empty tools folder.
        if (!find_program(u"gio"_s))
            QSKIP("GLib's gio is needed to start the launcher as a desktop does");
        // The marker's text is compared with a path built from this base, so symbolic links in the
        // temporary path are resolved first.
        const QString base = QDir(home_.path()).canonicalPath();
        QVERIFY(testing::write_file(base + u"/dl/"_s + script, content, 0755));
        QVERIFY(testing::write_file(base + u"/dl/"_s + neighbour, "data"));
        QVERIFY(testing::write_file(base + u"/art/game.png"_s, "png"));
        QVERIFY(QDir().mkpath(base + u"/tools"_s));
        const testing::ScopedEnv path("PATH", QFile::encodeName(base + u"/tools"_s));
        const QString marker = base + u"/started.txt"_s;
        const testing::ScopedEnv marker_env("LW_MARKER", QFile::encodeName(marker));

        MainWindow window;
        QLineEdit *name = field(&window, u"Application Name"_s);
        QLineEdit *binary = field(&window, u"Binary"_s);
        QLineEdit *icon = field(&window, u"Icon"_s);
        QLineEdit *parent = field(&window, u"Parent Directory"_s);
        auto *launch = with_text<QCheckBox>(&window, u"Launch after generation"_s);
        auto *generate = with_text<QPushButton>(&window, u"Generate Desktop Shortcut"_s);
        auto *folders = window.findChild<QListWidget *>();
        auto *log = window.findChild<QPlainTextEdit *>();
        QVERIFY(name && binary && icon && parent && launch && generate && folders && log);

        name->setText(u"My Game"_s);
        // The binary is typed with a tilde while the list item below holds the absolute folder, so
        // the window has to recognise both spellings as one place.
        binary->setText(u"~/dl/"_s + script);
        icon->setText(u"~/art/game.png"_s);
        parent->setText(u"~/Apps"_s);
        // The test starts the program itself, through the menu entry.
        launch->setChecked(false);
        // What Add Folder puts in the list for a chosen folder.
        auto *item = new QListWidgetItem(folder);
        item->setData(Qt::UserRole, base + u"/dl/"_s + folder);
        folders->addItem(item);
        ModalCatcher catcher;
        generate->click();
        // Generate's work may go on after the click returns, so the wait keeps the event loop
        // running until one dialog has been caught.
        QTRY_COMPARE_WITH_TIMEOUT(catcher.titles.size(), 1, 30000);
        QCOMPARE(catcher.titles.first(), u"Deployment Complete"_s);
        const QStringList lines = log->toPlainText().split(u'\n');
        // Drops the folder's own name: "ide-2024/bin/app.sh" becomes "bin/app.sh".
        const QString relative = script.section(u'/', 1);
        // The fourth log line; value() yields an empty string if the log is shorter, so the
        // comparison fails instead of the access asserting.
        QCOMPARE(lines.value(3), u"Binary is inside support folder %1: %2"_s.arg(folder, relative));

        QProcess gio;
        // This process's PATH names only the empty tools folder, so env is called by its full path
        // and hands gio a usable PATH. The space in "My Game" is a hyphen in the launcher's file
        // name.
        gio.start(u"/usr/bin/env"_s, {u"PATH=/usr/bin:/bin"_s, u"gio"_s, u"launch"_s,
                                      base + u"/.local/share/applications/My-Game.desktop"_s});
        QVERIFY(gio.waitForFinished(30000));
        QCOMPARE(gio.exitCode(), 0);
        // gio can exit before the program it launched has written the marker.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 20000);
        QCOMPARE(QString::fromUtf8(testing::read_file(marker)).trimmed(), base + u"/Apps/My-Game/"_s + found_in);
    }

  private:
    testing::HomeFixture home_;
};

QTEST_MAIN(TestWindowFolderProgram)
#include "test_window_folder_program.moc"
