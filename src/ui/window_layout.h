#pragma once

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QWidget;

namespace launchwright {

// The window's widget tree with its texts, object names and spacings, but no
// behaviour: MainWindow connects the buttons and fills the defaults that come
// from the environment, and the start-up yardstick shows the tree as it is.
// Every widget a caller needs is handed back; the tree owns them all.

// The profile rows a run needs, which come first: name, generic name,
// description, binary, icon and parent folder. They stay in view down to the
// smallest window; the rows after them (and any added later) give way first.
inline constexpr int ESSENTIAL_PROFILE_ROWS = 6;

// The card with the eyebrow, the heading and the one-line summary.
QFrame *build_header_card();

struct FormCard final {
    QFrame *card = nullptr;
    QScrollArea *profile_scroll = nullptr;
    QLineEdit *name_input = nullptr;
    QLineEdit *generic_input = nullptr;
    QLineEdit *comment_input = nullptr;
    QLineEdit *binary_input = nullptr;
    QPushButton *binary_button = nullptr;
    QLineEdit *icon_input = nullptr;
    // The chosen icon as a small picture, beside its path; empty when there
    // is none to show.
    QLabel *icon_preview = nullptr;
    QPushButton *icon_button = nullptr;
    QLineEdit *parent_input = nullptr;
    QPushButton *parent_button = nullptr;
    QLineEdit *categories_input = nullptr;
    QLineEdit *keywords_input = nullptr;
    QComboBox *terminal_combo = nullptr;
    // Beside the terminal choice, hidden until a command-line tool is read.
    QCheckBox *link_command_check = nullptr;
    QLineEdit *window_class_input = nullptr;
    // The program's document types, read-only, with the button that drops
    // them.
    QLabel *mime_types_label = nullptr;
    QPushButton *mime_types_drop_button = nullptr;
    QListWidget *support_folders_list = nullptr;
    QPushButton *add_folder_button = nullptr;
    QPushButton *remove_folders_button = nullptr;
    QPushButton *clear_folders_button = nullptr;
    QCheckBox *overwrite_check = nullptr;
    QCheckBox *launch_check = nullptr;
    QPushButton *generate_button = nullptr;
    QPushButton *clear_button = nullptr;
};
// The application profile, the support folders, the options and the actions.
FormCard build_form_card();

struct OutputCard final {
    QFrame *card = nullptr;
    QPlainTextEdit *log_view = nullptr;
    QProgressBar *progress = nullptr;
};
// The deployment log, the progress bar and where the results go.
OutputCard build_output_card();

// The window's content: the form card, which takes three fifths of the width
// and the whole height, and beside it the header above the output card.
QWidget *build_page(QFrame *header_card, QFrame *form_card, QFrame *output_card);

} // namespace launchwright
