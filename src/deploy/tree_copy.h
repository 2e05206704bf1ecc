#pragma once

#include "path.h"

namespace launchwright {

// Copies the folder `source` as a new folder `destination`, which must not
// exist in any form. Links are recreated as links, regular files copied with
// their metadata, and the folder's own times, attributes and mode applied
// last. An entry that cannot be copied does not stop the others; all such
// entries are reported together in one DeployError at the end.
void copy_tree(const Path &source, const Path &destination);

// Removes a real folder and everything in it; links inside are removed as
// links, never followed. Stops at the first entry that cannot be removed.
void remove_tree(const Path &folder);

} // namespace launchwright
