#include "ui/main_window.h"

#include "deploy/launcher/launcher_text.h"
#include "deploy/request/appimage_form.h"
#include "deploy/request/download_form.h"
#include "deploy/request/request_form.h"
#include "deploy/run/download_read_job.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/path.h"
#include "deploy/system/text.h"
#include "ui/support_list_item.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <utility>

namespace launchwright {

using namespace Qt::StringLiterals;

namespace {

// The largest icon file the preview reads, the largest a download's icon
// may be, and what its picture may take in memory.
constexpr qint64 ICON_PREVIEW_FILE_LIMIT = qint64(ICON_SIZE_LIMIT);
constexpr int ICON_PREVIEW_MEMORY_MIB = 16;

} // namespace

void MainWindow::_pick_binary()
{
    const QString chosen = QFileDialog::getOpenFileName(this, tr("Select Application Binary"));
    if (!chosen.isEmpty())
        _set_binary(chosen);
}

MenuEntry MainWindow::_entry_values() const
{
    MenuEntry entry{
        .name = name_input->text(),
        .generic_name = generic_input->text(),
        .comment = comment_input->text(),
        .categories = categories_input->text(),
        .keywords = keywords_input->text(),
        // The combo lists "No" first and "Yes" second.
        .terminal = terminal_combo->currentIndex() == 1,
        .window_class = window_class_input->text(),
        .mime_types = mime_types,
        .exec_field_code = exec_field_code,
        .translations = {},
        .actions = shown_entry.actions,
        .dbus_activatable = shown_entry.dbus_activatable,
    };
    // A text the user changed since it was shown leaves its translations.
    entry.translations = fitting_translations(entry, shown_entry);
    return entry;
}

void MainWindow::_show_entry(const MenuEntry &entry)
{
    name_input->setText(entry.name);
    generic_input->setText(entry.generic_name);
    comment_input->setText(entry.comment);
    categories_input->setText(entry.categories);
    keywords_input->setText(entry.keywords);
    terminal_combo->setCurrentIndex(entry.terminal ? 1 : 0);
    window_class_input->setText(entry.window_class);
    _set_mime_types(entry.mime_types, entry.exec_field_code);
    shown_entry = entry;
}

FormValues MainWindow::_profile_values(const QString &binary) const
{
    return FormValues{
        .entry = _entry_values(),
        .binary = binary,
        .icon = icon_input->text(),
        .parent_directory = QString(),
        .launch_after = false,
        .overwrite = false,
        .support_folders = support_folder_paths(support_folders_list),
        .filled_from_appimage = false,
    };
}

void MainWindow::_set_binary(const QString &chosen)
{
    if (is_program_download(Path(chosen))) {
        _take_download(chosen);
        return;
    }
    binary_input->setText(chosen);
    _offer_command_link(false);
    // An AppImage names and describes itself; the engine fills only the
    // fields still empty, so nothing the user typed is replaced.
    FormValues form = _profile_values(chosen);
    try {
        if (fill_form_from_appimage(form)) {
            _show_entry(form.entry);
            icon_input->setText(form.icon);
            profile_appimage = chosen;
        }
    } catch (const DeployError &error) {
        QMessageBox::warning(this, tr("AppImage Not Read"), shown_text(error.message()));
    }
    // A name the user already typed, or the AppImage's own, always wins over
    // the file's stem.
    if (trim_text(name_input->text()).isEmpty())
        name_input->setText(Path(chosen).stem());
}

void MainWindow::_take_download(const QString &chosen, bool quiet)
{
    if (_busy())
        return;
    download_chosen = chosen;
    download_choice_made = false;
    download_quiet = quiet;
    _start_download_read(chosen, QString());
}

void MainWindow::_start_download_read(const QString &chosen, const QString &choice)
{
    download_stopped = false;
    // Said at once: a large archive takes seconds to list.
    const QFileInfo info(chosen);
    log_view->appendPlainText(shown_line(
        info.isFile() ? tr("Reading the download %1 (%2)...").arg(chosen, QLocale().formattedDataSize(info.size(), 1))
                      : tr("Reading the download %1...").arg(chosen)));
    progress->setValue(0);
    progress->setFormat(tr("Reading %p%"));
    // The form is what the reading fills: it stays as it is until then.
    // Generate stays on, as the reading's Stop.
    download_locked.clear();
    for (QWidget *control : generate_button->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (control != generate_button && control->isEnabled()) {
            control->setEnabled(false);
            download_locked << control;
        }
    }
    generate_button->setText(tr("Stop"));

    download_job = std::make_unique<DownloadReadJob>(_profile_values(chosen), choice);
    // Both arrive as queued events from the job's thread, the progress
    // before the completion. A reading dropped at a close may still have
    // some queued: only the current reading's are taken.
    const quint64 reading = ++download_serial;
    connect(download_job.get(), &Job::progress, this, [this, reading](int percent) {
        if (reading == download_serial)
            progress->setValue(percent);
    });
    connect(download_job.get(), &Job::completed, this, [this, reading](bool success, const QString &message) {
        if (reading == download_serial)
            _download_read_finished(success, message);
    });
    download_job->start();
}

void MainWindow::_stop_download_read()
{
    if (!download_job)
        return;
    download_stopped = true;
    download_job->request_stop();
}

void MainWindow::_unlock_after_reading()
{
    for (const QPointer<QWidget> &control : std::as_const(download_locked)) {
        if (control)
            control->setEnabled(true);
    }
    download_locked.clear();
    // The label the layout gave it, in its own words.
    generate_button->setText(QCoreApplication::translate("launchwright::WindowLayout", "Generate Desktop Shortcut"));
    progress->setValue(0);
    progress->setFormat(u"%p%"_s);
}

bool MainWindow::_reading_download() const
{
    return download_job != nullptr;
}

void MainWindow::_download_read_finished(bool success, const QString &message)
{
    const std::unique_ptr<DownloadReadJob> job = std::move(download_job);
    if (!job)
        return;
    // `completed` is the thread's last act; it ends a moment later.
    job->wait();
    _unlock_after_reading();
    if (download_stopped) {
        log_view->appendPlainText(tr("Reading stopped."));
        return;
    }
    const DownloadFill &fill = job->fill();
    if (!success) {
        // A folder dropped on the support list that holds no program is
        // only a support folder.
        if (download_quiet)
            return;
        log_view->appendPlainText(tr("ERROR: %1").arg(shown_text(message)));
        QMessageBox::warning(this, tr("Download Not Read"), shown_text(message));
        return;
    }
    if (!download_choice_made && !fill.candidates.isEmpty()) {
        bool ok = false;
        const QString program = QInputDialog::getItem(
            this, tr("Choose the Program"),
            tr("Several programs in %1 could be the one to start. Which one does the menu entry start?")
                .arg(Path(download_chosen).final_name()),
            fill.candidates, 0, false, &ok);
        if (!ok || _busy() || !isVisible())
            return;
        download_choice_made = true;
        _start_download_read(download_chosen, program);
        return;
    }
    if (!fill.filled)
        return;
    const FormValues &form = job->form();
    // Set before the Icon field, whose change shows the picture.
    download_icon_text = form.icon;
    download_icon_bytes = fill.profile.icon_bytes;
    _show_entry(form.entry);
    binary_input->setText(form.binary);
    icon_input->setText(form.icon);
    if (!lists_support_folder(support_folders_list, form.filled_from_download))
        append_support_folder(support_folders_list, Path(form.filled_from_download));
    profile_download = form.filled_from_download;
    profile_download_binary = form.binary;
    profile_download_is_archive = form.download_is_archive;
    log_view->appendPlainText(shown_line(download_filled_text(form.filled_from_download, form.download_is_archive)));
    _offer_command_link(fill.profile.command_line_tool);
}

void MainWindow::_show_icon_preview(const QString &text)
{
    icon_preview->clear();
    icon_preview->hide();
    // Only a regular file is opened, and only a small one read: a pipe
    // would block, and no menu shows an icon of megabytes. An icon inside
    // an archive not yet unpacked is no file: its bytes come from the
    // reading of the download, when it kept them.
    const QString trimmed = trim_text(text);
    if (trimmed.isEmpty())
        return;
    QByteArray bytes;
    if (text == download_icon_text && !download_icon_bytes.isEmpty()) {
        bytes = download_icon_bytes;
    } else {
        QString path;
        try {
            path = expand_home(Path(trimmed)).text();
        } catch (const DeployError &) {
            return;
        }
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > ICON_PREVIEW_FILE_LIMIT)
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.isSequential())
            return;
        bytes = file.read(ICON_PREVIEW_FILE_LIMIT + 1);
    }
    if (bytes.size() > ICON_PREVIEW_FILE_LIMIT)
        return;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // A small file may still declare a huge picture: the reader refuses
    // to allocate more than this.
    reader.setAllocationLimit(ICON_PREVIEW_MEMORY_MIB);
    const qreal ratio = icon_preview->devicePixelRatioF();
    const QSize room = icon_preview->size() * ratio;
    // A drawing (SVG) is drawn at the size shown rather than its own.
    if (const QSize own = reader.size(); own.isValid() && !own.isEmpty() && reader.format() == "svg")
        reader.setScaledSize(own.scaled(room, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return;
    QPixmap picture = QPixmap::fromImage(image.size().width() > room.width() || image.size().height() > room.height()
                                             ? image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                             : image);
    picture.setDevicePixelRatio(ratio);
    icon_preview->setPixmap(picture);
    icon_preview->show();
}

void MainWindow::_offer_command_link(bool offered)
{
    // A new program starts without the link: the user asks for it.
    link_command_check->setChecked(false);
    link_command_check->setVisible(offered);
}

void MainWindow::_pick_icon()
{
    const QString chosen = QFileDialog::getOpenFileName(this, tr("Select Application Icon"), QString(),
                                                        tr("Images (*.png *.svg *.xpm *.ico);;All Files (*)"));
    if (!chosen.isEmpty())
        icon_input->setText(chosen);
}

void MainWindow::_pick_parent()
{
    QString start = parent_input->text();
    if (start.isEmpty())
        start = home_text_or_empty();
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Select Parent Application Directory"), start);
    if (!chosen.isEmpty())
        parent_input->setText(chosen);
}

void MainWindow::_add_support_folder()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Select Support Folder"), home_text_or_empty());
    if (!chosen.isEmpty())
        _include_support_folder(chosen);
}

