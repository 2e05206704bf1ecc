/*
 * Drives a MainWindow through button clicks, drop events and key presses, then checks the form
 * fields, the folder list, the log and the message boxes. A click that opens a dialog blocks in
 * that dialog's own event loop, so a DialogAnswerer has to exist before the press and does its
 * work from timers that fire inside the loop. ModalCatcher collects the window's message boxes
 * where a test expects some or wants to prove there were none. form_state() flattens the form into
 * a list of strings, so that "nothing changed" becomes one comparison. The tests share a temporary
 * home that is started and stopped around them.
 */
#include "deploy/system/path.h"
#include "modal_catcher.h"
#include "test_support.h"
#include "ui/main_window.h"
#include "ui/support_list_item.h"
#include "window_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <optional>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::ModalCatcher;
using launchwright::testing::WindowWidgets;

namespace {

// Answers the file and folder dialogs the window opens, one planned answer
// per dialog: a path to choose, or nothing to cancel. It records what each
// dialog looked like when it opened. A dialog beyond the plan, or any other
// modal dialog that is not a message box, is rejected so that no test can
// block on it; `unexpected` then says so.
class DialogAnswerer final : public QObject {
  public:
    // A copy of the dialog's properties, so a test can read them after the dialog is gone.
    struct Seen {
        QString title;
        QString directory;
        QFileDialog::FileMode file_mode;
        bool dirs_only;
        QStringList name_filters;
        QString selected_filter;
    };

    // Answers are used from front to back, one per file dialog, and a nullopt cancels. Polling
    // starts at once, so build the object right before the press it serves and let it go out of
    // scope before another one takes over.
    explicit DialogAnswerer(std::deque<std::optional<QString>> answers) : answers_(std::move(answers))
    {
        // The member-pointer form of connect() needs no moc for the receiver, which is why this
        // class works without Q_OBJECT. The timer repeats every 10 ms, so one object can serve
        // several dialogs in turn.
        connect(&timer_, &QTimer::timeout, this, &DialogAnswerer::answer);
        timer_.start(10);
        // A dialog that refuses a choice says so in a message box of its own,
        // opened while answer() still runs; a second timer closes it.
        connect(&guard_, &QTimer::timeout, this, [this] {
            // The innermost modal widget is the one returned, so a box opened over a file dialog
            // is found here and not the dialog beneath it.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The parent check limits this to boxes owned by a file dialog. Message boxes of the
            // main window are left open for ModalCatcher, which would otherwise miss them.
            if (box != nullptr && box->isVisible() && qobject_cast<QFileDialog *>(box->parentWidget()) != nullptr) {
                unexpected << u"refused: "_s + box->text();
                box->reject();
            }
        });
        guard_.start(10);
    }

    // Gets one entry per planned dialog, cancelled ones included, in the order they opened.
    QList<Seen> seen;
    // Holds the title of a dialog that was not planned, "refused: " with the box's text, or "still
    // open: " with the path. Tests compare it with an empty list before looking at anything else,
    // so a dialog problem is reported as such and not as a wrong field.
    QStringList unexpected;

  private:
    // Runs on each tick of timer_ and handles at most one dialog. A tick that finds no visible
    // dialog, or finds a message box, returns without using up an answer.
    void answer()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || qobject_cast<QMessageBox *>(dialog) != nullptr)
            return;
        auto *file_dialog = qobject_cast<QFileDialog *>(dialog);
        // The empty check has to come before front() below, which is undefined on an empty deque.
        // An unplanned file dialog is therefore rejected like a foreign one.
        if (file_dialog == nullptr || answers_.empty()) {
            unexpected << dialog->windowTitle();
            dialog->reject();
            return;
        }
        // Taken before any choice is made, because selecting a path in another folder moves the
        // dialog there and the start directory would be lost.
        seen.append(Seen{file_dialog->windowTitle(), file_dialog->directory().absolutePath(), file_dialog->fileMode(),
                         file_dialog->testOption(QFileDialog::ShowDirsOnly), file_dialog->nameFilters(),
                         file_dialog->selectedNameFilter()});
        // Copied, not referenced, since pop_front() destroys the element. The answer is used up
        // before the dialog closes, so an event loop nested in accept() cannot meet it again.
        const std::optional<QString> choice = answers_.front();
        answers_.pop_front();
        if (!choice) {
            file_dialog->reject();
            return;
        }
        // selectFile() leaves the name field alone while it has the focus,
        // which it gets once the dialog is active; without the focus it
        // always takes the choice.
        if (QWidget *focused = file_dialog->focusWidget())
            focused->clearFocus();
        // Puts the path into the dialog's name field, from which accept() takes it. The path must
        // exist on disk, as the window's dialogs use the ExistingFile and Directory modes.
        file_dialog->selectFile(*choice);
        // accept() is protected in QFileDialog; the base class call still runs its checks.
        static_cast<QDialog *>(file_dialog)->accept();
        // A refused choice leaves the dialog open; the test must fail then,
        // not hang.
        if (file_dialog->isVisible()) {
            unexpected << u"still open: "_s + *choice;
            file_dialog->reject();
        }
    }

    // The plan that is left; the front is the answer for the next dialog.
    std::deque<std::optional<QString>> answers_;
    QTimer timer_;
    QTimer guard_;
};

