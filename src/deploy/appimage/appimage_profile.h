#pragma once

#include "deploy/launcher/menu_entry.h"
#include "deploy/system/path.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace launchwright {

// What an AppImage says about itself in the one desktop entry at the top of
// its image, with the icon that entry names.
struct AppImageProfile final {
    // The entry's fields; StartupWMClass, the MimeType list and the file
    // field code (%f %F %u %U) its Exec passes documents with are empty when
    // the entry has none.
    MenuEntry entry;
    // The icon's bytes, empty when the entry names none that could be read.
    QByteArray icon;
    // Its kind as a file suffix: "png", "svg" or "xpm".
    QString icon_suffix;
    // Why there is no icon, when the entry names one: a text for the user.
    QString icon_problem;
};

// Whether this build reads AppImages (it needs libsquashfs); without it an
// AppImage is deployed like any other program.
bool appimage_reading_available();

// Reads the profile of `file` when it is an AppImage of type 2, without
// running, mounting or extracting it: only the top folder's one *.desktop
// file and the icon it names (NAME.png, NAME.svg, NAME.xpm, else .DirIcon),
// each at most 1 MiB, following links only inside the image. Nothing when
// the file is not such an AppImage, cannot be opened, or this build does not
// read AppImages. A damaged or hostile image throws DeployError
// "Cannot read the AppImage {file}: {reason}.": its tables are held to the
// file's size and to fixed ceilings before anything is read from them, so
// such an image is refused at once and in a few MiB.
std::optional<AppImageProfile> read_appimage_profile(const Path &file);

// Where cache_appimage_icon() puts the profile's icon: in the private cache
// folder ($XDG_CACHE_HOME/launchwright, or ~/.cache/launchwright), named
// after the SHA-256 of the icon's bytes and its suffix. Nothing is written.
Path appimage_icon_cache_path(const AppImageProfile &profile);

// Writes the profile's icon to appimage_icon_cache_path(), by writing a new
// file and renaming it into place; returns its path. Throws DeployError
// "Cannot store the AppImage's icon in {folder}: ..." when the cache cannot
// be written.
Path cache_appimage_icon(const AppImageProfile &profile);

} // namespace launchwright
