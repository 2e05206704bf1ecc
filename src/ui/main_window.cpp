#include "ui/main_window.h"

#include "deploy/archive/program_profile.h"
#include "deploy/request/request_form.h"
#include "deploy/run/deployment_run.h"
#include "deploy/run/download_read_job.h"
#include "deploy/system/text.h"
#include "ui/dropped_paths.h"
#include "ui/window_geometry.h"
#include "ui/window_layout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

namespace launchwright {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    // main names the application; the title follows whatever it set.
    setWindowTitle(QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion());
    fit_to_screen_area(screen()->availableGeometry());
    _build_ui();
    _apply_theme();
}

void MainWindow::fit_to_screen_area(const QRect &available)
{
    const WindowGeometry geometry = window_geometry(available);
    setMinimumSize(geometry.minimum);
    resize(geometry.size);
    if (geometry.position)
        move(*geometry.position);
}

MainWindow::~MainWindow()
{
    // Destroying the widgets moves the focus; the rows are gone by then.
    disconnect(qApp, nullptr, this, nullptr);
    // A window destroyed without being closed still stops its run and waits
    // for it at its next safe point: the thread may not be destroyed while it
    // runs.
    download_job.reset();
    if (worker)
        worker->request_stop();
    _release_worker();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The engine ends at its next safe point (a running desktop-file tool is
    // terminated) and what it has done stays done. Its last report, already
    // queued, is dropped with the run: a message box for a closed window
    // would keep the program open.
    // A download being read stops as well, at the listing's next block; its
    // completion is dropped with it.
    if (download_job) {
        ++download_serial;
        download_job.reset();
        _unlock_after_reading();
    }
    if (worker)
        worker->request_stop();
    _release_worker();
    QMainWindow::closeEvent(event);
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
    icon_preview = form.icon_preview;
    parent_input = form.parent_input;
    categories_input = form.categories_input;
    keywords_input = form.keywords_input;
    terminal_combo = form.terminal_combo;
    link_command_check = form.link_command_check;
    window_class_input = form.window_class_input;
    mime_types_label = form.mime_types_label;
    mime_types_drop_button = form.mime_types_drop_button;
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
    connect(generate_button, &QPushButton::clicked, this, &MainWindow::_generate_or_stop);
    connect(icon_input, &QLineEdit::textChanged, this, &MainWindow::_show_icon_preview);
    connect(form.clear_button, &QPushButton::clicked, this, &MainWindow::_clear_form);
    connect(mime_types_drop_button, &QPushButton::clicked, this, [this] { _set_mime_types({}, QString()); });
    _set_mime_types({}, QString());

    setCentralWidget(build_page(header_card, form.card, output.card));

    // The list's items fill its viewport, which is what receives the drags.
    for (QObject *drop_target :
         {static_cast<QObject *>(binary_input), static_cast<QObject *>(icon_input),
          static_cast<QObject *>(parent_input), static_cast<QObject *>(support_folders_list->viewport())})
        drop_target->installEventFilter(this);
    // A launcher dropped anywhere on the profile fills it: the rows take
    // what lands between the fields, and the text fields see their own.
    profile_scroll->widget()->setAcceptDrops(true);
    for (QObject *drop_target : {static_cast<QObject *>(profile_scroll->widget()), static_cast<QObject *>(name_input),
                                 static_cast<QObject *>(generic_input), static_cast<QObject *>(comment_input),
                                 static_cast<QObject *>(categories_input), static_cast<QObject *>(keywords_input)})
        drop_target->installEventFilter(this);
    // Tab within the rows scrolls by itself, but focus also arrives from
    // outside them: Tab from the log round to the first field, Shift+Tab
    // from the options, a click, a label's shortcut.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { _scroll_to_focus(now); });
}

void MainWindow::_scroll_to_focus(QWidget *focused)
{
    QWidget *rows = profile_scroll->widget();
    if (focused == nullptr || !rows->isAncestorOf(focused))
        return;
    // ensureWidgetVisible() would bring only a line edit's text cursor into
    // view and leave its frame cut; the whole field is wanted.
    const QRect field(focused->mapTo(rows, QPoint(0, 0)), focused->size());
    profile_scroll->ensureVisible(field.center().x(), field.center().y(), field.width() / 2 + 1,
                                  field.height() / 2 + 1);
}

bool MainWindow::_run_in_progress() const
{
    return !generate_button->isEnabled();
}

bool MainWindow::_busy() const
{
    return _run_in_progress() || _reading_download();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QMainWindow::eventFilter(watched, event);

    // Drag-enter and drag-move events are drop events too.
    auto *drop = static_cast<QDropEvent *>(event);
    if (const QString launcher = dropped_launcher(drop->mimeData()); !launcher.isEmpty() && _in_profile(watched)) {
        if (_busy()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Filled once the drop is over: a message box for a file that is not
        // a launcher must not hold the file manager's drag open.
        if (type == QEvent::Drop)
            QTimer::singleShot(0, this, [this, launcher] { _fill_from_launcher(launcher); });
        return true;
    }
    // A program folder or archive dropped anywhere on the profile fills it.
    if (const QString download = dropped_download(drop->mimeData()); !download.isEmpty() && _in_profile(watched) &&
                                                                     watched != support_folders_list->viewport() &&
                                                                     watched != parent_input && watched != icon_input) {
        if (_busy()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (type == QEvent::Drop)
            QTimer::singleShot(0, this, [this, download] { _take_download(download); });
        return true;
    }
    // The other text fields keep their own handling of every other drop.
    if (watched != binary_input && watched != icon_input && watched != parent_input &&
        watched != support_folders_list->viewport())
        return QMainWindow::eventFilter(watched, event);
    const DropTarget target = watched == binary_input   ? DropTarget::Program
                              : watched == icon_input   ? DropTarget::File
                              : watched == parent_input ? DropTarget::Folder
                                                        : DropTarget::Folders;
    // A drop during a run is refused like the buttons are, so the request
    // the run was given stays what the form shows.
    const QStringList paths = _busy() ? QStringList() : dropped_paths(drop->mimeData(), target);
    // The event is taken here either way: a line edit would otherwise
    // insert the text of a refused drop.
    if (paths.isEmpty()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type != QEvent::Drop)
        return true;

    if (watched == binary_input) {
        // A download is read once the drop is over: its chooser or message
        // box must not hold the file manager's drag open.
        const QString &chosen = paths.first();
        if (is_program_download(Path(chosen)))
            QTimer::singleShot(0, this, [this, chosen] { _take_download(chosen); });
        else
            _set_binary(chosen);
    } else if (watched == icon_input || watched == parent_input) {
        static_cast<QLineEdit *>(watched)->setText(paths.first());
    } else {
        // The folders are added once the drop is over: a duplicate's message
        // box must not hold the file manager's drag open.
        QTimer::singleShot(0, this, [this, paths] {
            // One download dropped here while no program is chosen fills the
            // profile, as it does anywhere else on it; a folder that holds
            // no program is a support folder all the same.
            const QString &first = paths.first();
            if (paths.size() == 1 && trim_text(binary_input->text()).isEmpty() && is_program_download(Path(first))) {
                const bool folder = QFileInfo(first).isDir();
                if (folder)
                    _include_support_folder(first);
                _take_download(first, folder);
                return;
            }
            for (const QString &path : paths)
                _include_support_folder(path);
        });
    }
    return true;
}

} // namespace launchwright
