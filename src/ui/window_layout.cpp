#include "ui/window_layout.h"

#include "deploy/request/request_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace launchwright {

namespace {

using namespace Qt::StringLiterals;

// The tree's texts for people, translated in this file's own context.
struct WindowLayout final {
    Q_DECLARE_TR_FUNCTIONS(launchwright::WindowLayout)
};

QLabel *make_label(const QString &text, const QString &object_name, bool word_wrap = false)
{
    auto *label = new QLabel(text);
    label->setObjectName(object_name);
    label->setWordWrap(word_wrap);
    return label;
}

// Widgets are named after the window's members, so that tests and the
// screenshot driver find them with findChild().
template <typename Widget> Widget *named(Widget *widget, const QString &object_name)
{
    widget->setObjectName(object_name);
    return widget;
}

QLineEdit *make_line_edit(const QString &object_name, const QString &placeholder = QString())
{
    auto *edit = named(new QLineEdit, object_name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

QPushButton *make_button(const QString &text, const QString &object_name)
{
    return named(new QPushButton(text), object_name);
}

// A push button as wide as the widest of its group. The three pickers stand
// one above the other, so with one width the path fields beside them end at
// one edge, whatever length each text has in the user's language. The hint
// is worked out whenever the layout asks, so it follows the style sheet's
// font as well.
class SameWidthButton final : public QPushButton {
  public:
    using QPushButton::QPushButton;

    void set_group(const QList<const SameWidthButton *> &group) { group_ = group; }

    // QPushButton's minimum hint is this hint too.
    QSize sizeHint() const override
    {
        QSize hint = QPushButton::sizeHint();
        for (const SameWidthButton *peer : group_)
            hint.setWidth(std::max(hint.width(), peer->QPushButton::sizeHint().width()));
        return hint;
    }

  private:
    QList<const SameWidthButton *> group_;
};

SameWidthButton *make_picker_button(const QString &text, const QString &object_name)
{
    return named(new SameWidthButton(text), object_name);
}

// Holds the scrolling profile rows and gives them the height of as many
// whole rows as fit in its own, each with the gap below it, so that the area
// never ends in the middle of a field (half a field looks like a field of
// half the height) and ends where the next row begins. What is left below
// stays empty. When every row fits, or not even the first, the rows take
// the whole height. It never gets less than the rows a run needs: the
// support folders and the log give way first.
class WholeRowsBox final : public QWidget {
  public:
    explicit WholeRowsBox(QScrollArea *area) : area_(area)
    {
        area_->setParent(this);
        setSizePolicy(area_->sizePolicy());
        // A row grows or shrinks when its font or style changes.
        area_->widget()->installEventFilter(this);
    }

  protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        fit();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            setMinimumHeight(rows_height(ESSENTIAL_PROFILE_ROWS));
            fit();
        }
        return QWidget::eventFilter(watched, event);
    }

  private:
    void fit() { area_->setGeometry(0, 0, width(), whole_rows_height(height())); }

    // The height that shows the first `count` rows whole, each with the gap
    // below it, as whole_rows_height() counts them.
    int rows_height(int count) const
    {
        const auto *rows = static_cast<const QFormLayout *>(area_->widget()->layout());
        int height = rows->contentsMargins().top() + area_->frameWidth() * 2;
        for (int row = 0; row < std::min(count, rows->rowCount()); ++row)
            height += row_height(rows, row) + rows->verticalSpacing();
        return height;
    }

    static int row_height(const QFormLayout *rows, int row)
    {
        int height = 0;
        for (const QFormLayout::ItemRole role :
             {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
            if (const QLayoutItem *item = rows->itemAt(row, role))
                height = std::max(height, item->minimumSize().height());
        }
        return height;
    }

    // The rows lie at their least heights whenever they scroll, which is
    // the only time one can be cut.
    int whole_rows_height(int room) const
    {
        const auto *rows = static_cast<const QFormLayout *>(area_->widget()->layout());
        const int frames = area_->frameWidth() * 2;
        int top = rows->contentsMargins().top();
        int fitted = -1;
        for (int row = 0; row < rows->rowCount(); ++row) {
            const int height = row_height(rows, row);
            if (row == rows->rowCount() - 1 && top + height + frames <= room)
                return room;
            const int next = top + height + rows->verticalSpacing();
            if (next + frames > room)
                break;
            fitted = next;
            top = next;
        }
        return fitted < 0 ? room : fitted + frames;
    }

    QScrollArea *area_;
};

// The form's card. On a short screen the support folders' explanation gives
// way (it is hidden) when the card cannot otherwise hold the profile rows a
// run needs above the support list and the buttons.
class FormPanel final : public QFrame {
  public:
    void set_yielding(QWidget *widget) { yielding_ = widget; }

  protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QFrame::resizeEvent(event);
        fit();
    }

    bool event(QEvent *event) override
    {
        const bool handled = QFrame::event(event);
        if (event->type() == QEvent::LayoutRequest)
            fit();
        return handled;
    }

  private:
    void fit()
    {
        if (yielding_ == nullptr || layout() == nullptr)
            return;
        const QMargins margins = layout()->contentsMargins();
        const int room = width() - margins.left() - margins.right();
        const int own = yielding_->heightForWidth(room);
        const int extra = (own < 0 ? yielding_->sizeHint().height() : own) + layout()->spacing();
        // Without the note no row wraps, and the layout has no height for a
        // width to give.
        const int least = layout()->hasHeightForWidth() ? layout()->totalMinimumHeightForWidth(width())
                                                        : layout()->totalMinimumSize().height();
        const int needed = least - (yielding_->isHidden() ? 0 : extra);
        const bool fits = needed + extra <= height();
        if (fits == yielding_->isHidden())
            yielding_->setVisible(fits);
    }

    QWidget *yielding_ = nullptr;
};

// A choice or number field inside the scrolling profile takes the wheel only
// when it has the focus; otherwise the wheel scrolls the profile, and a
// choice passing under the pointer stays as it was.
class WheelOnlyWithFocus final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *field = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Wheel && !field->hasFocus()) {
            // The scroll area around the field turns the wheel into
            // scrolling; it only reads the wheel's turn, not its position.
            for (QWidget *above = field->parentWidget(); above != nullptr; above = above->parentWidget()) {
                if (auto *area = qobject_cast<QAbstractScrollArea *>(above)) {
                    QCoreApplication::sendEvent(area->viewport(), event);
                    break;
                }
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// A profile row whose label is centred on its field, still right-aligned.
void add_row(QFormLayout *rows, const QString &text, QWidget *field)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The form layout gives a label the whole row's height only when it may
    // grow; otherwise it sits at the top of a taller field.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    label->setBuddy(field);
    rows->addRow(label, field);
}

// A path field with its picker button beside it, and before it `leading`
// when given.
QWidget *path_row(QLineEdit *line_edit, QPushButton *button, QWidget *leading = nullptr)
{
    auto *row = new QWidget;
    row->setObjectName(u"PathRow"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (leading != nullptr)
        layout->addWidget(leading);
    layout->addWidget(line_edit, 1);
    layout->addWidget(button);
    return row;
}

} // namespace

QFrame *build_header_card()
{
    auto *header = new QFrame;
    header->setObjectName(u"HeaderCard"_s);
    auto *header_layout = new QVBoxLayout(header);
    header_layout->setContentsMargins(24, 20, 24, 20);
    header_layout->addWidget(make_label(u"CORVANTA \u00B7 KITHARON"_s, u"Eyebrow"_s));
    header_layout->addWidget(make_label(u"Launchwright"_s, u"Heading"_s));
    header_layout->addWidget(make_label(
        WindowLayout::tr("Deploy standalone applications into organized folders, generate Linux desktop launchers, "
                         "repair executable permissions, refresh the application menu, and verify the result."),
        u"Subheading"_s, true));
    return header;
}

FormCard build_form_card()
{
    FormCard form;
    auto *panel = new FormPanel;
    form.card = panel;
    form.card->setObjectName(u"Panel"_s);
    form.card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *form_layout = new QVBoxLayout(form.card);
    form_layout->setContentsMargins(22, 20, 22, 20);
    form_layout->setSpacing(8);

    form_layout->addWidget(make_label(WindowLayout::tr("APPLICATION PROFILE"), u"SectionTitle"_s));

    // The eleven profile rows need about 460 px; at the default size they
    // all fit, and on a short screen (a 1366x768 laptop) at least the first six,
    // once the support folders and every button have their room. Squeezed,
    // the line edits would clip their text, so the rows alone scroll, and
    // everything else in the card stays in view at any size.
    auto *profile_rows = new QWidget;
    profile_rows->setObjectName(u"ProfileRows"_s);
    form.profile_scroll = named(new QScrollArea, u"profile_scroll"_s);
    form.profile_scroll->setFrameShape(QFrame::NoFrame);
    form.profile_scroll->setWidgetResizable(true);
    form.profile_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area takes whatever height the rest of the card leaves, however
    // small its share: its content scrolls instead of shrinking.
    form.profile_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // Tab goes from field to field; the window scrolls to the focused one.
    form.profile_scroll->setFocusPolicy(Qt::NoFocus);

    form.name_input = make_line_edit(u"name_input"_s, WindowLayout::tr("MyApp"));
    form.generic_input = make_line_edit(u"generic_input"_s, WindowLayout::tr("My Application"));
    form.comment_input = make_line_edit(u"comment_input"_s, WindowLayout::tr("Describe the application's purpose"));
    form.binary_input =
        make_line_edit(u"binary_input"_s, WindowLayout::tr("Select compiled binary or executable script"));
    auto *binary_button = make_picker_button(WindowLayout::tr("Select Binary"), u"binary_button"_s);
    form.icon_input = make_line_edit(u"icon_input"_s, WindowLayout::tr("Select PNG, SVG, XPM, or ICO icon"));
    auto *icon_button = make_picker_button(WindowLayout::tr("Select Icon"), u"icon_button"_s);
    // Shown only with a picture: the empty field keeps its whole width for
    // its placeholder, which in German needs all of it at the least size.
    form.icon_preview = named(new QLabel, u"icon_preview"_s);
    form.icon_preview->setFixedSize(32, 32);
    form.icon_preview->setAlignment(Qt::AlignCenter);
    form.icon_preview->hide();
    form.parent_input = make_line_edit(u"parent_input"_s);
    auto *parent_button = make_picker_button(WindowLayout::tr("Select Folder"), u"parent_button"_s);
    for (SameWidthButton *button : {binary_button, icon_button, parent_button})
        button->set_group({binary_button, icon_button, parent_button});
    form.binary_button = binary_button;
    form.icon_button = icon_button;
    form.parent_button = parent_button;
    form.categories_input = make_line_edit(u"categories_input"_s);
    form.categories_input->setText(QString::fromUtf16(DEFAULT_CATEGORIES));
    form.keywords_input = make_line_edit(u"keywords_input"_s, WindowLayout::tr("crawler;developer;utility;files;"));
    form.terminal_combo = named(new QComboBox, u"terminal_combo"_s);
    form.terminal_combo->addItems(
        {WindowLayout::tr("No"), QCoreApplication::translate("launchwright::WindowLayout", "Yes")});
    form.terminal_combo->setCurrentIndex(0);
    form.link_command_check =
        named(new QCheckBox(WindowLayout::tr("Put the command on PATH")), u"link_command_check"_s);
    form.link_command_check->setToolTip(
        WindowLayout::tr("Link the program into ~/.local/bin, so that it runs by its name in a terminal. Refused "
                         "when a command of that name is already on PATH."));
    // Offered for a command-line tool only: the download's reading shows it.
    form.link_command_check->hide();
    // In the terminal's row, which a command-line tool needs too, rather than
    // in a row of its own that would stand empty for every other program.
    auto *terminal_row = new QWidget;
    terminal_row->setObjectName(u"TerminalRow"_s);
    auto *terminal_layout = new QHBoxLayout(terminal_row);
    terminal_layout->setContentsMargins(0, 0, 0, 0);
    terminal_layout->setSpacing(12);
    terminal_layout->addWidget(form.terminal_combo, 1);
    terminal_layout->addWidget(form.link_command_check);
    form.window_class_input = make_line_edit(u"window_class_input"_s, WindowLayout::tr("Optional: the window's class"));
    form.window_class_input->setToolTip(
        WindowLayout::tr("The class (X11 WM_CLASS, Wayland app id) of the program's windows, so the taskbar shows "
                         "the launcher's icon. Left empty, the program's own entry gives it, or the launch after "
                         "generation learns it on X11."));
    form.mime_types_label = named(new QLabel, u"mime_types_label"_s);
    form.mime_types_label->setWordWrap(true);
    // The types come from a program's own entry: never read as markup.
    form.mime_types_label->setTextFormat(Qt::PlainText);
    form.mime_types_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form.mime_types_drop_button = make_button(WindowLayout::tr("Drop"), u"mime_types_drop_button"_s);
    form.mime_types_drop_button->setToolTip(
        WindowLayout::tr("Do not offer the program in \"Open with\" for these types."));
    auto *mime_types_row = new QWidget;
    mime_types_row->setObjectName(u"MimeTypesRow"_s);
    auto *mime_types_layout = new QHBoxLayout(mime_types_row);
    mime_types_layout->setContentsMargins(0, 0, 0, 0);
    mime_types_layout->addWidget(form.mime_types_label, 1);
    mime_types_layout->addWidget(form.mime_types_drop_button);

    auto *rows = new QFormLayout(profile_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(18);
    // Eleven rows, all in view at the default size (1600x900): the gaps
    // between them are kept small for it.
    rows->setVerticalSpacing(6);
    rows->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    add_row(rows, WindowLayout::tr("Application Name"), form.name_input);
    add_row(rows, WindowLayout::tr("Generic Name"), form.generic_input);
    add_row(rows, WindowLayout::tr("Description"), form.comment_input);
    add_row(rows, WindowLayout::tr("Binary"), path_row(form.binary_input, form.binary_button));
    add_row(rows, WindowLayout::tr("Icon"), path_row(form.icon_input, form.icon_button, form.icon_preview));
    add_row(rows, WindowLayout::tr("Parent Directory"), path_row(form.parent_input, form.parent_button));
    add_row(rows, WindowLayout::tr("Categories"), form.categories_input);
    add_row(rows, WindowLayout::tr("Keywords"), form.keywords_input);
    add_row(rows, WindowLayout::tr("Run in Terminal"), terminal_row);
    // Optional rows after the essential ones, so they never push those out
    // of view.
    add_row(rows, WindowLayout::tr("Window Class"), form.window_class_input);
    add_row(rows, WindowLayout::tr("Opens"), mime_types_row);
    form.profile_scroll->setWidget(profile_rows);
    // Tab or a click gives a choice the focus; then the wheel is its own.
    auto *wheel_filter = new WheelOnlyWithFocus(profile_rows);
    for (QWidget *field : profile_rows->findChildren<QWidget *>()) {
        if (qobject_cast<QComboBox *>(field) || qobject_cast<QAbstractSpinBox *>(field)) {
            field->setFocusPolicy(Qt::StrongFocus);
            field->installEventFilter(wheel_filter);
        }
    }
    form_layout->addWidget(named(new WholeRowsBox(form.profile_scroll), u"ProfileBox"_s), 1);

    form_layout->addWidget(make_label(WindowLayout::tr("INCLUDED SUPPORT FOLDERS"), u"SectionTitle"_s));
    QLabel *support_note = make_label(
        WindowLayout::tr("Add application resource directories such as assets, templates, data, plugins, or "
                         "web-content. Each folder is copied with its original name and complete internal structure."),
        u"Footnote"_s, true);
    form_layout->addWidget(support_note);
    panel->set_yielding(support_note);

    form.support_folders_list = named(new QListWidget, u"support_folders_list"_s);
    form.support_folders_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // One row of the themed list: on a short screen the list gives its
    // height to the profile rows first and scrolls.
    form.support_folders_list->setMinimumHeight(50);
    // Three rows of the themed list (each 7 + 7 px of padding around a line
    // of text, and a 1 px rule) inside its 9 px padding: more would take the
    // height the profile rows need at the default size, and a longer list
    // scrolls by itself.
    form.support_folders_list->setMaximumHeight(118);
    form.support_folders_list->setAcceptDrops(true);
    form_layout->addWidget(form.support_folders_list);

    auto *folder_buttons = new QHBoxLayout;
    form.add_folder_button = make_button(WindowLayout::tr("Add Folder"), u"add_folder_button"_s);
    form.remove_folders_button = make_button(WindowLayout::tr("Remove Selected"), u"remove_folders_button"_s);
    form.clear_folders_button = make_button(WindowLayout::tr("Clear Folders"), u"clear_folders_button"_s);
    folder_buttons->addWidget(form.add_folder_button);
    folder_buttons->addWidget(form.remove_folders_button);
    folder_buttons->addWidget(form.clear_folders_button);
    folder_buttons->addStretch(1);
    form_layout->addLayout(folder_buttons);

    auto *options = new QHBoxLayout;
    form.overwrite_check = named(new QCheckBox(WindowLayout::tr("Overwrite matching files")), u"overwrite_check"_s);
    form.overwrite_check->setChecked(false);
    form.launch_check = named(new QCheckBox(WindowLayout::tr("Launch after generation")), u"launch_check"_s);
    form.launch_check->setChecked(true);
    options->addWidget(form.overwrite_check);
    options->addWidget(form.launch_check);
    options->addStretch(1);
    form_layout->addLayout(options);

    auto *actions = new QHBoxLayout;
    // The style sheet finds this button by its object name.
    form.generate_button = make_button(WindowLayout::tr("Generate Desktop Shortcut"), u"PrimaryButton"_s);
    form.clear_button = make_button(WindowLayout::tr("Clear"), u"clear_button"_s);
    actions->addWidget(form.generate_button);
    actions->addWidget(form.clear_button);
    form_layout->addLayout(actions);
    return form;
}

OutputCard build_output_card()
{
    OutputCard output;
    output.card = new QFrame;
    output.card->setObjectName(u"Panel"_s);
    auto *output_layout = new QVBoxLayout(output.card);
    output_layout->setContentsMargins(22, 20, 22, 20);
    output_layout->setSpacing(12);
    output_layout->addWidget(make_label(WindowLayout::tr("DEPLOYMENT LOG"), u"SectionTitle"_s));
    output.log_view = named(new QPlainTextEdit, u"log_view"_s);
    output.log_view->setReadOnly(true);
    output.log_view->setPlaceholderText(WindowLayout::tr("Deployment activity will appear here..."));
    output_layout->addWidget(output.log_view, 1);
    output.progress = named(new QProgressBar, u"progress"_s);
    output.progress->setRange(0, 100);
    output.progress->setValue(0);
    output_layout->addWidget(output.progress);
    output_layout->addWidget(
        make_label(WindowLayout::tr("Launcher destination: ~/.local/share/applications/\n"
                                    "Application destination: selected parent folder / application name"),
                   u"Footnote"_s, true));
    return output;
}

QWidget *build_page(QFrame *header_card, QFrame *form_card, QFrame *output_card)
{
    auto *central = new QWidget;
    auto *page = new QHBoxLayout(central);
    page->setContentsMargins(28, 24, 28, 24);
    page->setSpacing(18);
    page->addWidget(form_card, 3);
    // The header stands above the log rather than across the window, so the
    // form has the window's whole height, and the log is what is shorter.
    auto *side = new QVBoxLayout;
    side->setSpacing(18);
    side->addWidget(header_card);
    side->addWidget(output_card, 1);
    page->addLayout(side, 2);
    return central;
}

} // namespace launchwright
