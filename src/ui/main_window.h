#pragma once

#include "deploy/launcher/menu_entry.h"

#include <QMainWindow>

#include <QList>
#include <QPointer>

#include <memory>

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
class DownloadReadJob;
struct FormValues;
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
    // The Generate button: starts a run, or while a download is read, stops
    // the reading.
    void _generate_or_stop();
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
    // several fit. The reading is a job on its own thread: the window
    // answers meanwhile, the log says what is read and the progress bar how
    // far, and Generate turns into Stop. `quiet`: a folder that holds no
    // program is no error (it was dropped on the support list, where it is
    // a support folder).
    void _take_download(const QString &chosen, bool quiet = false);
    void _start_download_read(const QString &chosen, const QString &choice);
    void _download_read_finished(bool success, const QString &message);
    // Asks a reading under way to end at its next block; its completion
    // then says so in the log.
    void _stop_download_read();
    // The form as it was before the reading: its controls on, Generate
    // named so, the progress bar empty.
    void _unlock_after_reading();
    // Whether a download is being read; the profile is then locked.
    bool _reading_download() const;
    // Shows the icon the Icon field names as a small picture beside it.
    void _show_icon_preview(const QString &text);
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
    // A run or the reading of a download: the form takes no drops.
    bool _busy() const;
    // Shows the window class the launcher that `worker` wrote records,
    // when the field is empty (the run learned it).
    void _show_learned_window_class();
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
    QLabel *icon_preview = nullptr;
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

    // The download being read, while it is; with the path it was chosen
    // as, whether a choice among several programs was made, whether it
    // was dropped on the support list, and whether the user stopped it.
    std::unique_ptr<DownloadReadJob> download_job;
    QString download_chosen;
    bool download_choice_made = false;
    bool download_quiet = false;
    bool download_stopped = false;
    // Counts the readings, so that what a reading dropped at a close still
    // had queued is known as not the current one's.
    quint64 download_serial = 0;
    // The form's controls that the reading turned off, to turn on again.
    QList<QPointer<QWidget>> download_locked;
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
    // The entry last shown whole (a program's own or a launcher's): its
    // translations, which stay while the texts they translate do, its
    // actions and whether it asked for D-Bus.
    MenuEntry shown_entry;
    // The program folder or archive that last filled the form, and the
    // Binary it gave; the run says so in its log while that is the Binary.
    QString profile_download;
    QString profile_download_binary;
    bool profile_download_is_archive = false;
    // The icon a download's reading picked (the Icon field's text then) and
    // its bytes when it lies in an archive not yet unpacked, for its picture.
    QString download_icon_text;
    QByteArray download_icon_bytes;
};

} // namespace launchwright
