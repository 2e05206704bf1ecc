#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace launchwright {

// What a launcher says of its program in the menu: the fields a user fills
// in, the window class that matches a running window to it, and the
// documents it opens. The form, the request, the profiles read from an
// AppImage, a download or a launcher, and a deployed application each carry
// one.
struct MenuEntry final {
    QString name;
    QString generic_name;
    QString comment;
    QString categories;
    QString keywords;
    bool terminal = false;
    // The class of the program's windows (X11 WM_CLASS, Wayland app id),
    // written as StartupWMClass; empty when not known.
    QString window_class{};
    // The document types the program opens ("Open with"); none for a
    // program that declares none.
    QStringList mime_types{};
    // The file field code its own entry's Exec ends with ("%F", "%U", "%f"
    // or "%u"); with mime_types, Exec ends with it, "%F" when empty.
    QString exec_field_code{};
};

// The menu entry a desktop entry's main group gives (its keys as the reader
// of desktop entries returns them), the same for every source: a launcher,
// an AppImage's own entry, a download's. The window class is trimmed, the
// document types are read as a list, and the field code is the file field
// code Exec passes, as written.
MenuEntry menu_entry_of(const QHash<QString, QString> &keys);

} // namespace launchwright
