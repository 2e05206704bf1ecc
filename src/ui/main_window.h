#pragma once

#include <QMainWindow>

#include <memory>
#include <stop_token>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace launchwright {

class DeploymentRun;
struct DownloadFill;
struct FormValues;
struct MenuEntry;
class GeneratorWorker;

// The program's one window: the application profile form, the support-folder
// list, the deployment log and the progress bar. The window collects input
// and shows what the worker reports; the checks and the plan of a run are the
// engine's, the window only words its own hints and picks what it shows.
// Its widget members carry their member names as object names, which is how
// tests find them, except generate_button, whose object name is the style
// sheet's "PrimaryButton".
class MainWindow final : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The current or last run's worker, or null before the first run: lets
    // tests see the request a run was given.
    const GeneratorWorker *current_worker() const;

    // Sizes and places the window for a screen whose free area is
    // `available` (see window_geometry); the constructor does it for the
    // screen the window opens on.
    void fit_to_screen_area(const QRect &available);

  protected:
    // Takes files dropped from a file manager on the path fields and the
    // support-folder list.
    bool eventFilter(QObject *watched, QEvent *event) override;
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
    // What "Select Binary" and a dropped binary do with the chosen path.
    void _set_binary(const QString &chosen);
    // What "Add Folder" and a dropped folder do with the chosen path.
    void _include_support_folder(const QString &chosen);
    // A program folder or archive chosen as the Binary or dropped on the
    // window: fills the form from it, asking which program to start when
    // several fit.
    void _take_download(const QString &chosen);
    // Fills `form` and `fill` from the download off the window's thread
    // while the window stays drawn, so that closing it stops the reading at
    // once; the failure's text in `failure`. False when the window was
    // closed meanwhile.
    bool _read_download(FormValues &form, const QString &choice, DownloadFill &fill, QString &failure);
    // The profile as the form shows it, with `binary` as the Binary: what an
    // AppImage or a download fills from.
    FormValues _profile_values(const QString &binary) const;
    // The menu fields as the profile shows them, Run in Terminal as whether
    // it says "Yes"; and showing an entry there, all its fields at once.
    MenuEntry _entry_values() const;
    void _show_entry(const MenuEntry &entry);
    // Fills the profile from a desktop launcher dropped on it, to deploy
    // its application again.
    void _fill_from_launcher(const QString &launcher);
    // Whether `watched` is the profile's rows or a widget among them.
    bool _in_profile(const QObject *watched) const;
    // Keeps the focused field in view when the profile rows scroll.
    void _scroll_to_focus(QWidget *focused);
    // A run goes on from the Generate button's press until its outcome is
    // shown; the button is disabled for exactly that time.
    bool _run_in_progress() const;
    // Waits for the thread of the current run, if any, and releases it.
    void _release_worker();
    // Shows `types` (with `field_code`, how the program takes them) as the
    // document types the launcher offers the program for.
    void _set_mime_types(const QStringList &types, const QString &field_code);
    // Shows the choice to link the program among the user's commands (for a
    // command-line tool) or hides it, unchecked either way.
    void _offer_command_link(bool offered);

    QScrollArea *profile_scroll = nullptr;
    QLineEdit *name_input = nullptr;
    QLineEdit *generic_input = nullptr;
    QLineEdit *comment_input = nullptr;
    QLineEdit *binary_input = nullptr;
    QLineEdit *icon_input = nullptr;
    QLineEdit *parent_input = nullptr;
    QLineEdit *categories_input = nullptr;
    QLineEdit *keywords_input = nullptr;
    QComboBox *terminal_combo = nullptr;
    QCheckBox *link_command_check = nullptr;
    QLineEdit *window_class_input = nullptr;
    QLabel *mime_types_label = nullptr;
    QPushButton *mime_types_drop_button = nullptr;
    QListWidget *support_folders_list = nullptr;
    QCheckBox *overwrite_check = nullptr;
    QCheckBox *launch_check = nullptr;
    QPushButton *generate_button = nullptr;
    QPlainTextEdit *log_view = nullptr;
    QProgressBar *progress = nullptr;

    // Raised when the window closes, for a download being read.
    std::stop_source download_stop;
    // The current or last run, which owns its GeneratorWorker; empty until
    // the first run starts.
    std::unique_ptr<DeploymentRun> worker;
    // The AppImage whose own profile last filled the form; the run says so
    // in its log while it is still the Binary.
    QString profile_appimage;
    // The document types shown in the profile and the Exec field code that
    // passes them, from the program's own entry or a dropped launcher.
    QStringList mime_types;
    QString exec_field_code;
    // The program folder or archive that last filled the form, and the
    // Binary it gave; the run says so in its log while that is the Binary.
    QString profile_download;
    QString profile_download_binary;
    bool profile_download_is_archive = false;
};

} // namespace launchwright
