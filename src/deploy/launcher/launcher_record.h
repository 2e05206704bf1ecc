#pragma once

#include "deploy/launcher/menu_entry.h"
#include "deploy/system/path.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace launchwright {

// A deployment as its launcher records it: Launchwright stores nothing else,
// so the launcher it wrote is the record of what it deployed.
struct DeployedApplication final {
    // Its window class, document types and Exec's file field code come
    // from the optional lines after the thirteen: StartupWMClass, MimeType
    // and the field code Exec ends with when MimeType is there; then its
    // translations and actions.
    MenuEntry entry;
    Path deployment_folder;
    Path launcher;
    Path program;
    Path icon;
};

// The deployment that the launcher at `launcher`, holding `text`, records,
// or nothing when Launchwright did not write it. Its own launchers are
// exactly the thirteen lines it writes, in their order and spelling (then
// StartupWMClass and MimeType, the program's translations and its actions,
// when it wrote them), with the icon directly
// inside the deployment folder, the launcher's file name the slug of its
// Name with ".desktop", the folder named by that slug (and not one of the
// root folder's), and the program inside that folder (in a support folder's
// copy, deeper down). Anything else, however similar, is
// the user's and is never listed, changed or removed.
std::optional<DeployedApplication> recognise_launcher(const Path &launcher, const QByteArray &text);

// Reads the launcher at `launcher` and recognises it; nothing when it cannot
// be read as a launcher or is not Launchwright's, or when its deployment
// folder exists but is not the user's own (owned by the effective user).
std::optional<DeployedApplication> read_deployed_application(const Path &launcher);

// Whether a launcher at `launcher` is the one Launchwright wrote for
// `deployment_folder`, which a new launcher simply replaces: a link, a
// launcher made by hand or by another program, or one of a deployment in
// another folder, goes to the Trash first, where the user can get it back.
bool replaced_in_place(const Path &launcher, const Path &deployment_folder);

// Launchwright's own launchers among the regular "*.desktop" files of
// `launcher_dir`, in the order of their file names; none when the folder
// does not exist. Throws DeployError when it cannot be listed.
std::vector<DeployedApplication> list_deployed_applications(const Path &launcher_dir);

// The largest file taken for a desktop entry; a launcher is a few hundred
// bytes.
inline constexpr qint64 DESKTOP_ENTRY_LIMIT = 1024 * 1024;

} // namespace launchwright
