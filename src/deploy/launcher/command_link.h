#pragma once

#include "deploy/launcher/launcher_record.h"
#include "deploy/system/path.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace launchwright {

// A command-line tool is reached by typing its name, so a deployment can put
// a symbolic link to its program into the folder of the user's own commands.
// Nothing records that link but the link itself: one named like the program
// that points into the deployment folder is that deployment's, so list and
// remove find it from the launcher's record as the run made it.

// The folder of the user's own commands: ~/.local/bin, where executables of
// the user go beside the XDG folders. Throws DeployError when there is no
// usable home folder.
Path command_folder();

// Whether `link` is a symbolic link whose target is an absolute path inside
// `folder` (not the folder itself): the kind the run makes, and the only
// kind a run replaces or a removal moves. Anything else at `link`, a file or
// a link that leads elsewhere, is someone else's.
bool links_into(const Path &link, const Path &folder);

// Where the application's command link is, when there is one: the link in
// the command folder named like its program that points into its deployment
// folder. Nothing when there is none, or no home folder to look in.
std::optional<Path> linked_command(const DeployedApplication &application);

// The first command named `name` on PATH that is not a link into
// `deployment_folder` (this deployment's own link, on a redeploy), looked
// for by the rules of find_program; nothing when there is none.
std::optional<Path> command_in_the_way(const QString &name, const Path &deployment_folder);

// Whether `folder` is one of PATH's folders, written as it is or by another
// path to the same folder.
bool folder_on_path(const Path &folder);

// Makes `link` a symbolic link to `program` in one step: a new link under a
// hidden name in the same folder takes the name by renaming. Where
// `replace_own` says the plan found the deployment's own link there (one
// that points into `deployment_folder`), that one is replaced, if it still
// is one; otherwise the name must be free, and nothing standing there is
// ever replaced. The folder is made (mode 0755) when missing. Throws
// DeployError naming the link; no hidden link is left behind.
void make_command_link(const Path &link, const Path &program, const Path &deployment_folder, bool replace_own);

// Removes from `folder` the hidden new links that a run of this deployment
// killed before its rename left behind: those named like the ones
// make_command_link makes that point into `deployment_folder` (the run's
// lock keeps a living run of it apart). Returns their paths. Anything else
// stays, and so does what cannot be looked at or removed.
QStringList remove_leftover_links(const Path &folder, const Path &deployment_folder);

} // namespace launchwright
