#pragma once

#include "deploy/system/path.h"

#include <optional>

namespace launchwright {

// The user's folders that the XDG Base Directory variables name. A variable
// that is unset, empty or holds a relative path counts as not set: a relative
// one would depend on the folder the program happens to be started in.

// XDG_DATA_HOME, where the menu reads the user's launchers.
std::optional<Path> xdg_data_home();

// XDG_CACHE_HOME, where the user's cached files go.
std::optional<Path> xdg_cache_home();

// The user's cache folder: XDG_CACHE_HOME, else ~/.cache.
Path user_cache_folder();

// XDG_RUNTIME_DIR, the user's private folder for files that last as long as
// the session, when it names an existing folder the user can write into.
std::optional<Path> runtime_folder();

} // namespace launchwright
