/*
 * Looks up the main window's input fields, buttons, lists and views once and keeps typed pointers
 * to them, so that tests can act on the widgets directly. Constructing the struct does all the
 * work: each member is initialized by its own lookup in the window's tree of children. Once
 * construction is through, no pointer is null, so tests need not check them. The window keeps
 * ownership, so the struct must not be used after the window is gone.
 */
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

namespace launchwright::testing {

// The main window's widgets, found the way any outside code finds them: by
// their object names. A name that is missing ends the test program at once,
// since every later step would only fail less clearly.
struct WindowWidgets final {
    // The window must already have built its children, as nothing is looked up again later: a
    // widget replaced afterwards leaves a stale pointer here.
    explicit WindowWidgets(const QWidget &window)
        : profile_scroll(find<QScrollArea>(window, "profile_scroll")),
          name_input(find<QLineEdit>(window, "name_input")), generic_input(find<QLineEdit>(window, "generic_input")),
          comment_input(find<QLineEdit>(window, "comment_input")),
          binary_input(find<QLineEdit>(window, "binary_input")),
          binary_button(find<QPushButton>(window, "binary_button")), icon_input(find<QLineEdit>(window, "icon_input")),
          icon_button(find<QPushButton>(window, "icon_button")), parent_input(find<QLineEdit>(window, "parent_input")),
          parent_button(find<QPushButton>(window, "parent_button")),
          categories_input(find<QLineEdit>(window, "categories_input")),
          keywords_input(find<QLineEdit>(window, "keywords_input")),
          terminal_combo(find<QComboBox>(window, "terminal_combo")),
          support_folders_list(find<QListWidget>(window, "support_folders_list")),
          add_folder_button(find<QPushButton>(window, "add_folder_button")),
          remove_folders_button(find<QPushButton>(window, "remove_folders_button")),
          clear_folders_button(find<QPushButton>(window, "clear_folders_button")),
          overwrite_check(find<QCheckBox>(window, "overwrite_check")),
          launch_check(find<QCheckBox>(window, "launch_check")),
          // The style sheet addresses the Generate button by this name.
          generate_button(find<QPushButton>(window, "PrimaryButton")),
          clear_button(find<QPushButton>(window, "clear_button")), log_view(find<QPlainTextEdit>(window, "log_view")),
          progress(find<QProgressBar>(window, "progress"))
    {
    }

    // Members are initialized in the order declared here, whatever the order of the constructor's
    // list, so keep the two alike; with several widgets missing, the first one declared is the one
    // reported.
    QScrollArea *profile_scroll;
    QLineEdit *name_input;
    QLineEdit *generic_input;
    QLineEdit *comment_input;
    QLineEdit *binary_input;
    QPushButton *binary_button;
    QLineEdit *icon_input;
    QPushButton *icon_button;
    QLineEdit *parent_input;
    QPushButton *parent_button;
    QLineEdit *categories_input;
    QLineEdit *keywords_input;
    QComboBox *terminal_combo;
    QListWidget *support_folders_list;
    QPushButton *add_folder_button;
    QPushButton *remove_folders_button;
    QPushButton *clear_folders_button;
    QCheckBox *overwrite_check;
    QCheckBox *launch_check;
    // The one member whose name differs from its widget's object name.
    QPushButton *generate_button;
    QPushButton *clear_button;
    QPlainTextEdit *log_view;
    QProgressBar *progress;

  private:
    // Type and name must both match: a QLabel named "name_input" counts as missing when a
    // QLineEdit is asked for, and the message then reads "the window has no QLineEdit named
    // name_input".
    template <typename Widget> static Widget *find(const QWidget &window, const char *name)
    {
        // The search is recursive by default, so widgets nested in layouts' containers or the
        // scroll area are found too.
        auto *widget = window.findChild<Widget *>(QLatin1StringView(name));
        if (widget == nullptr)
            qFatal("the window has no %s named %s", Widget::staticMetaObject.className(), name);
        return widget;
    }
};

} // namespace launchwright::testing
