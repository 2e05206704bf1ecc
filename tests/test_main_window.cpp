/*
 * Drives the main window as a user does, by filling fields, pressing buttons and turning the
 * wheel, then checks the controls, the log, the progress bar and the files a run leaves on disk.
 * Tests build their own MainWindow inside the temporary home that init() starts, and reach its
 * controls through WindowWidgets. A press of the generate button starts a run that goes on after
 * click() returns, so a test waits in the event loop until ModalCatcher has recorded the closing
 * box. The home and any changed environment variable must be in place before the window is made,
 * and the catcher before the press.
 */
#include "app_info.h"
#include "appimage_fixture.h"
#include "deploy/request/request_form.h"
#include "deploy/run/generator_worker.h"
#include "deploy/system/process.h"
#include "deploy/system/progress.h"
#include "deploy/system/window_class.h"
#include "modal_catcher.h"
#include "test_support.h"
#include "ui/main_window.h"
#include "ui/support_list_item.h"
#include "window_widgets.h"
#include "x_server.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QImage>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::ModalCatcher;
using launchwright::testing::WindowWidgets;

namespace {

// Searches the whole tree under root and returns the first button whose text matches exactly, or
// null when none does. Two buttons with the same text cannot be told apart here; those need a
// lookup by object name.
QPushButton *button_with_text(QWidget *root, const QString &text)
{
    for (auto *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Fills the list without the folder dialog. Rows go in through append_support_folder rather than
// as plain text items, so that they are built from a Path as that function builds them.
void add_folder_item(QListWidget *list, const QString &path)
{
    append_support_folder(list, Path(path));
}

// True when the whole widget is on screen: shown, and not clipped by the
// scrolling area or the card it sits in.
bool fully_in_view(const QWidget *widget)
{
    // isVisible() alone stays true for a widget that is scrolled away, so the region decides: a
    // button of 100 x 30 px with only 20 px of its height showing has a visible region of 100 x 20
    // and fails. The first half is needed because a hidden widget of empty size would compare two
    // empty regions as equal.
    return widget->isVisible() && widget->visibleRegion() == QRegion(widget->rect());
}

} // namespace

// Qt Test runs each private slot as a test, and once per row where a slot of the same name ending
// in _data fills a table. init() and cleanup() surround every row, so rows share no files in the
// home.
class TestMainWindow : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each test row but after the _data slot that made the rows. A _data slot
    // therefore has no home to use: the icon rows hold relative names, which the test itself joins
    // to the home's path. A failure here keeps the row's test from running.
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    // Runs after the test slot has returned, failed and skipped ones included, so the windows made
    // as locals in it are destroyed before their home goes.
    void cleanup() { home_.stop(); }

    // The program names itself in main, and the window's title reads it back.
    void initTestCase()
    {
        QCoreApplication::setApplicationName(APP_NAME);
        QCoreApplication::setApplicationVersion(APP_VERSION);
    }

    void layout_and_defaults()
    {
        MainWindow window;
        WindowWidgets ui(window);
        // The title is spelled out rather than built from APP_NAME and APP_VERSION, so a new name
        // or version has to be changed here as well.
        QCOMPARE(window.windowTitle(), u"Corvanta Launchwright 0.2.1"_s);
        QCOMPARE(window.size(), QSize(1600, 900));
        QCOMPARE(window.minimumSize(), QSize(1280, 780));
        // QMainWindow's menuBar() and statusBar() create a bar when there is none, so asking
        // through them would make what is being ruled out. findChild only looks; an empty menu bar
        // is accepted too, as it shows nothing.
        QVERIFY(window.findChild<QMenuBar *>() == nullptr || window.findChild<QMenuBar *>()->actions().isEmpty());
        QVERIFY(window.findChild<QStatusBar *>() == nullptr);

        // The default parent is the home directory, which is the temporary one only because init()
        // ran before the window was made.
        QCOMPARE(ui.parent_input->text(), home_.path());
        QCOMPARE(ui.categories_input->text(), u"Utility;Development;"_s);
        QCOMPARE(ui.name_input->text(), QString());
        QCOMPARE(ui.terminal_combo->count(), 2);
        QCOMPARE(ui.terminal_combo->itemText(0), u"No"_s);
        QCOMPARE(ui.terminal_combo->itemText(1), u"Yes"_s);
        QCOMPARE(ui.terminal_combo->currentText(), u"No"_s);
        QVERIFY(ui.launch_check->isChecked());
        QVERIFY(!ui.overwrite_check->isChecked());
        QVERIFY(ui.log_view->isReadOnly());
        QCOMPARE(ui.log_view->toPlainText(), QString());
        QCOMPARE(ui.progress->value(), 0);
        QCOMPARE(ui.progress->minimum(), 0);
        QCOMPARE(ui.progress->maximum(), 100);
        QCOMPARE(ui.support_folders_list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(ui.generate_button->objectName(), u"PrimaryButton"_s);
        QCOMPARE(ui.generate_button->text(), u"Generate Desktop Shortcut"_s);
        QVERIFY(!window.current_worker());

        // The order matters below: the first panel found is taken for the form card and the second
        // for the log, as the width ratio is computed from them in that order.
        const auto panels = window.findChildren<QFrame *>(u"Panel"_s);
        QCOMPARE(panels.size(), 2);
        QVERIFY(window.findChild<QFrame *>(u"HeaderCard"_s));
        QCOMPARE(window.findChild<QLabel *>(u"Eyebrow"_s)->text(), u"CORVANTA \u00B7 KITHARON"_s);
        QCOMPARE(window.findChild<QLabel *>(u"Heading"_s)->text(), u"Launchwright"_s);
        // The titles are compared as a list, so their order in the window's object tree counts as
        // well as their texts.
        QStringList section_titles;
        for (auto *label : window.findChildren<QLabel *>(u"SectionTitle"_s))
            section_titles << label->text();
        QCOMPARE(section_titles,
                 QStringList({u"APPLICATION PROFILE"_s, u"INCLUDED SUPPORT FOLDERS"_s, u"DEPLOYMENT LOG"_s}));
        for (const QString &text : {u"Select Binary"_s, u"Select Icon"_s, u"Select Folder"_s, u"Add Folder"_s,
                                    u"Remove Selected"_s, u"Clear Folders"_s, u"Clear"_s})
            QVERIFY2(button_with_text(&window, text), qPrintable(text));

        // The form card gets three fifths of the body, the log two fifths.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Three fifths to two fifths is 1.5, and the 0.1 allowed either way absorbs rounding and
        // margins. Panels of 930 and 620 px give exactly 1.5; without the conversion to double the
        // division would give 1.
        const double ratio = double(panels.at(0)->width()) / double(panels.at(1)->width());
        QVERIFY2(ratio > 1.4 && ratio < 1.6, qPrintable(QString::number(ratio)));
        // Qt bounds a resize by the minimum size, so asking for 100 x 100 must end at 1280 x 780.
        // It also sets up the height checks that follow at the tightest allowed layout.
        window.resize(100, 100);
        QCOMPARE(window.size(), QSize(1280, 780));

        // Even at the smallest size every field keeps the height its text needs.
        QTRY_COMPARE(panels.at(0)->parentWidget()->height() > 0, true);
        // Lets pending layout and resize events arrive first; heights read before that could still
        // belong to the larger window.
        QCoreApplication::processEvents();
        for (QWidget *field : window.findChildren<QWidget *>()) {
            // Only controls that draw a line of text are measured. Labels, frames and containers
            // are passed over.
            if (!qobject_cast<QLineEdit *>(field) && !qobject_cast<QComboBox *>(field) &&
                !qobject_cast<QPushButton *>(field))
                continue;
            QVERIFY2(field->height() >= field->minimumSizeHint().height(),
                     qPrintable(u"%1 is %2 px high"_s.arg(QString::fromLatin1(field->metaObject()->className()))
                                    .arg(field->height())));
        }
    }

    // Every action of the form card is in view without scrolling, and the
    // support list shows several rows; the profile rows scroll instead, and
    // a field that takes the focus is scrolled into view.
    void every_action_is_in_view_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("in_view");
        QTest::addColumn<int>("list_rows");
        // These are object names, looked up with findChild below, so renaming a widget's object
        // breaks the row even when the window looks the same.
        const QStringList always{u"add_folder_button"_s, u"remove_folders_button"_s, u"clear_folders_button"_s,
                                 u"overwrite_check"_s,   u"launch_check"_s,          u"PrimaryButton"_s,
                                 u"clear_button"_s};
        // The three picker buttons belong to profile rows. They must be in view at the default
        // size only, since at the minimum size those rows may be scrolled away. The last column is
        // how many of the four support folders must show whole.
        QTest::newRow("default size") << QSize(1600, 900)
                                      << always + QStringList{u"binary_button"_s, u"icon_button"_s, u"parent_button"_s}
                                      << 3;
        QTest::newRow("minimum size") << QSize(1280, 780) << always << 2;
    }
    void every_action_is_in_view()
    {
        QFETCH(QSize, size);
        QFETCH(QStringList, in_view);
        QFETCH(int, list_rows);
        MainWindow window;
        WindowWidgets ui(window);
        // Four rows are more than the three that the larger size asks for, so item(row) below is
        // never null. The folders themselves are not created on disk.
        for (const QString &name : {u"assets"_s, u"templates"_s, u"data"_s, u"plugins"_s})
            add_folder_item(ui.support_folders_list, u"/srv/kestrel/"_s + name);
        window.resize(size);
        window.show();
        // Focus moves only in the active window.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Makes sure the platform granted the size asked for; otherwise the checks below would
        // measure a different layout from the one the row names.
        QCOMPARE(window.size(), size);

        for (const QString &name : in_view) {
            const QWidget *widget = window.findChild<QWidget *>(name);
            QVERIFY2(widget != nullptr, qPrintable(name));
            QVERIFY2(fully_in_view(widget), qPrintable(name));
        }
        QVERIFY(fully_in_view(ui.support_folders_list));
        for (int row = 0; row < list_rows; ++row) {
            // visualItemRect() answers in the viewport's coordinates, so it is held against the
            // viewport's rectangle and not the list's own, which includes the frame. A row cut off
            // at the bottom edge fails, as the whole rectangle must be inside.
            const QRect item = ui.support_folders_list->visualItemRect(ui.support_folders_list->item(row));
            QVERIFY2(ui.support_folders_list->viewport()->rect().contains(item), qPrintable(QString::number(row)));
        }

        // No field is squeezed below the height its text needs.
        for (QWidget *field : window.findChildren<QWidget *>()) {
            if (!qobject_cast<QLineEdit *>(field) && !qobject_cast<QComboBox *>(field) &&
                !qobject_cast<QPushButton *>(field))
                continue;
            // Stricter than the check in layout_and_defaults: the height must reach the preferred
            // sizeHint(), not just minimumSizeHint().
            QVERIFY2(field->height() >= field->sizeHint().height(),
                     qPrintable(u"%1 is %2 px high"_s.arg(field->objectName()).arg(field->height())));
        }

        // Each row's label is centred on its field.
        auto *rows = qobject_cast<QFormLayout *>(ui.profile_scroll->widget()->layout());
        QVERIFY(rows != nullptr);
        // The nine of the profile, then Window Class and Opens.
        QCOMPARE(rows->rowCount(), 11);
        // Every row must have a widget in both columns. A row that spans the form, or whose field
        // is a bare layout, would give a null pointer here, so a row with an input and a button
        // needs a widget that holds both.
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QWidget *label = rows->itemAt(row, QFormLayout::LabelRole)->widget();
            const QWidget *field = rows->itemAt(row, QFormLayout::FieldRole)->widget();
            // Both rectangles are in the coordinates of the same parent, so their centres compare
            // directly. One pixel is allowed for whole-number rounding: a field 33 px high at 0
            // has its centre at 16, while a label 16 px high centred in it spans 8 to 23 and has
            // its centre at 15.
            QVERIFY2(qAbs(label->geometry().center().y() - field->geometry().center().y()) <= 1,
                     qPrintable(qobject_cast<const QLabel *>(label)->text()));
        }

        // Whatever scrolled out of view comes back when it takes the focus,
        // from the last field up and back down again.
        const QList<QWidget *> fields{ui.name_input,    ui.generic_input,    ui.comment_input,  ui.binary_input,
                                      ui.binary_button, ui.icon_input,       ui.icon_button,    ui.parent_input,
                                      ui.parent_button, ui.categories_input, ui.keywords_input, ui.terminal_combo};
        // The twelve fields are walked backwards and then forwards, 24 steps in all, so that each
        // is reached once from below and once from above. The name field stands at the turn and
        // comes twice in a row.
        QList<QWidget *> walk(fields.rbegin(), fields.rend());
        walk += fields;
        for (QWidget *field : walk) {
            // The reason given is neither Tab nor a click, so the scrolling has to answer the
            // change of focus itself and not the key that caused it.
            field->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY2(fully_in_view(field), qPrintable(field->objectName()));
        }
    }

