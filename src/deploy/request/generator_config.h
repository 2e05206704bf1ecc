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
    // What the launcher says of the program, trimmed and completed.
    MenuEntry entry;
    // The paths with a leading "~" already expanded, as the plan takes them;
    // links in them are the plan's to resolve.
    Path binary_source;
    Path icon_source;
    Path parent_directory;
    bool launch_after = false;
    bool overwrite = false;
    std::vector<Path> support_folders;
    // The profile was filled from the AppImage that is the binary.
    bool filled_from_appimage = false;
    // The icon's bytes while icon_source is not written yet (a dry run with
    // an AppImage's icon): the checks take them for the file.
    QByteArray pending_icon{};
    // The program folder or archive the profile was filled from, empty when
    // none.
    QString filled_from_download = {};
    bool download_is_archive = false;
    // Put a link to the deployed program among the user's commands
    // (~/.local/bin), for a command-line tool.
    bool link_command = false;
};

} // namespace launchwright
