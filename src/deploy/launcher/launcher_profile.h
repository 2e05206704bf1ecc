#pragma once

#include "deploy/launcher/menu_entry.h"
#include "deploy/system/path.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace launchwright {

// The profile a launcher gives for a new deployment of its program: the
// start of a redeploy, without typing the profile again.
struct LauncherProfile final {
    // With StartupWMClass, MimeType and the file field code of Exec, so
    // that a redeploy keeps a recorded class and the document types.
    MenuEntry entry;
    // The program, from Exec, for a launcher that Launchwright did not
    // write, when Exec starts a file given by its absolute path. A deployed
    // copy cannot be its own source, so Launchwright's own launchers give
    // none.
    std::optional<QString> binary;
    // Icon, when it is the absolute path of a file outside the deployment
    // folder (an icon name from the theme is not a file to copy).
    std::optional<QString> icon;
    // For Launchwright's own launchers: the folder the deployment folder was
    // made in.
    std::optional<QString> parent_directory;
    bool launchwright_own = false;
};

// Reads the desktop entry at `file` and takes its profile. Throws
// DeployError for a file that cannot be read or is not an application's
// desktop entry.
LauncherProfile profile_from_launcher(const Path &file);

// The log line that says a profile came from the launcher at `file`.
QString profile_filled_text(const Path &file);

} // namespace launchwright