    // The wheel turned over the terminal choice while it lacks the focus
    // scrolls the profile and leaves the choice as it was; once the choice
    // is focused, the wheel is its own.
    void wheel_changes_only_the_focused_choice()
    {
        // The screen area set below is 736 px high, less than the 780 px that the window otherwise
        // keeps as its minimum, which is what leaves the profile too little room.
        MainWindow window;
        WindowWidgets ui(window);
        // A laptop's window, where the profile scrolls.
        window.fit_to_screen_area(QRect(0, 32, 1366, 736));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QScrollBar *scroll = ui.profile_scroll->verticalScrollBar();
        // Without a scroll range the later check that the view moved could not succeed, so a
        // layout that fits is reported here by its cause.
        QVERIFY2(scroll->maximum() > 0, "the profile does not scroll");
        ui.profile_scroll->ensureWidgetVisible(ui.terminal_combo);
        QTRY_VERIFY(fully_in_view(ui.terminal_combo));
        // Gives the focus to some other field, so that the terminal choice lacks it while the
        // first two turns are sent.
        ui.name_input->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(ui.name_input->hasFocus());
        // The offset before any turn. It must be above 0, or a turn upwards would have nowhere to
        // go.
        const int bottom = scroll->value();
        QVERIFY(bottom > 0);

        // Sends a wheel event straight to the terminal choice, whatever holds the focus. One step
        // is 120 units, the usual notch of a mouse wheel: turn(-1) gives -120, which is down, and
        // turn(1) gives 120, which is up. sendEvent() delivers before it returns, so the result
        // can be checked on the next line.
        auto turn = [&](int steps) {
            const QPointF centre = QRectF(ui.terminal_combo->rect()).center();
            QWheelEvent wheel(centre, ui.terminal_combo->mapToGlobal(centre), QPoint(), QPoint(0, 120 * steps),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(ui.terminal_combo, &wheel);
        };
        // Down over "No" would pick "Yes"; up scrolls the profile back.
        turn(-1);
        QCOMPARE(ui.terminal_combo->currentIndex(), 0);
        turn(1);
        QCOMPARE(ui.terminal_combo->currentIndex(), 0);
        // bottom was read before both turns, so this holds only if the turn up moved the view
        // further than the turn down did. The index alone would not prove the second turn: upwards
        // from the first entry there is nothing to pick.
        QVERIFY2(scroll->value() < bottom, qPrintable(u"%1 -> %2"_s.arg(bottom).arg(scroll->value())));
        QVERIFY(ui.name_input->hasFocus());

        ui.profile_scroll->ensureWidgetVisible(ui.terminal_combo);
        ui.terminal_combo->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(ui.terminal_combo->hasFocus());
        // The same turn that was passed over before now moves the choice from "No" at index 0 to
        // "Yes" at index 1, which shows that the wheel was not simply switched off.
        turn(-1);
        QCOMPARE(ui.terminal_combo->currentIndex(), 1);
    }

    // The Icon row shows the chosen picture small beside its path; what is
    // no small picture file shows nothing, and is never read whole.
    void icon_preview_shows_the_chosen_icon_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("shown");
        // Larger than the 32 px that the preview may take, so the row also shows that the picture
        // is scaled down.
        QImage square(64, 64, QImage::Format_ARGB32);
        square.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && square.save(&buffer, "PNG"));
        QTest::newRow("PNG") << u"tool.png"_s << png << true;
        QTest::newRow("SVG") << u"tool.svg"_s
                             << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'>"
                                           "<rect width='48' height='48' fill='red'/></svg>")
                             << true;
        // Over 1 MiB: not read at all.
        QTest::newRow("PNG over 1 MiB") << u"big.png"_s << png + QByteArray(1 << 20, '\0') << false;
        // A small file declaring a picture of 40000 x 40000 pixels (6 GB).
        QByteArray huge = png;
        // Writes value at offset at as four bytes, the highest first, as PNG stores its numbers.
        // 40000 is 0x9C40 and becomes 00 00 9C 40. huge is a copy, so the png used by the other
        // rows stays whole.
        const auto put = [&huge](int at, quint32 value) {
            for (int k = 0; k < 4; ++k)
                huge[at + k] = char(value >> (24 - 8 * k));
        };
        // The width lies at offset 16 and the height at 20, after the 8 bytes of signature and the
        // 8 bytes of the first chunk's length and type.
        put(16, 40000);
        put(20, 40000);
        // The header's check sum, so that only the size is wrong.
        quint32 crc = 0xffffffffU;
        // The sum covers the chunk's 4 type bytes and 13 data bytes, 17 from offset 12 on. It is
        // stored right behind them, at 12 + 17 = 29. It has to be computed after both sizes are
        // written.
        for (const char byte : huge.mid(12, 17)) {
            // The cast keeps bytes above 0x7F from being sign-extended where char is signed: 0x9C
            // would otherwise flip the upper 24 bits of the sum too.
            crc ^= quint8(byte);
            // One round per bit. 0U - (crc & 1U) is all ones when the lowest bit is set and 0 when
            // it is not, so the constant is mixed in only for a set bit, without a branch.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320U & (0U - (crc & 1U)));
        }
        put(29, ~crc);
        QTest::newRow("PNG declaring a huge picture") << u"huge.png"_s << huge << false;
        // Has the same name as the valid PNG, so only the content can tell the two apart.
        QTest::newRow("not a picture") << u"tool.png"_s << QByteArray("#!/bin/sh\n") << false;
        // Empty content means that the test writes nothing: the path leads through an archive's
        // name and no such file exists on disk.
        QTest::newRow("inside an archive") << u"Tool.tar.gz/Tool/tool.png"_s << QByteArray() << false;
        QTest::newRow("a folder") << u"icons"_s << QByteArray() << false;
    }

    void icon_preview_shows_the_chosen_icon()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, shown);
        const QString path = home_.filePath(file);
        // Three cases: the "icons" row gets a real folder, rows with content get a file, and a row
        // with neither leaves its path missing.
        if (file == u"icons")
            QVERIFY(QDir().mkpath(path));
        else if (!content.isEmpty())
            QVERIFY(testing::write_file(path, content, 0644));
        // Reading SVG is a plugin's work in Qt, so a missing plugin skips the row instead of
        // failing it.
        if (file.endsWith(u".svg") && !QImageReader::supportedImageFormats().contains("svg"))
            QSKIP("Qt's SVG image plugin is not installed");
        MainWindow window;
        WindowWidgets ui(window);
        auto *preview = window.findChild<QLabel *>(u"icon_preview"_s);
        QVERIFY(preview != nullptr);
        // Has to be announced before the text is set, since the warning comes while the picture is
        // read. Qt Test also fails the row if the message never comes, so this proves that the
        // picture was turned down for its declared size and not for a broken header.
        if (file == u"huge.png")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"exceeds the current allocation limit"_s));
        ui.icon_input->setText(path);
        // No event loop runs between setting the text and this line, so the preview has to be
        // updated within the text change itself.
        QCOMPARE(!preview->pixmap().isNull(), shown);
        if (shown) {
            // Measured in logical pixels: on a screen with a scale of 2, a preview of 32 x 32
            // holds 64 x 64 real ones.
            const QSize size = preview->pixmap().deviceIndependentSize().toSize();
            QVERIFY2(size.width() <= 32 && size.height() <= 32 && size.width() >= 16,
                     qPrintable(u"%1x%2"_s.arg(size.width()).arg(size.height())));
        }
        // Another path, or none, takes the picture away.
        ui.icon_input->clear();
        QVERIFY(preview->pixmap().isNull());
    }

    // The name and the log line are markers set beforehand; a handler that reset more than the
    // list would lose them.
    void clear_folders_touches_nothing_else()
    {
        MainWindow window;
        WindowWidgets ui(window);
        ui.name_input->setText(u"Keep"_s);
        ui.log_view->appendPlainText(u"line"_s);
        add_folder_item(ui.support_folders_list, u"/a/assets"_s);
        add_folder_item(ui.support_folders_list, u"/b/data"_s);
        button_with_text(&window, u"Clear Folders"_s)->click();
        QCOMPARE(ui.support_folders_list->count(), 0);
        QCOMPARE(ui.name_input->text(), u"Keep"_s);
        QCOMPARE(ui.log_view->toPlainText(), u"line"_s);
    }

    void invalid_configuration_changes_nothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("binary") << "binary";
        QTest::newRow("icon") << "icon";
        QTest::newRow("parent") << "parent";
    }
    void invalid_configuration_changes_nothing()
    {
        QFETCH(QString, field);
        MainWindow window;
        WindowWidgets ui(window);
        // Picks the field that the row names; anything but "binary" and "icon" falls to the parent
        // field.
        QLineEdit *edit = field == u"binary" ? ui.binary_input : field == u"icon" ? ui.icon_input : ui.parent_input;
        // The path names a user who is not expected to exist, so its "~" cannot be turned into a
        // home directory and the form is refused before a run starts.
        edit->setText(u"  ~nosuchuser-lw/apps"_s);
        ui.log_view->setPlainText(u"earlier log"_s);
        // 40 is not the bar's starting value, so a reset to 0 would show. With the earlier log it
        // proves that a refused form leaves the last run's traces alone.
        ui.progress->setValue(40);
        ModalCatcher catcher;
        ui.generate_button->click();
        QTRY_COMPARE(catcher.titles.size(), 1);
        QCOMPARE(catcher.titles.first(), u"Invalid Configuration"_s);
        QCOMPARE(catcher.icons.first(), QMessageBox::Critical);
        QVERIFY2(catcher.texts.first().contains(u"home directory"_s), qPrintable(catcher.texts.first()));
        QCOMPARE(ui.log_view->toPlainText(), u"earlier log"_s);
        QCOMPARE(ui.progress->value(), 40);
        QVERIFY(ui.generate_button->isEnabled());
        QVERIFY(!window.current_worker());
    }

    // Unlike a path that cannot be expanded, a missing name is found by the run itself. So the
    // button is disabled for a while, the log is written and the box has another title.
    void empty_form_fails_in_the_log()
    {
        MainWindow window;
        WindowWidgets ui(window);
        ModalCatcher catcher;
        ui.generate_button->click();
        // The run has started but its end arrives through the event loop, which has not run yet,
        // so the button must still be disabled here. That is what keeps a second run from being
        // started alongside the first.
        QVERIFY(!ui.generate_button->isEnabled());
        QTRY_COMPARE(catcher.titles.size(), 1);
        QCOMPARE(catcher.titles.first(), u"Generation Failed"_s);
        QCOMPARE(catcher.icons.first(), QMessageBox::Critical);
        QCOMPARE(catcher.texts.first(), u"Application name is required."_s);
        QCOMPARE(ui.log_view->toPlainText(),
                 u"Validating project configuration...\nERROR: Application name is required."_s);
        // Refused at the request's checks: the bar stays at their point.
        QCOMPARE(ui.progress->value(), progress::checked);
        QCOMPARE(ui.progress->text(), u"Refused"_s);
        QVERIFY(ui.generate_button->isEnabled());

        // A second press starts afresh: the log is cleared first.
        ui.generate_button->click();
        // The catcher keeps counting over both presses, so the second box makes it 2. The log must
        // hold the same two lines as before, not four.
        QTRY_COMPARE(catcher.titles.size(), 2);
        QCOMPARE(ui.log_view->toPlainText(),
                 u"Validating project configuration...\nERROR: Application name is required."_s);
    }

    void request_built_from_the_form()
    {
        MainWindow window;
        WindowWidgets ui(window);
        // The name has a space, a no-break space and a tab around it; all three must go while the
        // space inside stays.
        ui.name_input->setText(u" \u00A0My Tool\t"_s);
        ui.binary_input->setText(u" ~/bin/tool "_s);
        ui.icon_input->setText(QString());
        ui.parent_input->setText(u"~"_s);
        ui.categories_input->setText(u"  A;B  "_s);
        ui.keywords_input->setText(u" k1;k2 "_s);
        ui.terminal_combo->setCurrentIndex(1);
        ui.overwrite_check->setChecked(true);
        ui.launch_check->setChecked(false);
        add_folder_item(ui.support_folders_list, u"/x/assets"_s);
        add_folder_item(ui.support_folders_list, u"/y/data"_s);
        ModalCatcher catcher;
        ui.generate_button->click();
        QVERIFY(window.current_worker());
        // A reference into the worker, not a copy, so all the comparisons are made before the
        // event loop runs again and lets the run end.
        const GeneratorConfig &config = window.current_worker()->config;
        QCOMPARE(config.entry.name, u"My Tool"_s);
        // The test leaves the generic name and the comment alone, so both are derived from the
        // trimmed name.
        QCOMPARE(config.entry.generic_name, u"My Tool"_s);
        QCOMPARE(config.entry.comment, u"Launch My Tool."_s);
        QCOMPARE(config.binary_source.text(), home_.path() + u"/bin/tool"_s);
        // An empty icon field gives the path ".", not an empty text.
        QCOMPARE(config.icon_source.text(), u"."_s);
        QCOMPARE(config.parent_directory.text(), home_.path());
        // Only the ends are trimmed; no closing semicolon is added at this stage.
        QCOMPARE(config.entry.categories, u"A;B"_s);
        QCOMPARE(config.entry.keywords, u"k1;k2"_s);
        QVERIFY(config.entry.terminal);
        QVERIFY(config.overwrite);
        QVERIFY(!config.launch_after);
        QCOMPARE(config.support_folders.size(), 2u);
        QCOMPARE(config.support_folders.at(0).text(), u"/x/assets"_s);
        QCOMPARE(config.support_folders.at(1).text(), u"/y/data"_s);
        // Waits for the closing box so that the run is over before the window goes. Its title is
        // not compared, as the outcome is no concern of this test.
        QTRY_COMPARE(catcher.titles.size(), 1);
    }

    void multi_line_failure_shows_as_several_lines()
    {
        QVERIFY(testing::write_file(home_.filePath(u"tool"_s), "#!/bin/sh\n"));
        QVERIFY(testing::write_file(home_.filePath(u"icon.png"_s), "png"));
        // Puts a file into the folder that the name "My Tool" leads to. With overwrite unchecked,
        // as it is by default, a target that is not empty stops the run.
        QVERIFY(testing::write_file(home_.filePath(u"Apps/My-Tool/old"_s), "earlier"));
        MainWindow window;
        WindowWidgets ui(window);
        ui.name_input->setText(u"My Tool"_s);
        ui.binary_input->setText(home_.filePath(u"tool"_s));
        ui.icon_input->setText(home_.filePath(u"icon.png"_s));
        ui.parent_input->setText(u"~/Apps"_s);
        ModalCatcher catcher;
        ui.generate_button->click();
        QTRY_COMPARE(catcher.titles.size(), 1);
        // The log shows the resolved path, so a temporary folder reached through a symbolic link
        // has to be resolved here too.
        const QString target = QDir(home_.path()).canonicalPath() + u"/Apps/My-Tool"_s;
        // Three lines come before the failure, at 0 to 2, and its two lines follow at 3 and 4. A
        // line break inside the message must start a new block.
        QCOMPARE(ui.log_view->document()->blockCount(), 5);
        QCOMPARE(ui.log_view->document()->findBlockByNumber(3).text(),
                 u"ERROR: Target directory is not empty: "_s + target);
        QCOMPARE(ui.log_view->document()->findBlockByNumber(4).text(),
                 u"Enable overwrite to replace matching files."_s);
        // Refused after the plan, before anything was made: the bar stays
        // at the plan's point.
        QCOMPARE(ui.progress->value(), progress::planned);
        QCOMPARE(ui.progress->text(), u"Refused"_s);
    }

    void whole_run_in_the_window_data()
    {
        QTest::addColumn<int>("terminal_index");
        QTest::addColumn<QString>("terminal_line");
        QTest::newRow("Run in Terminal: No") << 0 << u"Terminal=false"_s;
        QTest::newRow("Run in Terminal: Yes") << 1 << u"Terminal=true"_s;
    }

    // A run from the filled window: the launcher says what the Run in
    // Terminal choice chose, and the support folders are copied in the
    // list's order, not the alphabet's.
    void whole_run_in_the_window()
    {
        QFETCH(int, terminal_index);
        QFETCH(QString, terminal_line);
        const QString base = QDir(home_.path()).canonicalPath();
        // Written without the execute bit on purpose; the run has to complete all the same.
        QVERIFY(testing::write_file(base + u"/build/mytool"_s, "#!/bin/sh\nexit 0\n", 0644));
        QVERIFY(testing::write_file(base + u"/art/mytool.png"_s, "png"));
        QVERIFY(testing::write_file(base + u"/build/zeta/z.txt"_s, "z"));
        QVERIFY(testing::write_file(base + u"/build/assets/a.txt"_s, "a"));
        QVERIFY(QDir().mkpath(base + u"/tools"_s));
        // PATH holds nothing but an empty folder, so the desktop-file tools cannot be found
        // whatever the machine has installed. The log's last line depends on it.
        testing::ScopedEnv path("PATH", QFile::encodeName(base + u"/tools"_s));
        MainWindow window;
        WindowWidgets ui(window);
        ui.name_input->setText(u"My Tool"_s);
        ui.binary_input->setText(u"~/build/mytool"_s);
        ui.icon_input->setText(u"~/art/mytool.png"_s);
        ui.parent_input->setText(u"~/Apps"_s);
        ui.launch_check->setChecked(false);
        ui.terminal_combo->setCurrentIndex(terminal_index);
        // zeta goes in before assets, so a run that sorted the folders would show in the log as
        // the wrong order.
        add_folder_item(ui.support_folders_list, base + u"/build/zeta"_s);
        add_folder_item(ui.support_folders_list, base + u"/build/assets"_s);
        ModalCatcher catcher;
        ui.generate_button->click();
        // A whole run copies files and may start other programs, so it gets 30 seconds instead of
        // QTRY_COMPARE's usual five.
        QTRY_COMPARE_WITH_TIMEOUT(catcher.titles.size(), 1, 30000);
        QCOMPARE(catcher.titles.first(), u"Deployment Complete"_s);
        QCOMPARE(catcher.icons.first(), QMessageBox::Information);
        const QString launcher = base + u"/.local/share/applications/My-Tool.desktop"_s;
        QCOMPARE(
            catcher.texts.first(),
            u"Shortcut generated successfully.\n\nApplication: %1/Apps/My-Tool\nLauncher: %2"_s.arg(base, launcher));
        QCOMPARE(ui.progress->value(), 100);
        QVERIFY(ui.generate_button->isEnabled());
        const QStringList log = ui.log_view->toPlainText().split(u'\n');
        QCOMPARE(log.size(), 12);
        QCOMPARE(log.first(), u"Validating project configuration..."_s);
        QCOMPARE(log.mid(5, 3), QStringList({u"Copying 2 support folder(s)..."_s, u"Copying support folder: zeta"_s,
                                             u"Copying support folder: assets"_s}));
        QCOMPARE(log.last(), u"update-desktop-database not found; menu refresh skipped."_s);
        QVERIFY(QFileInfo(base + u"/Apps/My-Tool/zeta/z.txt"_s).isFile());
        QVERIFY(QFileInfo(base + u"/Apps/My-Tool/assets/a.txt"_s).isFile());
        const QList<QByteArray> lines = testing::read_file(launcher).split('\n');
        QVERIFY2(lines.contains(terminal_line.toUtf8()), lines.join('\n').constData());
        // Both counts together must be 1: the key stands there once, and the opposite value is not
        // there beside it.
        QCOMPARE(lines.count(QByteArray("Terminal=true")) + lines.count(QByteArray("Terminal=false")), 1);
    }

    // The typical run as the form starts it: the default categories, Launch
    // after generation left checked, a script that ends at once, the
    // desktop-file tools installed and an X11 display. The log is exactly the
    // typical run's (no validator hint on the default categories, nothing on
    // a window class), the bar passes the run's points, and the success box
    // follows the launch at once.
    void typical_run_with_a_display()
    {
        if (!find_program(u"desktop-file-validate"_s) || !find_program(u"update-desktop-database"_s))
            QSKIP("desktop-file-utils is not installed (scripts/install-deps test)");
        testing::XServer server;
        // start() returns the reason it failed, and an empty text when the server is up.
        if (const QString why = server.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // Declared after the server and before the window, so on leaving the test the window goes
        // first, then the variable is restored, and the server ends last.
        testing::ScopedEnv display("DISPLAY", server.display());
        const QString base = QDir(home_.path()).canonicalPath();
        QVERIFY(testing::write_file(base + u"/build/mytool"_s, "#!/bin/sh\nexit 0\n", 0644));
        QVERIFY(testing::write_file(base + u"/build/mytool.png"_s, testing::tiny_png()));
        QVERIFY(testing::write_file(base + u"/build/assets/a.txt"_s, "a"));
        // Made before the window, so that they outlive its signals.
        std::vector<int> values;
        std::optional<std::chrono::steady_clock::time_point> launched;
        MainWindow window;
        WindowWidgets ui(window);
        QVERIFY(ui.launch_check->isChecked());
        QCOMPARE(ui.categories_input->text(), QString::fromUtf16(DEFAULT_CATEGORIES));
        ui.name_input->setText(u"My Tool"_s);
        ui.binary_input->setText(u"~/build/mytool"_s);
        ui.icon_input->setText(u"~/build/mytool.png"_s);
        ui.parent_input->setText(u"~/Apps"_s);
        add_folder_item(ui.support_folders_list, base + u"/build/assets"_s);
        connect(ui.progress, &QProgressBar::valueChanged, ui.progress,
                [&values](int value) { values.push_back(value); });
        // The signal comes with every change of the log, so the time is taken only once, when the
        // launch line is the last one. Later lines leave it as it is.
        connect(ui.log_view, &QPlainTextEdit::textChanged, ui.log_view, [&launched, view = ui.log_view] {
            if (!launched && view->toPlainText().endsWith(u"Launching application for verification..."_s))
                launched = std::chrono::steady_clock::now();
        });

        ModalCatcher catcher;
        ui.generate_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.titles.size(), 1, 30000);
        QCOMPARE(catcher.titles.first(), u"Deployment Complete"_s);
        const QString target = base + u"/Apps/My-Tool"_s;
        const QString launcher = base + u"/.local/share/applications/My-Tool.desktop"_s;
        QCOMPARE(ui.log_view->toPlainText().split(u'\n'), testing::typical_log(target, launcher, true));
        // Copying reports further values between the points; with those dropped, exactly these
        // eight must remain, in this order.
        QCOMPARE(testing::without_copy_reports(values, {5, 15, 25, 45, 65, 78, 92, 100}),
                 std::vector<int>({5, 15, 25, 45, 65, 78, 92, 100}));
        QVERIFY(launched);
        const auto after_launch =
            std::chrono::duration_cast<std::chrono::milliseconds>(catcher.shown_at.first() - *launched);
        // The script ends at once, so the box must follow without a fixed wait for it. A launch
        // line at 2.000 s and a box at 2.120 s give 120 ms, well under the limit.
        QVERIFY2(after_launch.count() < 500, qPrintable(QString::number(after_launch.count())));
    }

    // A window class the run learned from the started program's window
    // shows in its field, so that the next run writes it as well.
    void learned_window_class_shows_in_its_field()
    {
#ifndef LAUNCHWRIGHT_X11_WINDOW_PROGRAM
        QSKIP("the X11 window program is not built (libxcb was not found)");
#else
        // The test program having been built does not mean that the window code can read X11
        // windows, so that is asked separately.
        if (!window_class_reading_available())
            QSKIP("This build reads no X11 windows (libxcb was not found).");
        testing::XServer server;
        if (const QString why = server.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        testing::ScopedEnv display("DISPLAY", server.display());
        const QString binary = home_.filePath(u"build/window-app"_s);
        QVERIFY(QDir().mkpath(home_.filePath(u"build"_s)));
        QVERIFY(QFile::copy(QStringLiteral(LAUNCHWRIGHT_X11_WINDOW_PROGRAM), binary));
        // The rights are set explicitly, so that the copy can be run whatever rights the original
        // had.
        QVERIFY(QFile::setPermissions(binary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(testing::write_file(home_.filePath(u"build/tool.png"_s), testing::tiny_png()));

        MainWindow window;
        WindowWidgets ui(window);
        auto *window_class = window.findChild<QLineEdit *>(u"window_class_input"_s);
        QVERIFY(window_class != nullptr);
        ui.name_input->setText(u"My Tool"_s);
        ui.binary_input->setText(binary);
        ui.icon_input->setText(home_.filePath(u"build/tool.png"_s));
        ui.parent_input->setText(home_.filePath(u"Apps"_s));
        // The class can only be learned from a window that the run opens, so the program must be
        // launched.
        QVERIFY(ui.launch_check->isChecked());
        ModalCatcher catcher;
        ui.generate_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.titles.size(), 1, 30000);
        QCOMPARE(catcher.titles.first(), u"Deployment Complete"_s);
        QVERIFY(ui.log_view->toPlainText().contains(u"Window class recorded: Org.Example.WindowTest"_s));
        // The test never types a class, so the text can only have come from the run.
        QCOMPARE(window_class->text(), u"Org.Example.WindowTest"_s);
#endif
    }

    // The window as a user meets it: shown on the platform the session gives
    // (the test command runs this once more natively on Wayland, and says so
    // in LAUNCHWRIGHT_EXPECT_PLATFORM), filled by typing, and deployed.
    void shown_window_fills_and_deploys()
    {
        const QString base = QDir(home_.path()).canonicalPath();
        QVERIFY(testing::write_file(base + u"/build/mytool"_s, "#!/bin/sh\nexit 0\n", 0755));
        QVERIFY(testing::write_file(base + u"/art/mytool.png"_s, "png"));
        QVERIFY(QDir().mkpath(base + u"/tools"_s));
        testing::ScopedEnv path("PATH", QFile::encodeName(base + u"/tools"_s));
        MainWindow window;
        WindowWidgets ui(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Without the variable any platform will do. With it, a silent fallback to another
        // platform fails the test.
        if (const QString expected = qEnvironmentVariable("LAUNCHWRIGHT_EXPECT_PLATFORM"); !expected.isEmpty())
            QCOMPARE(QGuiApplication::platformName(), expected);

        // Letters beyond ASCII arrive as an input method commits them.
        QTest::keyClicks(ui.name_input, u"Gr"_s);
        // The name is entered in three parts: "Gr" by keys, "öß" as committed text, and "e" by
        // keys again, which must add up to "Größe" in the right order.
        QInputMethodEvent umlauts;
        umlauts.setCommitString(u"öß"_s);
        QApplication::sendEvent(ui.name_input, &umlauts);
        QTest::keyClicks(ui.name_input, u"e"_s);
        QCOMPARE(ui.name_input->text(), u"Größe"_s);
        QTest::keyClicks(ui.binary_input, u"~/build/mytool"_s);
        QTest::keyClicks(ui.icon_input, u"~/art/mytool.png"_s);
        // The field starts out with the home directory, and typed keys would be added to that
        // text.
        ui.parent_input->clear();
        // A long parent with hyphens: the success box must not break its
        // path at one while the screen has room for the whole line.
        QTest::keyClicks(ui.parent_input, u"~/Programme-aus-dem-Netz-und-selbst-gebaute"_s);
        QTest::mouseClick(ui.launch_check, Qt::LeftButton);
        QVERIFY(!ui.launch_check->isChecked());
        ModalCatcher catcher;
        QTest::mouseClick(ui.generate_button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(catcher.titles.size(), 1, 30000);
        QCOMPARE(catcher.titles.first(), u"Deployment Complete"_s);
        // One box was shown, so the list has a single entry, and it must say that the lines were
        // kept whole.
        QCOMPARE(catcher.lines_whole, QList<bool>{true});
        QCOMPARE(ui.progress->value(), 100);
        // The folder and the launcher keep the umlaut and the ß of the name, while the binary
        // keeps its own file name.
        QVERIFY(QFileInfo(base + u"/Programme-aus-dem-Netz-und-selbst-gebaute/Größe/mytool"_s).isFile());
        QVERIFY(QFileInfo(base + u"/.local/share/applications/Größe.desktop"_s).isFile());
    }

    void closing_during_a_run_stops_it()
    {
        const QString base = QDir(home_.path()).canonicalPath();
        QVERIFY(testing::write_file(base + u"/build/mytool"_s, "#!/bin/sh\nexit 0\n", 0755));
        QVERIFY(testing::write_file(base + u"/art/mytool.png"_s, "png"));
        // A slow validator keeps the run going while the window goes away.
        QVERIFY(testing::write_slow_validator(base + u"/tools"_s, testing::written_launcher_only,
                                              "touch \"$HOME/validated\"\n"));
        // The slow validator's folder comes first, so it is found before an installed one. The
        // system folders stay in PATH because its script calls programs such as touch.
        testing::ScopedEnv path("PATH", QFile::encodeName(base + u"/tools:/usr/bin:/bin"_s));
        // Outlives the window, so a box opened while or after the window goes would still be
        // counted.
        ModalCatcher catcher;
        {
            // Held in an inner scope so that the window is destroyed, not just closed, before the
            // checks that follow.
            auto window = std::make_unique<MainWindow>();
            WindowWidgets ui(*window);
            ui.name_input->setText(u"My Tool"_s);
            ui.binary_input->setText(base + u"/build/mytool"_s);
            ui.icon_input->setText(base + u"/art/mytool.png"_s);
            ui.launch_check->setChecked(false);
            window->show();
            ui.generate_button->click();
            // Closing waits until the run has reached the launcher. A window closed earlier could
            // leave no launcher for the check below to find.
            QTRY_VERIFY(ui.log_view->toPlainText().contains(u"Writing desktop launcher..."_s));
            window->close();
        }
        // The window's end stopped the run: the validator was ended before it
        // got further, and the launcher written before it stays.
        QVERIFY(!QFileInfo::exists(base + u"/validated"_s));
        QVERIFY(QFileInfo::exists(base + u"/.local/share/applications/My-Tool.desktop"_s));
        // Delivers whatever the ended run may have left queued; a late result that opened a box
        // would show in the count.
        QCoreApplication::processEvents();
        QCOMPARE(catcher.titles.size(), 0);
    }

  private:
    // One fixture for all tests, started and stopped around each row, so its path is to be read
    // inside a test and not kept from one to the next.
    testing::HomeFixture home_;
};

// Makes a QApplication before any test runs, which widgets need.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
