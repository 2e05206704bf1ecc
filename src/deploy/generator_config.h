#pragma once

#include "deploy/system/path.h"

#include <QString>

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
    // The program folder or archive the profile was filled from, empty when
    // none.
    QString filled_from_download = {};
    bool download_is_archive = false;
};

} // namespace launchwright
