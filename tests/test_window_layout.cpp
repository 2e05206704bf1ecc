// The widget tree as a user sees it at the window's two sizes, in English
// and in German, whose texts run a third longer: no text is cut or elided,
// the path fields end at one edge, and the scrolling profile ends on a whole
// row.

#include "test_support.h"
#include "ui/main_window.h"
#include "window_widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTranslator>

#include <memory>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::HomeFixture;
using launchwright::testing::WindowWidgets;

namespace {

// Where a widget is, in the window's coordinates.
QRect in_window(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// True when the whole widget is on screen: shown, and not clipped by the
// scrolling area or the card it sits in.
bool fully_in_view(const QWidget *widget)
{
    return widget->isVisible() && widget->visibleRegion() == QRegion(widget->rect());
}

QString describe(const QWidget *widget, const QString &text)
{
    return u"%1 \"%2\""_s.arg(QString::fromLatin1(widget->metaObject()->className()), text);
}

// The width a line edit has for its text: inside its frame, the style
// sheet's padding, its text margins and the two pixels QLineEdit keeps on
// each side of the text.
int text_room(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    return contents.marginsRemoved(edit->textMargins()).width() - 2 * 2;
}

} // namespace

class TestWindowLayout : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup()
    {
        if (german_) {
            QCoreApplication::removeTranslator(german_.get());
            german_.reset();
        }
        home_.stop();
    }

    // On a laptop screen the rows a run needs and their pickers are in view
    // without scrolling, with the buttons below them, in both languages; on
    // a screen that holds the usual size, every row is (-1), the optional
    // ones at the end too.
    void run_rows_in_view_data()
    {
        QTest::addColumn<bool>("german");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("rows");
        for (const bool german : {false, true}) {
            const char *language = german ? "German" : "English";
            QTest::addRow("%s, 1366x768, 32 px panel", language) << german << QRect(0, 32, 1366, 736) << 6;
            QTest::addRow("%s, 1280x780, 32 px panel", language) << german << QRect(0, 32, 1280, 748) << 6;
            QTest::addRow("%s, 1600x900 window", language) << german << QRect(0, 32, 1920, 1048) << -1;
        }
    }
    void run_rows_in_view()
    {
        QFETCH(bool, german);
        QFETCH(QRect, available);
        QFETCH(int, rows);
        if (german)
            QVERIFY(install_german());
        MainWindow window;
        WindowWidgets ui(window);
        window.fit_to_screen_area(available);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();

        QCOMPARE(ui.profile_scroll->verticalScrollBar()->value(), 0);
        const auto *form = qobject_cast<QFormLayout *>(ui.profile_scroll->widget()->layout());
        QVERIFY(form != nullptr);
        if (rows < 0)
            rows = form->rowCount();
        for (int row = 0; row < rows; ++row) {
            QList<QWidget *> parts{form->itemAt(row, QFormLayout::LabelRole)->widget()};
            QWidget *field = form->itemAt(row, QFormLayout::FieldRole)->widget();
            // A path row holds its field and picker in a layout of its own,
            // and the terminal's row a choice that shows only for some
            // programs.
            if (const QLayout *inside = field->layout()) {
                for (int k = 0; k < inside->count(); ++k) {
                    if (!inside->itemAt(k)->widget()->isHidden())
                        parts << inside->itemAt(k)->widget();
                }
            } else {
                parts << field;
            }
            // The icon's picture shows only once there is one.
            parts.removeIf([](const QWidget *part) { return part->objectName() == u"icon_preview"_s; });
            for (const QWidget *part : parts)
                QVERIFY2(fully_in_view(part), qPrintable(u"row %1: %2 shows %3 px of %4"_s.arg(row)
                                                             .arg(part->objectName())
                                                             .arg(part->visibleRegion().boundingRect().height())
                                                             .arg(part->height())));
        }
        for (const QWidget *action :
             QList<QWidget *>{ui.generate_button, ui.overwrite_check, ui.launch_check, ui.support_folders_list})
            QVERIFY2(fully_in_view(action), qPrintable(action->objectName()));
        if (rows == form->rowCount())
            QCOMPARE(ui.profile_scroll->verticalScrollBar()->maximum(), 0);
    }

    void texts_fit_data()
    {
        // "command_tool": the profile is a command-line tool's, for which
        // the terminal's row also offers to put the command on PATH.
        QTest::addColumn<bool>("german");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("command_tool");
        QTest::newRow("English, default size") << false << QSize(1600, 900) << false;
        QTest::newRow("English, minimum size") << false << QSize(1280, 780) << false;
        QTest::newRow("German, default size") << true << QSize(1600, 900) << false;
        QTest::newRow("German, minimum size") << true << QSize(1280, 780) << false;
        QTest::newRow("English, minimum size, a command-line tool") << false << QSize(1280, 780) << true;
        QTest::newRow("German, minimum size, a command-line tool") << true << QSize(1280, 780) << true;
    }

