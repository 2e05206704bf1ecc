#pragma once

#include "deploy/system/path.h"

namespace launchwright {

// The folder the launchers go to, checked as a deployment needs it:
// $XDG_DATA_HOME/applications when that variable holds an absolute path, else
// ~/.local/share/applications with HOME set to an existing absolute folder
// other than "/"; nothing but folders on the way. Throws DeployError with the
// text that ends the run.
Path launcher_folder();

} // namespace launchwright
