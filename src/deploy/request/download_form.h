#pragma once

#include "deploy/archive/program_profile.h"
#include "deploy/request/appimage_form.h"
#include "deploy/request/request_form.h"

#include <QStringList>

#include <stop_token>

namespace launchwright {

// What filling the form from a program download came to.
struct DownloadFill final {
    // Whether the form's Binary named a program folder or archive at all.
    bool is_download = false;
    // Whether the form was filled (the program inside was found).
    bool filled = false;
    // When several programs fit and none was chosen: their paths relative to
    // the program's folder, for the user to choose from; the form is then
    // unchanged.
    QStringList candidates;
    ProgramProfile profile;
};

// When the form's Binary is a program folder or an archive, fills the form
// from it as an AppImage fills it: each empty field from its bundled desktop
// entry (the name, else a readable form of the folder's name), the Binary as
// the program inside (for an archive, written as the archive's path followed
// by the program's path in it), the icon found inside, and the download as
// a support folder, so the program starts inside its copy. A download that
// brings no icon gets the generic program icon (generic_icon.h), cached as
// an AppImage's icon is: with IconCaching::plan_only (a dry run) the icon
// field names where it would be cached and `pending_icon` holds its bytes.
// `choice`, a path relative to the program's folder (inside an archive's
// top folder), picks the program when several fit. Fields already filled
// keep their text.
// Throws DeployError when the download cannot be read, or `choice` names no
// program in it, and stopped_text() when `stop` is raised while it is read;
// the form is then unchanged. `progress` hears how far an archive's file
// was read (a folder's walk reports nothing).
DownloadFill fill_form_from_download(FormValues &form, const QString &choice = QString(),
                                     const std::stop_token &stop = {}, const ListingProgress &progress = {},
                                     IconCaching caching = IconCaching::write);

// The log line that says a profile came from the download `download`, an
// archive or a folder.
QString download_filled_text(const QString &download, bool is_archive);

// The program's path inside its download's folder, as `choice` takes it:
// "Tool-2.1/bin/tool" in an archive with the top folder "Tool-2.1" gives
// "bin/tool".
QString path_in_program_folder(const ProgramProfile &profile, const QString &path);

} // namespace launchwright
