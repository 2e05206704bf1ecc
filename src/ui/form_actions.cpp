#include "ui/main_window.h"

#include "deploy/launcher/launcher_text.h"
#include "deploy/request/appimage_form.h"
#include "deploy/request/download_form.h"
#include "deploy/request/request_form.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/path.h"
#include "deploy/system/text.h"
#include "ui/support_list_item.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <thread>

namespace launchwright {

void MainWindow::_pick_binary()
{
    const QString chosen = QFileDialog::getOpenFileName(this, tr("Select Application Binary"));
    if (!chosen.isEmpty())
        _set_binary(chosen);
}

MenuEntry MainWindow::_entry_values() const
{
    return MenuEntry{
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
    };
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

bool MainWindow::_read_download(FormValues &form, const QString &choice, DownloadFill &fill, QString &failure)
{
    // A window shown again after a close reads again.
    if (download_stop.stop_requested() && isVisible())
        download_stop = std::stop_source();
    const std::stop_token stop = download_stop.get_token();
    if (stop.stop_requested())
        return false;
    QEventLoop loop;
    // The form and the fill are the reader's alone until it is joined; the
    // window only waits, drawn, with its controls off.
    std::thread reader([&form, &choice, &fill, &failure, &loop, stop] {
        try {
            fill = fill_form_from_download(form, choice, stop);
        } catch (const DeployError &error) {
            failure = error.message();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QWidget *controls = centralWidget();
    const bool enabled = controls && controls->isEnabled();
    if (controls)
        controls->setEnabled(false);
    // A close, or the program quitting, ends this loop too; the stop then
    // ends the reading within a second.
    loop.exec();
    reader.join();
    if (controls)
        controls->setEnabled(enabled);
    return !stop.stop_requested();
}

void MainWindow::_take_download(const QString &chosen)
{
    FormValues form = _profile_values(chosen);
    DownloadFill fill;
    QString failure;
    if (!_read_download(form, QString(), fill, failure))
        return;
    if (failure.isEmpty() && !fill.candidates.isEmpty()) {
        bool ok = false;
        const QString program = QInputDialog::getItem(
            this, tr("Choose the Program"),
            tr("Several programs in %1 could be the one to start. Which one does the menu entry start?")
                .arg(Path(chosen).final_name()),
            fill.candidates, 0, false, &ok);
        if (!ok)
            return;
        if (!_read_download(form, program, fill, failure))
            return;
    }
    if (!failure.isEmpty()) {
        QMessageBox::warning(this, tr("Download Not Read"), shown_text(failure));
        return;
    }
    if (!fill.filled)
        return;
    _show_entry(form.entry);
    binary_input->setText(form.binary);
    icon_input->setText(form.icon);
    if (!lists_support_folder(support_folders_list, form.filled_from_download))
        append_support_folder(support_folders_list, Path(form.filled_from_download));
    profile_download = form.filled_from_download;
    profile_download_binary = form.binary;
    profile_download_is_archive = form.download_is_archive;
    _offer_command_link(fill.profile.command_line_tool);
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
    using namespace Qt::StringLiterals;
    name_input->clear();
    generic_input->clear();
    comment_input->clear();
    binary_input->clear();
    icon_input->clear();
    categories_input->setText(QString::fromUtf16(DEFAULT_CATEGORIES));
    keywords_input->clear();
    window_class_input->clear();
    _set_mime_types({}, QString());
    terminal_combo->setCurrentIndex(0);
    _offer_command_link(false);
    // What filled the form is forgotten with it: a later run must not say
    // the profile came from an AppImage or a download that no longer shows.
    profile_appimage.clear();
    profile_download.clear();
    profile_download_binary.clear();
    profile_download_is_archive = false;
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
