#include "main_window.h"

#include "deploy_error.h"
#include "generator_worker.h"
#include "text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <optional>

namespace launchwright {

namespace {

Path path_field(const QLineEdit *edit)
{
    return expand_home(Path(trim_text(edit->text())));
}

} // namespace

void MainWindow::_start_generation()
{
    std::optional<GeneratorConfig> request;
    try {
        const QString app_name = trim_text(name_input->text());
        const QString generic_name = trim_text(generic_input->text());
        const QString comment = trim_text(comment_input->text());
        std::vector<Path> support_folders;
        for (int row = 0; row < support_folders_list->count(); ++row)
            support_folders.emplace_back(support_folders_list->item(row)->data(Qt::UserRole).toString());
        request = GeneratorConfig{
            .app_name = app_name,
            .generic_name = generic_name.isEmpty() ? app_name : generic_name,
            .comment = comment.isEmpty() ? QStringLiteral("Launch %1.").arg(app_name) : comment,
            .binary_source = path_field(binary_input),
            .icon_source = path_field(icon_input),
            .parent_directory = path_field(parent_input),
            .categories = trim_text(categories_input->text()),
            .keywords = trim_text(keywords_input->text()),
            .terminal = terminal_combo->currentText() == u"Yes",
            .launch_after = launch_check->isChecked(),
            .overwrite = overwrite_check->isChecked(),
            .support_folders = std::move(support_folders),
        };
    } catch (const DeployError &error) {
        QMessageBox::critical(this, QStringLiteral("Invalid Configuration"), error.message());
        return;
    }

    log_view->clear();
    progress->setValue(0);
    generate_button->setEnabled(false);

    _release_worker();
    worker = std::make_unique<GeneratorWorker>(std::move(*request));
    connect(worker.get(), &GeneratorWorker::log, log_view, &QPlainTextEdit::appendPlainText);
    connect(worker.get(), &GeneratorWorker::progress, progress, &QProgressBar::setValue);
    connect(worker.get(), &GeneratorWorker::completed, this, &MainWindow::_generation_finished);
    worker->start();
}

void MainWindow::_generation_finished(bool success, const QString &message)
{
    generate_button->setEnabled(true);
    if (success) {
        QMessageBox::information(this, QStringLiteral("Deployment Complete"), message);
    } else {
        log_view->appendPlainText(QStringLiteral("ERROR: ") + message);
        QMessageBox::critical(this, QStringLiteral("Generation Failed"), message);
    }
}

void MainWindow::_release_worker()
{
    // completed is emitted from inside the thread body, just before it
    // returns, so the thread may still be running here for a moment.
    if (worker)
        worker->wait();
    worker.reset();
}

} // namespace launchwright
