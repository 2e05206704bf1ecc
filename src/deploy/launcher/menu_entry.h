#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>

namespace launchwright {

// A localized value of an entry, as its key is written ("Name[de]") and
// its value.
using LocalizedValue = std::pair<QString, QString>;

// One of an entry's [Desktop Action ID] groups: another way to start the
// same program ("New Window"), which menus offer beside the entry.
struct MenuAction final {
    // The group's ID, as Actions= lists it.
    QString id;
    QString name;
    // The Icon value as written; empty when the group has none.
    QString icon{};
    // Exec's arguments after the program, field codes as written; the
    // launcher starts the deployed program with them.
    QStringList arguments{};
    // Its Name[xx] values.
    QList<LocalizedValue> translations{};

    friend bool operator==(const MenuAction &, const MenuAction &) = default;
};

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
    // The entry's own translations of Name, GenericName, Comment and
    // Keywords ("Name[de]"), in the order it gives them; a launcher carries
    // them after its own lines so that the menu speaks each user's language.
    QList<LocalizedValue> translations{};
    // The entry's desktop actions, in the order its Actions= lists them.
    QList<MenuAction> actions{};
    // The program's own entry asked to be started through D-Bus, which works
    // only under the file name its D-Bus service gives; a launcher never
    // says so and starts the program directly, and the run tells the user.
    bool dbus_activatable = false;
};

struct DesktopEntry;

// The menu entry a desktop entry gives (as the reader of desktop entries
// returns it), the same for every source: a launcher, an AppImage's own
// entry, a download's. The window class is trimmed, the document types are
// read as a list, and the field code is the file field code Exec passes, as
// written. The translations are the entry's own; an action is kept when it
// has a Name and its Exec starts the program the main Exec starts, with
// arguments that writable_action_arguments takes.
MenuEntry menu_entry_of(const DesktopEntry &desktop);

// The value of `key` ("Name") in the language of `locale_name` ("de_DE",
// "pt_BR@latin"), matched as the desktop entry format says:
// lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang; the entry's
// plain value when it has no translation for that language.
QString localized_value(const MenuEntry &entry, const QString &key, const QString &plain, const QString &locale_name);

} // namespace launchwright
