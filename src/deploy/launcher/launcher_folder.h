#pragma once

#include "deploy/system/path.h"

#include <QtGlobal>

namespace launchwright {

// The folder the launchers go to, checked as a deployment needs it:
// $XDG_DATA_HOME/applications when that variable holds an absolute path, else
// ~/.local/share/applications with HOME set to an existing absolute folder
// other than "/"; nothing but folders on the way. Throws DeployError with the
// text that ends the run.
Path launcher_folder();

// Each folder from `base` down to `folder` is made later when missing; one
// that exists must be a folder (or a link to one), or making the launcher
// folder (or the command link's) would fail after the deployment was
// copied. `refusal` is the whole sentence (in the translation context
// "launchwright::DeploymentPlan"), with %1 for what is in the way.
void check_folders_on_the_way(
    const Path &base, const Path &folder,
    const char *refusal = QT_TRANSLATE_NOOP("launchwright::DeploymentPlan",
                                            "Cannot make the launcher folder: %1 is in the way and is not a folder."));

} // namespace launchwright