// Finds a button by its exact, case-sensitive text, so "Clear" does not match "Clear Folders".
// Returns nullptr when no button under root matches; with equal texts the first one found wins.
QPushButton *button_with_text(QWidget *root, const QString &text)
{
    for (auto *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Presses the button as a user does; the slot runs its dialog to completion
// before the click returns. False when the window has no such button.
[[nodiscard]] bool press(MainWindow &window, const QString &button_text)
{
    QPushButton *button = button_with_text(&window, button_text);
    if (button == nullptr) {
        // QVERIFY(press(...)) would print just the expression, so the text that was looked for is
        // logged here.
        qWarning("no button \"%s\"", qPrintable(button_text));
        return false;
    }
    // click() does nothing on a disabled button, and press() still returns true then. The result
    // says that the button exists, not that its slot ran.
    button->click();
    return true;
}

// Everything the form actions may change, as one comparable value.
QStringList form_state(const WindowWidgets &ui)
{
    // The order is fixed and drops() depends on it: the eight line edits are entries 0 to 7, the
    // terminal choice is 8, the two check boxes are 9 and 10, the log is 11 and the progress is
    // 12. Adding a field means adjusting the 8 and the 11 used there.
    QStringList state;
    for (const QLineEdit *edit : {ui.name_input, ui.generic_input, ui.comment_input, ui.binary_input, ui.icon_input,
                                  ui.parent_input, ui.categories_input, ui.keywords_input})
        state << edit->text();
    // The check boxes become "0" or "1". The folder paths come last because their number varies,
    // which keeps the positions before them stable.
    state << ui.terminal_combo->currentText() << QString::number(ui.overwrite_check->isChecked())
          << QString::number(ui.launch_check->isChecked()) << ui.log_view->toPlainText()
          << QString::number(ui.progress->value()) << support_folder_paths(ui.support_folders_list);
    return state;
}

bool make_dir(const QString &path)
{
    // Creates missing parents too, and also succeeds when the folder already exists, so tests may
    // ask for nested paths directly.
    return QDir().mkpath(path);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name without that ending, and init() and cleanup() run around every single row, so
// rows cannot see each other's files.
class TestFormActions : public QObject {
    Q_OBJECT

  private slots:
    // A failed check here makes Qt Test skip the test body, so no test runs without its temporary
    // home.
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    // Runs after the test's locals are gone, so the window is destroyed before its home is.
    void cleanup() { home_.stop(); }

    void binary_fills_an_empty_name_from_the_stem_data()
    {
        // Each row gives the file to pick, the text already in the name field and the text
        // expected there afterwards. The stem is the file name without its last suffix:
        // "mytool.AppImage" gives "mytool".
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QString>("typed_name");
        QTest::addColumn<QString>("expected_name");
        QTest::newRow("empty name") << u"mytool.AppImage"_s << QString() << u"mytool"_s;
        QTest::newRow("blank name") << u"mytool.AppImage"_s << u"   "_s << u"mytool"_s;
        // A tab, U+00A0 and U+3000 are all white space to Qt. A name made of nothing else
        // therefore counts as empty, although it is not blank in the ASCII sense.
        QTest::newRow("tab and no-break space") << u"mytool.AppImage"_s << u"\t\u00A0\u3000"_s << u"mytool"_s;
        // Neither replaced nor trimmed: the spaces around the name must survive.
        QTest::newRow("typed name kept as typed") << u"mytool.AppImage"_s << u" My Tool "_s << u" My Tool "_s;
        QTest::newRow("only the last suffix goes") << u"tool.tar.gz"_s << QString() << u"tool.tar"_s;
        QTest::newRow("no suffix") << u"runner"_s << QString() << u"runner"_s;
        QTest::newRow("leading dot is no suffix") << u".hidden"_s << QString() << u".hidden"_s;
    }
    void binary_fills_an_empty_name_from_the_stem()
    {
        QFETCH(QString, file_name);
        QFETCH(QString, typed_name);
        QFETCH(QString, expected_name);
        const QString binary = home_.filePath(u"opt/tools/"_s + file_name);
        // The dialog accepts only a file that exists, so it has to be written before the press.
        QVERIFY(testing::write_file(binary, "#!/bin/sh\n", 0755));

        MainWindow window;

        WindowWidgets ui(window);
        // Must be set before the press, since the name is filled or kept at the moment the binary
        // is chosen.
        ui.name_input->setText(typed_name);
        DialogAnswerer answerer({binary});
        QVERIFY(press(window, u"Select Binary"_s));

        QCOMPARE(answerer.unexpected, QStringList());
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.at(0).title, u"Select Application Binary"_s);
        QCOMPARE(answerer.seen.at(0).file_mode, QFileDialog::ExistingFile);
        QCOMPARE(answerer.seen.at(0).name_filters, QStringList({u"All Files (*)"_s}));
        QCOMPARE(ui.binary_input->text(), binary);
        QCOMPARE(ui.name_input->text(), expected_name);
    }

    void pickers_show_their_dialog_and_fill_their_field_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("choice");
        // The image filter comes first, and the test expects the first filter to be the selected
        // one when the dialog opens.
        QTest::newRow("icon") << u"Select Icon"_s << u"Select Application Icon"_s << false
                              << QStringList({u"Images (*.png *.svg *.xpm *.ico)"_s, u"All Files (*)"_s})
                              << u"art/tool.svg"_s;
        // The filter list stays empty because the test does not compare filters for a folder
        // dialog.
        QTest::newRow("parent") << u"Select Folder"_s << u"Select Parent Application Directory"_s << true
                                << QStringList() << u"Apps"_s;
    }
    void pickers_show_their_dialog_and_fill_their_field()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(bool, folder);
        QFETCH(QStringList, filters);
        QFETCH(QString, choice);
        const QString chosen = home_.filePath(choice);
        QVERIFY(folder ? make_dir(chosen) : testing::write_file(chosen, "<svg/>"));

        MainWindow window;

        WindowWidgets ui(window);
        // Taken from a fresh window, whose parent field holds the home path and whose icon field
        // is empty. Those are the values put back into the picker's field before the final
        // comparison.
        const QStringList before = form_state(ui);
        DialogAnswerer answerer({chosen});
        QVERIFY(press(window, button));

        QCOMPARE(answerer.unexpected, QStringList());
        QCOMPARE(answerer.seen.size(), 1);
        const DialogAnswerer::Seen &seen = answerer.seen.at(0);
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.file_mode, folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
        QCOMPARE(seen.dirs_only, folder);
        if (!folder) {
            QCOMPARE(seen.name_filters, filters);
            QCOMPARE(seen.selected_filter, filters.first());
        }

        QLineEdit *field = folder ? ui.parent_input : ui.icon_input;
        QCOMPARE(field->text(), chosen);
        // Nothing but the picker's own field changes; the name stays empty.
        field->setText(folder ? home_.path() : QString());
        // With the picked field back at its starting value, any remaining difference must come
        // from some other field.
        QCOMPARE(form_state(ui), before);
    }

    void folder_dialogs_start_where_the_form_says_data()
    {
        // Paths in these rows are relative to the home, and an empty expected_start stands for the
        // home itself.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("parent_text");
        QTest::addColumn<QString>("expected_start");
        QTest::newRow("parent starts at the field") << u"Select Folder"_s << u"projects"_s << u"projects"_s;
        QTest::newRow("empty parent starts at home") << u"Select Folder"_s << QString() << QString();
        // The parent field is filled on purpose, to show that this dialog ignores it.
        QTest::newRow("support folder always starts at home") << u"Add Folder"_s << u"projects"_s << QString();
    }
    void folder_dialogs_start_where_the_form_says()
    {
        QFETCH(QString, button);
        QFETCH(QString, parent_text);
        QFETCH(QString, expected_start);
        QVERIFY(make_dir(home_.filePath(u"projects"_s)));

        MainWindow window;

        WindowWidgets ui(window);
        // An empty text is passed on as empty and not joined to the home path, because the row is
        // about a field with nothing in it.
        ui.parent_input->setText(parent_text.isEmpty() ? QString() : home_.filePath(parent_text));
        // Cancelling is enough, as the start directory is recorded before the dialog closes.
        DialogAnswerer answerer({std::nullopt});
        QVERIFY(press(window, button));

        QCOMPARE(answerer.unexpected, QStringList());
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.at(0).directory,
                 expected_start.isEmpty() ? home_.path() : home_.filePath(expected_start));
    }

    void cancelling_a_dialog_changes_nothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("binary") << u"Select Binary"_s;
        QTest::newRow("icon") << u"Select Icon"_s;
        QTest::newRow("parent") << u"Select Folder"_s;
        QTest::newRow("support folder") << u"Add Folder"_s;
    }
    void cancelling_a_dialog_changes_nothing()
    {
        QFETCH(QString, button);
        QVERIFY(make_dir(home_.filePath(u"assets"_s)));

        MainWindow window;

        WindowWidgets ui(window);
        // These paths need not exist; they only give a wrongly handled cancel something to
        // overwrite.
        ui.binary_input->setText(u"/old/binary"_s);
        ui.icon_input->setText(u"/old/icon.png"_s);
        // An empty name would be filled by a chosen binary, so it shows a
        // cancel that wrongly went on.
        ui.name_input->clear();
        {
            // The inner scope ends this answerer's timers before the next one starts. With both
            // alive, this one, its plan used up, could reject the next dialog and note it in its
            // own unexpected list.
            DialogAnswerer setup({home_.filePath(u"assets"_s)});
            QVERIFY(press(window, u"Add Folder"_s));
        }
        QCOMPARE(ui.support_folders_list->count(), 1);
        // Taken with one folder in the list, so a cancel that emptied the list or added to it
        // would show.
        const QStringList before = form_state(ui);

        DialogAnswerer answerer({std::nullopt});
        QVERIFY(press(window, button));
        QCOMPARE(answerer.unexpected, QStringList());
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(form_state(ui), before);
    }

    void support_folder_items_carry_the_resolved_path()
    {
        QVERIFY(make_dir(home_.filePath(u"real/assets"_s)));
        // The link "via" points at "real", so picking via/assets must end up in the list as
        // real/assets.
        QVERIFY(QFile::link(home_.filePath(u"real"_s), home_.filePath(u"via"_s)));
        QVERIFY(make_dir(home_.filePath(u"data"_s)));

        MainWindow window;

        WindowWidgets ui(window);
        ModalCatcher boxes;
        DialogAnswerer answerer({home_.filePath(u"via/assets"_s), home_.filePath(u"data"_s)});
        QVERIFY(press(window, u"Add Folder"_s));
        QVERIFY(press(window, u"Add Folder"_s));

        QCOMPARE(answerer.unexpected, QStringList());
        QCOMPARE(boxes.titles, QStringList());
        QCOMPARE(answerer.seen.at(0).title, u"Select Support Folder"_s);
        QCOMPARE(answerer.seen.at(0).file_mode, QFileDialog::Directory);
        QVERIFY(answerer.seen.at(0).dirs_only);
        // The second folder has no link in its path and is expected exactly as it was picked.
        const QStringList expected{home_.filePath(u"real/assets"_s), home_.filePath(u"data"_s)};
        QCOMPARE(support_folder_paths(ui.support_folders_list), expected);
        for (int row = 0; row < 2; ++row) {
            const QListWidgetItem *item = ui.support_folders_list->item(row);
            // An item shows just the last part of the path, such as "assets"; the tooltip carries
            // the full path that tells equal names apart.
            QCOMPARE(item->text(), QFileInfo(expected.at(row)).fileName());
            QCOMPARE(item->toolTip(), expected.at(row));
        }
    }

    void an_included_folder_is_refused_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // In every row both picks lead to the same folder, real/assets, so the second must be
        // refused whichever spelling came first.
        QTest::newRow("same folder twice") << u"real/assets"_s << u"real/assets"_s;
        QTest::newRow("folder, then a link to it") << u"real/assets"_s << u"assets-link"_s;
        QTest::newRow("link to the folder, then the folder") << u"assets-link"_s << u"real/assets"_s;
        QTest::newRow("through a linked parent") << u"via/assets"_s << u"real/assets"_s;
    }
    void an_included_folder_is_refused()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QVERIFY(make_dir(home_.filePath(u"real/assets"_s)));
        QVERIFY(QFile::link(home_.filePath(u"real/assets"_s), home_.filePath(u"assets-link"_s)));
        // A relative target is resolved from the folder that holds the link, here the home, so
        // "via" leads to real.
        QVERIFY(QFile::link(u"real"_s, home_.filePath(u"via"_s)));
        const QString resolved = home_.filePath(u"real/assets"_s);

        MainWindow window;

        WindowWidgets ui(window);
        ModalCatcher boxes;
        DialogAnswerer answerer({home_.filePath(first), home_.filePath(second)});
        QVERIFY(press(window, u"Add Folder"_s));
        QVERIFY(press(window, u"Add Folder"_s));

        QCOMPARE(answerer.unexpected, QStringList());
        QCOMPARE(answerer.seen.size(), 2);
        QCOMPARE(boxes.titles, QStringList({u"Folder Already Included"_s}));
        // The box names the resolved folder and not the path that was picked. After real/assets
        // and then assets-link it shows real/assets, the path the user can find in the list.
        QCOMPARE(boxes.texts, QStringList({resolved}));
        QCOMPARE(boxes.icons, QList<QMessageBox::Icon>({QMessageBox::Information}));
        QCOMPARE(support_folder_paths(ui.support_folders_list), QStringList({resolved}));
    }

    void folders_with_the_same_final_name_are_both_added()
    {
        // Folders are told apart by their whole path: a/assets and b/assets are different although
        // both items read "assets".
        QVERIFY(make_dir(home_.filePath(u"a/assets"_s)));
        QVERIFY(make_dir(home_.filePath(u"b/assets"_s)));

        MainWindow window;

        WindowWidgets ui(window);
        ModalCatcher boxes;
        DialogAnswerer answerer({home_.filePath(u"a/assets"_s), home_.filePath(u"b/assets"_s)});
        QVERIFY(press(window, u"Add Folder"_s));
        QVERIFY(press(window, u"Add Folder"_s));

        QCOMPARE(answerer.unexpected, QStringList());
        QCOMPARE(boxes.titles, QStringList());
        QCOMPARE(support_folder_paths(ui.support_folders_list),
                 QStringList({home_.filePath(u"a/assets"_s), home_.filePath(u"b/assets"_s)}));
        QCOMPARE(ui.support_folders_list->item(0)->text(), u"assets"_s);
        QCOMPARE(ui.support_folders_list->item(1)->text(), u"assets"_s);
    }

    void remove_selected_takes_out_every_selected_item_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("remaining");
        const QStringList all{u"assets"_s, u"data"_s, u"plugins"_s, u"templates"_s};
        QTest::newRow("none selected") << QList<int>() << all;
        QTest::newRow("one") << QList<int>({2}) << QStringList({u"assets"_s, u"data"_s, u"templates"_s});
        // Taking out rows 0, 2 and 3 of the four leaves "data". A removal that walks forward
        // without allowing for shifting rows would take out the wrong items here.
        QTest::newRow("several, not adjacent") << QList<int>({0, 2, 3}) << QStringList({u"data"_s});
        QTest::newRow("all") << QList<int>({0, 1, 2, 3}) << QStringList();
    }
    void remove_selected_takes_out_every_selected_item()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, remaining);
        std::deque<std::optional<QString>> answers;
        // Added in the same order as the list in the data function, since the selected rows are
        // indexes into it.
        for (const QString &name : {u"assets"_s, u"data"_s, u"plugins"_s, u"templates"_s}) {
            QVERIFY(make_dir(home_.filePath(name)));
            answers.emplace_back(home_.filePath(name));
        }

        MainWindow window;

        WindowWidgets ui(window);
        DialogAnswerer answerer(answers);
        for (int i = 0; i < 4; ++i)
            QVERIFY(press(window, u"Add Folder"_s));
        QCOMPARE(ui.support_folders_list->count(), 4);
        // More than one item stays selected only if the list's selection mode allows it, so this
        // covers the mode as well.
        for (int row : selected)
            ui.support_folders_list->item(row)->setSelected(true);
        QVERIFY(press(window, u"Remove Selected"_s));

        QStringList names;
        for (int row = 0; row < ui.support_folders_list->count(); ++row)
            names << ui.support_folders_list->item(row)->text();
        QCOMPARE(names, remaining);
        QCOMPARE(answerer.unexpected, QStringList());
    }

    void clear_resets_the_profile_and_keeps_the_choices()
    {
        QVERIFY(make_dir(home_.filePath(u"assets"_s)));

        MainWindow window;

        WindowWidgets ui(window);
        DialogAnswerer answerer({home_.filePath(u"assets"_s)});
        QVERIFY(press(window, u"Add Folder"_s));
        // Every value from here to the progress is set away from what Clear should leave, so that
        // both a missed reset and an unwanted one show up.
        ui.name_input->setText(u"Tool"_s);
        ui.generic_input->setText(u"A Tool"_s);
        ui.comment_input->setText(u"Does things"_s);
        ui.binary_input->setText(u"/opt/tool"_s);
        ui.icon_input->setText(u"/opt/tool.png"_s);
        ui.parent_input->setText(u"/srv/apps"_s);
        ui.categories_input->setText(u"Game;"_s);
        ui.keywords_input->setText(u"fun;"_s);
        ui.terminal_combo->setCurrentIndex(1);
        ui.overwrite_check->setChecked(true);
        ui.launch_check->setChecked(false);
        ui.log_view->appendPlainText(u"a line"_s);
        ui.progress->setValue(60);

        QVERIFY(press(window, u"Clear"_s));

        for (const QLineEdit *edit :
             {ui.name_input, ui.generic_input, ui.comment_input, ui.binary_input, ui.icon_input, ui.keywords_input})
            QCOMPARE(edit->text(), QString());
        // The categories go back to their default text, not to empty, which is why they are
        // missing from the loop above.
        QCOMPARE(ui.categories_input->text(), u"Utility;Development;"_s);
        QCOMPARE(ui.support_folders_list->count(), 0);
        QCOMPARE(ui.log_view->toPlainText(), QString());
        QCOMPARE(ui.progress->value(), 0);
        // From here on come the settings that outlast one profile: the parent folder, the terminal
        // choice and the two check boxes.
        QCOMPARE(ui.parent_input->text(), u"/srv/apps"_s);
        QCOMPARE(ui.terminal_combo->currentText(), u"No"_s);
        QVERIFY(ui.overwrite_check->isChecked());
        QVERIFY(!ui.launch_check->isChecked());
        QCOMPARE(answerer.unexpected, QStringList());
    }

    // Files dropped from a file manager: a drag carries file URLs, and a file
    // manager offers their text too, which a line edit would insert.
    void drops_data()
    {
        // The target is a widget's object name. Dropped entries are paths under the home, or URLs
        // when they contain "://", and listed folders are in the list before the drop. For the
        // list, expected is its whole content afterwards; for a field its first entry is the text.
        // A refused drop is compared with the state before it, so its expected stays empty.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("during_run");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("boxes");
        const QString binary = u"binary_input"_s;
        const QString icon = u"icon_input"_s;
        const QString parent = u"parent_input"_s;
        const QString list = u"support_folders_list"_s;
        const QString included = u"Folder Already Included"_s;
        using L = QStringList;
        QTest::newRow("file on Binary") << binary << L{u"bin/kestrel"_s} << L{} << false << true << L{u"bin/kestrel"_s}
                                        << L{};
        QTest::newRow("file on Icon") << icon << L{u"art/kestrel.png"_s} << L{} << false << true
                                      << L{u"art/kestrel.png"_s} << L{};
        QTest::newRow("folder on Parent Directory")
            << parent << L{u"Apps"_s} << L{} << false << true << L{u"Apps"_s} << L{};
        // A program's folder fills the Binary with the program inside it.
        QTest::newRow("program folder on Binary")
            << binary << L{u"bin"_s} << L{} << false << true << L{u"bin/kestrel"_s} << L{};
        // Accepted with nothing expected: the drop is taken, and reading the folder then ends in a
        // message box.
        QTest::newRow("folder without a program on Binary")
            << binary << L{u"assets"_s} << L{} << false << true << L{} << L{u"Download Not Read"_s};
        QTest::newRow("file on Parent Directory")
            << parent << L{u"bin/kestrel"_s} << L{} << false << false << L{} << L{};
        QTest::newRow("two files on Icon")
            << icon << L{u"art/kestrel.png"_s, u"bin/kestrel"_s} << L{} << false << false << L{} << L{};
        QTest::newRow("remote URL on Binary")
            << binary << L{u"https://example.org/kestrel"_s} << L{} << false << false << L{} << L{};
        QTest::newRow("folder on the list") << list << L{u"assets"_s} << L{} << false << true << L{u"assets"_s} << L{};
        // The dropped folders go after the one already listed and keep their drop order, templates
        // before assets, with no sorting.
        QTest::newRow("two folders, in drop order") << list << L{u"templates"_s, u"assets"_s} << L{u"data"_s} << false
                                                    << true << L{u"data"_s, u"templates"_s, u"assets"_s} << L{};
        QTest::newRow("a folder already listed, through a link")
            << list << L{u"assets-link"_s} << L{u"assets"_s} << false << true << L{u"assets"_s} << L{included};
        // One refused folder does not hold back the rest: assets brings up the box and data is
        // still added.
        QTest::newRow("a new folder and one already listed")
            << list << L{u"assets"_s, u"data"_s} << L{u"assets"_s} << false << true << L{u"assets"_s, u"data"_s}
            << L{included};
        QTest::newRow("file on the list")
            << list << L{u"bin/kestrel"_s} << L{u"assets"_s} << false << false << L{} << L{};
        // One unsuitable entry refuses the whole drop, so data is not added either.
        QTest::newRow("folder and file on the list")
            << list << L{u"data"_s, u"bin/kestrel"_s} << L{} << false << false << L{} << L{};
        QTest::newRow("remote URL on the list")
            << list << L{u"sftp://example.org/srv/assets"_s} << L{} << false << false << L{} << L{};
        QTest::newRow("file on Binary during a run")
            << binary << L{u"bin/kestrel"_s} << L{} << true << false << L{} << L{};
        QTest::newRow("folder on the list during a run") << list << L{u"data"_s} << L{} << true << false << L{} << L{};
    }
    void drops()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, listed);
        QFETCH(bool, during_run);
        QFETCH(bool, accepted);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, boxes);
        // The same tree serves every row. The assets folder must stay without a program, because
        // the row for a folder without one relies on it.
        QVERIFY(
            testing::make_entries(home_.path(), {u"x:bin/kestrel"_s, u"f:art/kestrel.png"_s, u"d:assets"_s, u"d:data"_s,
                                                 u"d:templates"_s, u"d:Apps"_s, u"l:assets>assets-link"_s}));
        // A validator that takes its time keeps a run going.
        QVERIFY(testing::write_slow_validator(home_.filePath(u"tools"_s)));
        // The tools folder comes first, so the slow validator is found before one installed on the
        // system. The variable must stay in scope until the run has ended.
        testing::ScopedEnv path("PATH", QFile::encodeName(home_.filePath(u"tools"_s) + u":/usr/bin:/bin"_s));
        const auto in_home = [this](const QStringList &names) {
            QStringList paths;
            for (const QString &name : names)
                paths << home_.filePath(name);
            return paths;
        };

        MainWindow window;
        WindowWidgets ui(window);
        // Filled directly and not through the dialog, with the path resolved first as the dialog's
        // items are. The message boxes seen later then come from the drop or the run.
        for (const QString &folder : in_home(listed))
            append_support_folder(ui.support_folders_list, resolve(Path(folder)));
        ModalCatcher seen;
        if (during_run) {
            ui.name_input->setText(u"Kestrel"_s);
            ui.binary_input->setText(home_.filePath(u"bin/kestrel"_s));
            ui.icon_input->setText(home_.filePath(u"art/kestrel.png"_s));
            ui.parent_input->setText(home_.filePath(u"Apps"_s));
            ui.launch_check->setChecked(false);
            QVERIFY(press(window, u"Generate Desktop Shortcut"_s));
            // The press returns while the run goes on, and the disabled button is the sign of it.
            // The same button being enabled again marks the end of the run below.
            QVERIFY(!ui.generate_button->isEnabled());
        }
        // During a run its log and progress go on changing; the form's
        // fields and list must not.
        const auto state = [&ui, during_run] {
            // The first eight entries are the line edits. During a run the result is those plus
            // the folder paths, which leaves out the log and the progress.
            QStringList fields = form_state(ui);
            return during_run ? fields.mid(0, 8) + support_folder_paths(ui.support_folders_list) : fields;
        };
        // Taken after the run has started, so what is compared later is the effect of the drop and
        // not of filling in the form.
        const QStringList before = state();

        QList<QUrl> urls;
        for (const QString &entry : dropped)
            urls << (entry.contains(u"://"_s) ? QUrl(entry) : QUrl::fromLocalFile(home_.filePath(entry)));
        // The three events below keep a pointer to this object, so it has to outlive them.
        QMimeData mime;
        mime.setUrls(urls);
        mime.setText(dropped.join(u'\n'));
        // A list is a scroll area and takes its drops on the viewport, while a line edit takes
        // them itself. An unknown object name gives nullptr, which the check below catches.
        QWidget *receiver = target == u"support_folders_list"
                                ? ui.support_folders_list->viewport()
                                : static_cast<QWidget *>(window.findChild<QLineEdit *>(target));
        QVERIFY(receiver != nullptr);
        const QPoint point(6, 6);
        // Refused already on entering: that is what turns the cursor into
        // the "no" sign.
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        // Sent in the order of a real drag. The move and the drop are sent even after a refused
        // enter, so each handler has to refuse by itself.
        QDragMoveEvent move(point, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &move);
        QCOMPARE(move.isAccepted(), accepted);
        QDropEvent drop(point, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &drop);
        QCOMPARE(drop.isAccepted(), accepted);

        if (!accepted) {
            // Lets work that the drop may have queued run first; otherwise a late change would
            // slip past the comparison.
            QCoreApplication::processEvents();
            QCOMPARE(state(), before);
        } else if (target == u"support_folders_list") {
            // Waits, since the list may be filled after the drop event has returned.
            QTRY_COMPARE(support_folder_paths(ui.support_folders_list), in_home(expected));
            QTRY_COMPARE(seen.titles, boxes);
        } else if (expected.isEmpty()) {
            // Taken, but it holds nothing to fill the form with: a message
            // says why, and the form stays; the log tells what was read.
            QTRY_COMPARE(seen.titles, boxes);
            QStringList after = state();
            // Entry 11 is the log only outside a run, where state() is the full form_state(). That
            // holds here because the rows with a run are all refused and take the first branch.
            const QString log = after.takeAt(11);
            QVERIFY2(log.startsWith(u"Reading the download "_s) && log.contains(u"\nERROR: "_s), qPrintable(log));
            // The log is taken out of both lists, so the remaining twelve fixed entries and the
            // folders have to match exactly.
            QStringList unchanged = before;
            unchanged.removeAt(11);
            QCOMPARE(after, unchanged);
        } else {
            // The field may differ from what was dropped: the folder "bin" on the Binary field has
            // to end as bin/kestrel.
            QTRY_COMPARE(window.findChild<QLineEdit *>(target)->text(), home_.filePath(expected.first()));
            // A dropped binary names an unnamed application, as the picker does.
            QCOMPARE(ui.name_input->text(), target == u"binary_input" ? u"kestrel"_s : QString());
        }
        if (during_run) {
            // The run has to finish before the window and the changed PATH go away. The limit is
            // well above the usual five seconds because the validator is slow on purpose.
            QTRY_VERIFY_WITH_TIMEOUT(ui.generate_button->isEnabled(), 30000);
            // The run's own message is the only one allowed, so the refused drop has opened no
            // box.
            QTRY_COMPARE(seen.titles, QStringList({u"Deployment Complete"_s}));
        } else {
            // Compared once more for every row without a run, which also proves that a refused
            // drop stays silent.
            QCOMPARE(seen.titles, boxes);
        }
    }

    // The form is driven from the keyboard alone: Tab walks it from top to
    // bottom, and Space presses the focused button.
    void keyboard_walks_the_form_top_to_bottom()
    {
        QVERIFY(make_dir(home_.filePath(u"assets"_s)));
        MainWindow window;
        WindowWidgets ui(window);
        window.show();
        window.activateWindow();
        // Key focus exists only in an active window. Without this wait focusWidget() could be null
        // and the key clicks would have no receiver.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Has to follow the form's layout from top to bottom; a new control that takes focus
        // belongs here at its place. A button that is not found gives nullptr and fails the
        // comparison.
        const QList<QWidget *> expected{
            ui.name_input,
            ui.generic_input,
            ui.comment_input,
            ui.binary_input,
            button_with_text(&window, u"Select Binary"_s),
            ui.icon_input,
            button_with_text(&window, u"Select Icon"_s),
            ui.parent_input,
            button_with_text(&window, u"Select Folder"_s),
            ui.categories_input,
            ui.keywords_input,
            ui.terminal_combo,
            // The document types' Drop button is disabled while there are none.
            window.findChild<QLineEdit *>(u"window_class_input"_s),
            ui.support_folders_list,
            button_with_text(&window, u"Add Folder"_s),
            button_with_text(&window, u"Remove Selected"_s),
            button_with_text(&window, u"Clear Folders"_s),
            ui.overwrite_check,
            ui.launch_check,
            ui.generate_button,
            button_with_text(&window, u"Clear"_s),
            ui.log_view,
        };
        ui.name_input->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), ui.name_input);
        QList<QWidget *> walked{QApplication::focusWidget()};
        // Runs once per expected widget, starting from the name field. The 22 entries take 22 Tabs
        // and give 23 recorded widgets, the last being the name field again.
        for (qsizetype i = 1; i <= expected.size(); ++i) {
            // The receiver is looked up anew each time, as the key must go to whichever widget the
            // last Tab reached.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget();
        }
        // One more Tab after the log leads back to the first field.
        QCOMPARE(walked, expected + QList<QWidget *>{ui.name_input});

        button_with_text(&window, u"Add Folder"_s)->setFocus(Qt::TabFocusReason);
        // Must exist before Space is pressed, because the key click does not return until the
        // dialog has closed.
        DialogAnswerer answerer({home_.filePath(u"assets"_s)});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(answerer.unexpected, QStringList());
        QCOMPARE(support_folder_paths(ui.support_folders_list), QStringList({home_.filePath(u"assets"_s)}));
    }

  private:
    // Shared by all tests but started afresh for each row; paths from it are valid only between
    // init() and cleanup().
    testing::HomeFixture home_;
};

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestFormActions)
#include "test_form_actions.moc"