void MainWindow::_include_support_folder(const QString &chosen)
{
    // The list keeps resolved paths so that one folder reached through a link
    // and directly is recognised as the same folder.
    Path folder;
    try {
        folder = resolve(Path(chosen));
    } catch (const DeployError &error) {
        QMessageBox::warning(this, tr("Folder Not Added"), shown_text(error.message()));
        return;
    }

    if (lists_support_folder(support_folders_list, folder.text())) {
        QMessageBox::information(this, tr("Folder Already Included"), folder.text());
        return;
    }
    append_support_folder(support_folders_list, folder);
}

void MainWindow::_remove_support_folders()
{
    // Deleting an item takes it out of its list; the others keep their order.
    qDeleteAll(support_folders_list->selectedItems());
}

void MainWindow::_clear_form()
{
    name_input->clear();
    generic_input->clear();
    comment_input->clear();
    binary_input->clear();
    icon_input->clear();
    categories_input->setText(QString::fromUtf16(DEFAULT_CATEGORIES));
    keywords_input->clear();
    window_class_input->clear();
    _set_mime_types({}, QString());
    shown_entry = MenuEntry();
    terminal_combo->setCurrentIndex(0);
    _offer_command_link(false);
    // What filled the form is forgotten with it: a later run must not say
    // the profile came from an AppImage or a download that no longer shows.
    profile_appimage.clear();
    profile_download.clear();
    profile_download_binary.clear();
    profile_download_is_archive = false;
    download_icon_text.clear();
    download_icon_bytes.clear();
    support_folders_list->clear();
    log_view->clear();
    progress->setValue(0);
    progress->setFormat(u"%p%"_s);
}

void MainWindow::_set_mime_types(const QStringList &types, const QString &field_code)
{
    mime_types = types;
    exec_field_code = types.isEmpty() ? QString() : field_code;
    // A program may declare thousands (a launcher takes at most a thousand,
    // and the run says so): the row names the first ones, each as every
    // output shows it.
    constexpr qsizetype named_count = 50;
    QStringList named;
    for (const QString &type : types.mid(0, named_count))
        named << shown_document_type(type);
    QString text = types.isEmpty() ? tr("No document types") : named.join(QStringLiteral(", "));
    if (types.size() > named_count)
        text = tr("%1 and %n more", nullptr, int(types.size() - named_count)).arg(text);
    mime_types_label->setText(text);
    mime_types_drop_button->setEnabled(!types.isEmpty());
}

} // namespace launchwright
