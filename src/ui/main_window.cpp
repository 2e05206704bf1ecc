#include "main_window.h"

#include "app_info.h"
#include "generator_worker.h"
#include "path.h"
#include "request_form.h"

#include <QCheckBox>
#include <QCloseEvent>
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

QLineEdit *make_line_edit(const QString &placeholder = QString())
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(APP_NAME + u' ' + APP_VERSION);
    resize(1600, 900);
    setMinimumSize(1280, 780);
    _build_ui();
    _apply_theme();
}

MainWindow::~MainWindow()
{
    // A run still going when the window closes finishes its work: the thread
    // may not be destroyed while it runs.
    _release_worker();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The engine ends at its next safe point (a running desktop-file tool is
    // terminated) and what it has done stays done. Its last report, already
    // queued, is dropped: a message box for a closed window would keep the
    // program open.
    if (worker)
        worker->request_stop();
    _release_worker();
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    QMainWindow::closeEvent(event);
}

QWidget *MainWindow::_path_row(QLineEdit *line_edit, void (MainWindow::*action)(), const QString &button_text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(line_edit, 1);
    auto *button = new QPushButton(button_text);
    connect(button, &QPushButton::clicked, this, action);
    layout->addWidget(button);
    return row;
}

void MainWindow::_build_ui()
{
    auto *central = new QWidget;
    auto *page = new QVBoxLayout(central);
    page->setContentsMargins(28, 24, 28, 24);
    page->setSpacing(18);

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
    page->addWidget(header);

    auto *body = new QHBoxLayout;
    body->setSpacing(18);
    page->addLayout(body, 1);

    auto *form_card = new QFrame;
    form_card->setObjectName(QStringLiteral("Panel"));
    form_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *form_layout = new QVBoxLayout(form_card);
    form_layout->setContentsMargins(22, 20, 22, 20);
    form_layout->setSpacing(14);

    // The profile needs more height than the window's minimum (and even its
    // default) size leaves it; squeezed, its line edits would clip their text.
    // It scrolls instead, while the options and the Generate button below it
    // stay in view.
    auto *profile = new QWidget;
    auto *profile_layout = new QVBoxLayout(profile);
    profile_layout->setContentsMargins(0, 0, 0, 0);
    profile_layout->setSpacing(14);
    auto *profile_scroll = new QScrollArea;
    profile_scroll->setFrameShape(QFrame::NoFrame);
    profile_scroll->setWidgetResizable(true);
    profile_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from field to field; the area scrolls to the focused one.
    profile_scroll->setFocusPolicy(Qt::NoFocus);
    profile_layout->addWidget(make_label(QStringLiteral("APPLICATION PROFILE"), QStringLiteral("SectionTitle")));

    name_input = make_line_edit(QStringLiteral("MyApp"));
    generic_input = make_line_edit(QStringLiteral("My Application"));
    comment_input = make_line_edit(QStringLiteral("Describe the application's purpose"));
    binary_input = make_line_edit(QStringLiteral("Select compiled binary or executable script"));
    icon_input = make_line_edit(QStringLiteral("Select PNG, SVG, XPM, or ICO icon"));
    parent_input = make_line_edit();
    parent_input->setText(home_text_or_empty());
    categories_input = make_line_edit();
    categories_input->setText(QString::fromUtf16(DEFAULT_CATEGORIES));
    keywords_input = make_line_edit(QStringLiteral("crawler;developer;utility;files;"));
    terminal_combo = new QComboBox;
    terminal_combo->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
    terminal_combo->setCurrentIndex(0);

    auto *form = new QFormLayout;
    form->setHorizontalSpacing(18);
    form->setVerticalSpacing(11);
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Application Name"), name_input);
    form->addRow(QStringLiteral("Generic Name"), generic_input);
    form->addRow(QStringLiteral("Description"), comment_input);
    form->addRow(QStringLiteral("Binary"), _path_row(binary_input, &MainWindow::_pick_binary, QStringLiteral("Select Binary")));
    form->addRow(QStringLiteral("Icon"), _path_row(icon_input, &MainWindow::_pick_icon, QStringLiteral("Select Icon")));
    form->addRow(QStringLiteral("Parent Directory"),
                 _path_row(parent_input, &MainWindow::_pick_parent, QStringLiteral("Select Folder")));
    form->addRow(QStringLiteral("Categories"), categories_input);
    form->addRow(QStringLiteral("Keywords"), keywords_input);
    form->addRow(QStringLiteral("Run in Terminal"), terminal_combo);
    profile_layout->addLayout(form);

    profile_layout->addWidget(make_label(QStringLiteral("INCLUDED SUPPORT FOLDERS"), QStringLiteral("SectionTitle")));
    profile_layout->addWidget(make_label(
        QStringLiteral("Add application resource directories such as assets, templates, data, plugins, or web-content. "
                       "Each folder is copied with its original name and complete internal structure."),
        QStringLiteral("Footnote"), true));

    support_folders_list = new QListWidget;
    support_folders_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    support_folders_list->setMinimumHeight(105);
    profile_layout->addWidget(support_folders_list);

    auto *folder_buttons = new QHBoxLayout;
    auto *add_button = new QPushButton(QStringLiteral("Add Folder"));
    auto *remove_button = new QPushButton(QStringLiteral("Remove Selected"));
    auto *clear_folders_button = new QPushButton(QStringLiteral("Clear Folders"));
    connect(add_button, &QPushButton::clicked, this, &MainWindow::_add_support_folder);
    connect(remove_button, &QPushButton::clicked, this, &MainWindow::_remove_support_folders);
    connect(clear_folders_button, &QPushButton::clicked, support_folders_list, &QListWidget::clear);
    folder_buttons->addWidget(add_button);
    folder_buttons->addWidget(remove_button);
    folder_buttons->addWidget(clear_folders_button);
    folder_buttons->addStretch(1);
    profile_layout->addLayout(folder_buttons);
    profile_scroll->setWidget(profile);
    form_layout->addWidget(profile_scroll, 1);

    auto *options = new QHBoxLayout;
    overwrite_check = new QCheckBox(QStringLiteral("Overwrite matching files"));
    overwrite_check->setChecked(false);
    launch_check = new QCheckBox(QStringLiteral("Launch after generation"));
    launch_check->setChecked(true);
    options->addWidget(overwrite_check);
    options->addWidget(launch_check);
    options->addStretch(1);
    form_layout->addLayout(options);

    auto *actions = new QHBoxLayout;
    generate_button = new QPushButton(QStringLiteral("Generate Desktop Shortcut"));
    generate_button->setObjectName(QStringLiteral("PrimaryButton"));
    auto *clear_button = new QPushButton(QStringLiteral("Clear"));
    connect(generate_button, &QPushButton::clicked, this, &MainWindow::_start_generation);
    connect(clear_button, &QPushButton::clicked, this, &MainWindow::_clear_form);
    actions->addWidget(generate_button);
    actions->addWidget(clear_button);
    form_layout->addLayout(actions);
    body->addWidget(form_card, 3);

    auto *output_card = new QFrame;
    output_card->setObjectName(QStringLiteral("Panel"));
    auto *output_layout = new QVBoxLayout(output_card);
    output_layout->setContentsMargins(22, 20, 22, 20);
    output_layout->setSpacing(12);
    output_layout->addWidget(make_label(QStringLiteral("DEPLOYMENT LOG"), QStringLiteral("SectionTitle")));
    log_view = new QPlainTextEdit;
    log_view->setReadOnly(true);
    log_view->setPlaceholderText(QStringLiteral("Deployment activity will appear here..."));
    output_layout->addWidget(log_view, 1);
    progress = new QProgressBar;
    progress->setRange(0, 100);
    progress->setValue(0);
    output_layout->addWidget(progress);
    output_layout->addWidget(make_label(QStringLiteral("Launcher destination: ~/.local/share/applications/\n"
                                                       "Application destination: selected parent folder / application name"),
                                        QStringLiteral("Footnote"), true));
    body->addWidget(output_card, 2);

    setCentralWidget(central);
}

} // namespace launchwright
