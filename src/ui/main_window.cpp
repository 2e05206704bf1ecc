#include "main_window.h"

#include "generator_worker.h"
#include "request_form.h"
#include "window_layout.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace launchwright {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    // main names the application; the title follows whatever it set.
    setWindowTitle(QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion());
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

void MainWindow::_build_ui()
{
    QFrame *header_card = build_header_card();
    const FormCard form = build_form_card();
    const OutputCard output = build_output_card();

    profile_scroll = form.profile_scroll;
    name_input = form.name_input;
    generic_input = form.generic_input;
    comment_input = form.comment_input;
    binary_input = form.binary_input;
    icon_input = form.icon_input;
    parent_input = form.parent_input;
    categories_input = form.categories_input;
    keywords_input = form.keywords_input;
    terminal_combo = form.terminal_combo;
    support_folders_list = form.support_folders_list;
    overwrite_check = form.overwrite_check;
    launch_check = form.launch_check;
    generate_button = form.generate_button;
    log_view = output.log_view;
    progress = output.progress;

    parent_input->setText(home_text_or_empty());
    connect(form.binary_button, &QPushButton::clicked, this, &MainWindow::_pick_binary);
    connect(form.icon_button, &QPushButton::clicked, this, &MainWindow::_pick_icon);
    connect(form.parent_button, &QPushButton::clicked, this, &MainWindow::_pick_parent);
    connect(form.add_folder_button, &QPushButton::clicked, this, &MainWindow::_add_support_folder);
    connect(form.remove_folders_button, &QPushButton::clicked, this, &MainWindow::_remove_support_folders);
    connect(form.clear_folders_button, &QPushButton::clicked, support_folders_list, &QListWidget::clear);
    connect(generate_button, &QPushButton::clicked, this, &MainWindow::_start_generation);
    connect(form.clear_button, &QPushButton::clicked, this, &MainWindow::_clear_form);

    setCentralWidget(build_page(header_card, form.card, output.card));
}

} // namespace launchwright
