#include "ui/window_layout.h"

#include "deploy/request_form.h"

#include <QCheckBox>
#include <QComboBox>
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
#include <QVBoxLayout>

namespace launchwright {

namespace {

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

// A path field with its picker button beside it.
QWidget *path_row(QLineEdit *line_edit, QPushButton *button)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("PathRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(line_edit, 1);
    layout->addWidget(button);
    return row;
}

} // namespace

QFrame *build_header_card()
{
    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("HeaderCard"));
    auto *header_layout = new QVBoxLayout(header);
    header_layout->setContentsMargins(24, 20, 24, 20);
    header_layout->addWidget(make_label(QStringLiteral("CORVANTA \u00B7 KITHARON"), QStringLiteral("Eyebrow")));
    header_layout->addWidget(make_label(QStringLiteral("Launchwright"), QStringLiteral("Heading")));
    header_layout->addWidget(make_label(
        QStringLiteral("Deploy standalone applications into organized folders, generate Linux desktop launchers, "
                       "repair executable permissions, refresh the application menu, and verify the result."),
        QStringLiteral("Subheading"), true));
    return header;
}

FormCard build_form_card()
{
    FormCard form;
    form.card = new QFrame;
    form.card->setObjectName(QStringLiteral("Panel"));
    form.card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *form_layout = new QVBoxLayout(form.card);
    form_layout->setContentsMargins(22, 20, 22, 20);
    form_layout->setSpacing(14);

    form_layout->addWidget(make_label(QStringLiteral("APPLICATION PROFILE"), QStringLiteral("SectionTitle")));

    // The nine profile rows need about 420 px; at the default size about 330
    // are left for them and at the minimum size about 150, once the support
    // folders and every button have their room. Squeezed, the line edits
    // would clip their text, so the rows alone scroll, and everything else
    // in the card stays in view at any size.
    auto *profile_rows = new QWidget;
    profile_rows->setObjectName(QStringLiteral("ProfileRows"));
    form.profile_scroll = named(new QScrollArea, QStringLiteral("profile_scroll"));
    form.profile_scroll->setFrameShape(QFrame::NoFrame);
    form.profile_scroll->setWidgetResizable(true);
    form.profile_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area takes whatever height the rest of the card leaves, however
    // small its share: its content scrolls instead of shrinking.
    form.profile_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // Tab goes from field to field; the window scrolls to the focused one.
    form.profile_scroll->setFocusPolicy(Qt::NoFocus);

    form.name_input = make_line_edit(QStringLiteral("name_input"), QStringLiteral("MyApp"));
    form.generic_input = make_line_edit(QStringLiteral("generic_input"), QStringLiteral("My Application"));
    form.comment_input =
        make_line_edit(QStringLiteral("comment_input"), QStringLiteral("Describe the application's purpose"));
    form.binary_input =
        make_line_edit(QStringLiteral("binary_input"), QStringLiteral("Select compiled binary or executable script"));
    form.binary_button = make_button(QStringLiteral("Select Binary"), QStringLiteral("binary_button"));
    form.icon_input = make_line_edit(QStringLiteral("icon_input"), QStringLiteral("Select PNG, SVG, XPM, or ICO icon"));
    form.icon_button = make_button(QStringLiteral("Select Icon"), QStringLiteral("icon_button"));
    form.parent_input = make_line_edit(QStringLiteral("parent_input"));
    form.parent_button = make_button(QStringLiteral("Select Folder"), QStringLiteral("parent_button"));
    form.categories_input = make_line_edit(QStringLiteral("categories_input"));
    form.categories_input->setText(QString::fromUtf16(DEFAULT_CATEGORIES));
    form.keywords_input =
        make_line_edit(QStringLiteral("keywords_input"), QStringLiteral("crawler;developer;utility;files;"));
    form.terminal_combo = named(new QComboBox, QStringLiteral("terminal_combo"));
    form.terminal_combo->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
    form.terminal_combo->setCurrentIndex(0);

    auto *rows = new QFormLayout(profile_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(18);
    rows->setVerticalSpacing(11);
    rows->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    add_row(rows, QStringLiteral("Application Name"), form.name_input);
    add_row(rows, QStringLiteral("Generic Name"), form.generic_input);
    add_row(rows, QStringLiteral("Description"), form.comment_input);
    add_row(rows, QStringLiteral("Binary"), path_row(form.binary_input, form.binary_button));
    add_row(rows, QStringLiteral("Icon"), path_row(form.icon_input, form.icon_button));
    add_row(rows, QStringLiteral("Parent Directory"), path_row(form.parent_input, form.parent_button));
    add_row(rows, QStringLiteral("Categories"), form.categories_input);
    add_row(rows, QStringLiteral("Keywords"), form.keywords_input);
    add_row(rows, QStringLiteral("Run in Terminal"), form.terminal_combo);
    form.profile_scroll->setWidget(profile_rows);
    form_layout->addWidget(form.profile_scroll, 1);

    form_layout->addWidget(make_label(QStringLiteral("INCLUDED SUPPORT FOLDERS"), QStringLiteral("SectionTitle")));
    form_layout->addWidget(make_label(
        QStringLiteral("Add application resource directories such as assets, templates, data, plugins, or web-content. "
                       "Each folder is copied with its original name and complete internal structure."),
        QStringLiteral("Footnote"), true));

    form.support_folders_list = named(new QListWidget, QStringLiteral("support_folders_list"));
    form.support_folders_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    form.support_folders_list->setMinimumHeight(105);
    // Three rows of the themed list (each 7 + 7 px of padding around a line
    // of text, and a 1 px rule) inside its 9 px padding: more would take the
    // height the profile rows need at the default size, and a longer list
    // scrolls by itself.
    form.support_folders_list->setMaximumHeight(118);
    form.support_folders_list->setAcceptDrops(true);
    form_layout->addWidget(form.support_folders_list);

    auto *folder_buttons = new QHBoxLayout;
    form.add_folder_button = make_button(QStringLiteral("Add Folder"), QStringLiteral("add_folder_button"));
    form.remove_folders_button =
        make_button(QStringLiteral("Remove Selected"), QStringLiteral("remove_folders_button"));
    form.clear_folders_button = make_button(QStringLiteral("Clear Folders"), QStringLiteral("clear_folders_button"));
    folder_buttons->addWidget(form.add_folder_button);
    folder_buttons->addWidget(form.remove_folders_button);
    folder_buttons->addWidget(form.clear_folders_button);
    folder_buttons->addStretch(1);
    form_layout->addLayout(folder_buttons);

    auto *options = new QHBoxLayout;
    form.overwrite_check =
        named(new QCheckBox(QStringLiteral("Overwrite matching files")), QStringLiteral("overwrite_check"));
    form.overwrite_check->setChecked(false);
    form.launch_check = named(new QCheckBox(QStringLiteral("Launch after generation")), QStringLiteral("launch_check"));
    form.launch_check->setChecked(true);
    options->addWidget(form.overwrite_check);
    options->addWidget(form.launch_check);
    options->addStretch(1);
    form_layout->addLayout(options);

    auto *actions = new QHBoxLayout;
    // The style sheet finds this button by its object name.
    form.generate_button = make_button(QStringLiteral("Generate Desktop Shortcut"), QStringLiteral("PrimaryButton"));
    form.clear_button = make_button(QStringLiteral("Clear"), QStringLiteral("clear_button"));
    actions->addWidget(form.generate_button);
    actions->addWidget(form.clear_button);
    form_layout->addLayout(actions);
    return form;
}

OutputCard build_output_card()
{
    OutputCard output;
    output.card = new QFrame;
    output.card->setObjectName(QStringLiteral("Panel"));
    auto *output_layout = new QVBoxLayout(output.card);
    output_layout->setContentsMargins(22, 20, 22, 20);
    output_layout->setSpacing(12);
    output_layout->addWidget(make_label(QStringLiteral("DEPLOYMENT LOG"), QStringLiteral("SectionTitle")));
    output.log_view = named(new QPlainTextEdit, QStringLiteral("log_view"));
    output.log_view->setReadOnly(true);
    output.log_view->setPlaceholderText(QStringLiteral("Deployment activity will appear here..."));
    output_layout->addWidget(output.log_view, 1);
    output.progress = named(new QProgressBar, QStringLiteral("progress"));
    output.progress->setRange(0, 100);
    output.progress->setValue(0);
    output_layout->addWidget(output.progress);
    output_layout->addWidget(
        make_label(QStringLiteral("Launcher destination: ~/.local/share/applications/\n"
                                  "Application destination: selected parent folder / application name"),
                   QStringLiteral("Footnote"), true));
    return output;
}

QWidget *build_page(QFrame *header_card, QFrame *form_card, QFrame *output_card)
{
    auto *central = new QWidget;
    auto *page = new QVBoxLayout(central);
    page->setContentsMargins(28, 24, 28, 24);
    page->setSpacing(18);
    page->addWidget(header_card);
    auto *body = new QHBoxLayout;
    body->setSpacing(18);
    page->addLayout(body, 1);
    body->addWidget(form_card, 3);
    body->addWidget(output_card, 2);
    return central;
}

} // namespace launchwright
