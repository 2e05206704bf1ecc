#pragma once

#include "deploy/launcher/menu_entry.h"
#include "deploy/system/path.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace launchwright {

// One deployment request, built from the form's texts (the window's or the
// command line's, through config_from_form) and handed to one worker;
// nobody changes it afterwards. Every field is given at construction.
struct GeneratorConfig final {
    QString app_name;
    QString generic_name;
    QString comment;
    Path binary_source;
    Path icon_source;
    Path parent_directory;
    QString categories;
    QString keywords;
    bool terminal = false;
    bool launch_after = false;
    bool overwrite = false;
    std::vector<Path> support_folders;
    // The profile was filled from the AppImage that is the binary.
    bool filled_from_appimage = false;
    // The icon's bytes while icon_source is not written yet (a dry run with
    // an AppImage's icon): the checks take them for the file.
    QByteArray pending_icon{};
    // The class of the program's windows (X11 WM_CLASS, Wayland app id),
    // written as StartupWMClass so the desktop matches a running window to
    // its launcher; empty when not known.
    QString window_class{};
    // The document types the program opens ("Open with"); none for a
    // program that declares none.
    QStringList mime_types{};
    // The file field code its own entry's Exec ends with ("%F", "%U", "%f"
    // or "%u"); with mime_types, Exec ends with it, "%F" when empty.
    QString exec_field_code{};
    // The program folder or archive the profile was filled from, empty when
    // none.
    QString filled_from_download = {};
    bool download_is_archive = false;

    MenuEntry menu_entry() const
    {
        return {app_name, generic_name, comment,    categories,     keywords,
                terminal, window_class, mime_types, exec_field_code};
    }
};

} // namespace launchwright
