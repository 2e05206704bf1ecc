#include "ui/main_window.h"

#include "deploy/launcher/launcher_profile.h"
#include "deploy/request/request_form.h"
#include "deploy/run/deployment_run.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/text.h"
#include "ui/support_list_item.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <optional>

namespace launchwright {

using namespace Qt::StringLiterals;

namespace {

// A message box wraps its text once it is wider than half the screen, and
// breaks a path at any hyphen or, past its hard limit, anywhere. The success
// message names two paths the user may want to read or copy whole: its label
// is made as wide as its longest line, up to what the box may take on this
// screen (the limit Qt's own box keeps to), so a path breaks only when the
// screen is too narrow for it.
void keep_lines_whole(QMessageBox &box)
{
    auto *label = box.findChild<QLabel *>(u"qt_msgbox_label"_s);
    const QScreen *screen = box.parentWidget() != nullptr ? box.parentWidget()->screen() : box.screen();
    if (label == nullptr || screen == nullptr)
        return;
    const int screen_width = screen->availableGeometry().width();
    const int box_limit = screen_width <= 1024 ? screen_width : std::min(screen_width - 480, 1000);
    // What the icon, the margins and the spacing around the label take.
    const int around_label = 2 * box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize) + 40;
    // The style sheet's font is the label's only once it is polished.
    box.ensurePolished();
    label->ensurePolished();
    int widest = 0;
    for (const QString &line : box.text().split(u'\n'))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    label->setMinimumWidth(std::min(widest + 2 * label->margin() + 1, box_limit - around_label));
}

} // namespace

void MainWindow::_generate_or_stop()
{
    if (_reading_download())
        _stop_download_read();
    else
        _start_generation();
}

void MainWindow::_start_generation()
{
    const FormValues form{
        .entry = _entry_values(),
        .binary = binary_input->text(),
        .icon = icon_input->text(),
        .parent_directory = parent_input->text(),
        .launch_after = launch_check->isChecked(),
        .overwrite = overwrite_check->isChecked(),
        .support_folders = support_folder_paths(support_folders_list),
        .filled_from_appimage = !profile_appimage.isEmpty() && profile_appimage == binary_input->text(),
        .filled_from_download = !profile_download.isEmpty() && profile_download_binary == binary_input->text()
                                    ? profile_download
                                    : QString(),
        .download_is_archive = profile_download_is_archive,
        // Only while it is offered: a program that is no command-line tool
        // is never linked by a choice made for an earlier one.
        .link_command = !link_command_check->isHidden() && link_command_check->isChecked(),
    };

    std::optional<GeneratorConfig> request;
    try {
        request = config_from_form(form);
    } catch (const DeployError &error) {
        QMessageBox::critical(this, tr("Invalid Configuration"), shown_text(error.message()));
        return;
    }

    log_view->clear();
    progress->setValue(0);
    progress->setFormat(u"%p%"_s);
    generate_button->setEnabled(false);

    _release_worker();
    worker = std::make_unique<DeploymentRun>(std::move(*request));
    // A log line may name what a download holds: its control characters
    // are shown escaped, and its line feeds, so that it stays one line.
    connect(worker.get(), &DeploymentRun::log, log_view,
            [this](const QString &line) { log_view->appendPlainText(shown_line(line)); });
    connect(worker.get(), &DeploymentRun::progress, progress, &QProgressBar::setValue);
    connect(worker.get(), &DeploymentRun::completed, this, &MainWindow::_generation_finished);
    worker->start();
}

void MainWindow::_generation_finished(bool success, const QString &message)
{
    generate_button->setEnabled(true);
    if (success) {
        _show_learned_window_class();
        QMessageBox box(QMessageBox::Information, tr("Deployment Complete"), shown_text(message), QMessageBox::Ok,
                        this);
        keep_lines_whole(box);
        box.exec();
    } else {
        // A run refused in its checks, before anything was made, says so;
        // the bar stays where the checks stopped. The run knows which it
        // was: the bar's value only shows it.
        bool refused = false;
        if (worker) {
            worker->wait();
            refused = worker->worker().refused();
        }
        progress->setFormat(refused ? tr("Refused") : tr("Failed at %p%"));
        log_view->appendPlainText(tr("ERROR: %1").arg(shown_text(message)));
        QMessageBox::critical(this, tr("Generation Failed"), shown_text(message));
    }
}

void MainWindow::_show_learned_window_class()
{
    if (!worker || !trim_text(window_class_input->text()).isEmpty())
        return;
    // The launcher is the record of what the run learned: a class recorded
    // there shows in its field, so that the next run writes it too.
    worker->wait();
    const std::optional<DeploymentPlan> &plan = worker->worker().plan();
    if (!plan)
        return;
    try {
        const QString learned = profile_from_launcher(plan->launcher_path).entry.window_class;
        if (!learned.isEmpty())
            window_class_input->setText(learned);
    } catch (const DeployError &) {
        // A launcher gone or changed meanwhile has nothing to show.
    }
}

void MainWindow::_release_worker()
{
    // Releasing the run waits for its thread and drops the reports it still
    // has queued.
    worker.reset();
}

const GeneratorWorker *MainWindow::current_worker() const
{
    return worker ? &worker->worker() : nullptr;
}

} // namespace launchwright
