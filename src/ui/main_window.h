#pragma once

#include <QMainWindow>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace launchwright {

class GeneratorWorker;

// The program's one window: the application profile form, the support-folder
// list, the deployment log and the progress bar. The window only collects
// input and shows what the worker reports; every decision is the engine's.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QLineEdit *name_input = nullptr;
    QLineEdit *generic_input = nullptr;
    QLineEdit *comment_input = nullptr;
    QLineEdit *binary_input = nullptr;
    QLineEdit *icon_input = nullptr;
    QLineEdit *parent_input = nullptr;
    QLineEdit *categories_input = nullptr;
    QLineEdit *keywords_input = nullptr;
    QComboBox *terminal_combo = nullptr;
    QListWidget *support_folders_list = nullptr;
    QCheckBox *overwrite_check = nullptr;
    QCheckBox *launch_check = nullptr;
    QPushButton *generate_button = nullptr;
    QPlainTextEdit *log_view = nullptr;
    QProgressBar *progress = nullptr;

    // The current or last run's worker; empty until the first run starts.
    std::unique_ptr<GeneratorWorker> worker;

protected:
    // Stops a running deployment at its next safe point and waits for it.
    void closeEvent(QCloseEvent *event) override;

private slots:
    void _start_generation();
    void _generation_finished(bool success, const QString &message);
    void _pick_binary();
    void _pick_icon();
    void _pick_parent();
    void _add_support_folder();
    void _remove_support_folders();
    void _clear_form();

private:
    void _build_ui();
    void _apply_theme();
    QWidget *_path_row(QLineEdit *line_edit, void (MainWindow::*action)(), const QString &button_text);
    // Waits for the thread of the current worker, if any, and releases it.
    void _release_worker();
};

} // namespace launchwright