    void texts_fit()
    {
        QFETCH(bool, german);
        QFETCH(QSize, size);
        QFETCH(bool, command_tool);
        if (german)
            QVERIFY(install_german());
        MainWindow window;
        WindowWidgets ui(window);
        QCOMPARE(ui.generate_button->text(), german ? u"Starter erzeugen"_s : u"Generate Desktop Shortcut"_s);
        // As reading a command-line tool's download shows it.
        auto *link_check = window.findChild<QCheckBox *>(u"link_command_check"_s);
        QVERIFY(link_check != nullptr);
        QVERIFY(link_check->isHidden());
        link_check->setVisible(command_tool);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), size);
        QCoreApplication::processEvents();

        int labels = 0;
        for (const QLabel *label : window.findChildren<QLabel *>()) {
            if (!label->isVisibleTo(&window) || label->text().isEmpty())
                continue;
            ++labels;
            if (label->wordWrap()) {
                QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                         qPrintable(describe(label, label->text())));
            } else {
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(describe(label, label->text())));
            }
        }
        // The section titles, the header's three, the eleven row labels,
        // the document types' text and the two footnotes.
        QCOMPARE(labels, 20);

        int buttons = 0;
        for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(&window))
                continue;
            ++buttons;
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(describe(button, button->text())));
            QVERIFY2(button->height() >= button->sizeHint().height(), qPrintable(describe(button, button->text())));
        }
        // With the document types' Drop button.
        QCOMPARE(buttons, command_tool ? 12 : 11);

        for (const QGroupBox *group : window.findChildren<QGroupBox *>()) {
            if (group->isVisibleTo(&window))
                QVERIFY2(group->width() >= group->minimumSizeHint().width(),
                         qPrintable(describe(group, group->title())));
        }

        // A placeholder tells what goes in the field: it is shown whole.
        for (const QLineEdit *edit : window.findChildren<QLineEdit *>()) {
            if (edit->placeholderText().isEmpty())
                continue;
            const int needed = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
            QVERIFY2(needed <= text_room(edit),
                     qPrintable(u"%1 needs %2 px, has %3"_s.arg(describe(edit, edit->placeholderText()))
                                    .arg(needed)
                                    .arg(text_room(edit))));
        }

        // The three pickers are as wide as the widest, so the fields beside
        // them end at one edge.
        const int picker_width = ui.binary_button->width();
        QVERIFY(picker_width >= ui.binary_button->QPushButton::sizeHint().width());
        QCOMPARE(ui.icon_button->width(), picker_width);
        QCOMPARE(ui.parent_button->width(), picker_width);
        const int field_edge = in_window(ui.binary_input).right();
        QCOMPARE(in_window(ui.icon_input).right(), field_edge);
        QCOMPARE(in_window(ui.parent_input).right(), field_edge);
        QCOMPARE(in_window(ui.binary_button).right(), in_window(ui.parent_button).right());

        // The profile shows whole rows: the visible part ends where a row
        // begins, so the rows above it are whole and it is wholly out of view.
        QWidget *viewport = ui.profile_scroll->viewport();
        const auto *rows = qobject_cast<QFormLayout *>(ui.profile_scroll->widget()->layout());
        QVERIFY(rows != nullptr);
        QCOMPARE(ui.profile_scroll->verticalScrollBar()->value(), 0);
        // Where every row fits, nothing is cut.
        if (ui.profile_scroll->verticalScrollBar()->maximum() == 0)
            return;
        QList<int> tops;
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QRect label = rows->itemAt(row, QFormLayout::LabelRole)->geometry();
            const QRect field = rows->itemAt(row, QFormLayout::FieldRole)->geometry();
            tops << std::min(label.top(), field.top());
        }
        QStringList starts;
        for (const int top : tops)
            starts << QString::number(top);
        const qsizetype next_row = tops.indexOf(viewport->height());
        QVERIFY2(
            next_row > 0,
            qPrintable(
                u"the viewport is %1 px high, rows begin at %2"_s.arg(viewport->height()).arg(starts.join(u", "_s))));
        // At the minimum size as much as at the usual one, more than one row
        // is in view.
        QVERIFY2(next_row >= 2, qPrintable(QString::number(next_row)));
    }

  private:
    // The catalogue the programs load for a German session.
    bool install_german()
    {
        german_ = std::make_unique<QTranslator>();
        return german_->load(u":/i18n/launchwright_de.qm"_s) && QCoreApplication::installTranslator(german_.get());
    }

    HomeFixture home_;
    std::unique_ptr<QTranslator> german_;
};

QTEST_MAIN(TestWindowLayout)
#include "test_window_layout.moc"
