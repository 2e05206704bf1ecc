#pragma once

#include "deploy/request/generator_config.h"

#include <QString>
#include <QStringList>

namespace launchwright {

// The categories a new form starts with, and what the command line uses when
// none are given.
inline constexpr char16_t DEFAULT_CATEGORIES[] = u"Utility;Development;";

// The texts of a deployment form as the user left them, untrimmed: the window
// reads them from its widgets, the command line from its options.
struct FormValues final {
    // The menu fields as typed; the "Run in Terminal" choice is its
    // terminal. The document types and Exec's file field code are shown,
    // not typed: the program's own entry or an earlier launcher gave them.
    MenuEntry entry;
    QString binary;
    QString icon;
    QString parent_directory;
    bool launch_after = false;
    bool overwrite = false;
    // Support folders in copy order: the window's list resolved each as it
    // was added, the command line passes them as typed; config_from_form
    // expands "~" in them as in the other paths, and the plan resolves them.
    QStringList support_folders;
    // Whether fields were filled from the Binary's own profile (an
    // AppImage's desktop entry); the run then says so in its log.
    bool filled_from_appimage = false;
    // The icon's bytes while they are not yet written where `icon` names (an
    // AppImage's icon in a dry run, which writes nothing).
    QByteArray pending_icon{};
    // The program folder or archive the fields were filled from, empty when
    // none; the run says so in its log.
    QString filled_from_download = {};
    bool download_is_archive = false;
    // Whether the program is to be a command on PATH: the window's check
    // box, the command line's --link-command.
    bool link_command = false;
};

// Fills what the user left of `form` from what a program says of itself
// (`found`: an AppImage's or a download's own entry): each text still empty
// takes the found one, the default categories counting as empty; a found
// "Yes" for the terminal; the document types with their field code when the
// form has none. The translations of each text that is now the found one
// come with it; the actions and whether the entry asks for D-Bus are the
// program's, and always the found ones. Whether anything changed.
bool fill_menu_entry(MenuEntry &form, const MenuEntry &found);

// The translations of `found` that still belong to `typed`: those of each
// of Name, GenericName, Comment and Keywords whose text in `typed` is still
// the one `found` gave (both trimmed). A text the user changed keeps none,
// or the menu would show the old one in every other language.
QList<LocalizedValue> fitting_translations(const MenuEntry &typed, const MenuEntry &found);

// Builds the request from the form: texts trimmed, an empty generic name and
// description replaced by the name and "Launch {name}.", the program, icon,
// parent folder and support folders trimmed and home-expanded. Throws
// DeployError when a "~" cannot be expanded.
GeneratorConfig config_from_form(const FormValues &form);

// The user's home folder as text, or empty when none can be found: the
// default parent folder and where the folder dialogs start.
QString home_text_or_empty();

} // namespace launchwright
