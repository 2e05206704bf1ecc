#pragma once

#include "deploy/system/path.h"

#include <QByteArray>

namespace launchwright {

// The icon a program gets when its download brings none: a plain program
// window, which Launchwright carries in itself, so that a run from a
// download never stops for an icon.
QByteArray generic_icon_bytes();

// Where cache_generic_icon() puts it: the private cache folder
// ($XDG_CACHE_HOME/launchwright, or ~/.cache/launchwright), as
// "launchwright-program.svg", the name it keeps in a deployment folder.
Path generic_icon_path();

// Writes the icon to generic_icon_path(), a new file renamed over the one
// there. Throws DeployError "Cannot store the generic program icon in
// {folder}: ..." when the cache cannot be written.
Path cache_generic_icon();

// Whether `icon` is where the generic icon is cached: the run then says
// that the download had no icon.
bool is_generic_icon(const Path &icon);

} // namespace launchwright
