#pragma once

#include "deploy/system/path.h"

namespace launchwright {

// Moves the entry at `path` itself (a link as a link, never what it points
// to) into the user's Trash, laid out as desktops expect, so that their Trash
// view shows it and can put it back: an information file under info/ written
// first and claimed exclusively, then one rename into files/ under the same
// unique name. The home trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash) takes entries of its own file system; an entry on
// another one goes to that file system's own trash ($topdir/.Trash/$uid when
// an administrator set one up and that folder is the user's own and not a
// link, else $topdir/.Trash-$uid, which must be the user's). A name too long
// for its information file is cut in the trash; the record keeps the whole
// original path. It is never copied:
// the move is instant whatever the size and read-only folders inside are no
// obstacle. Returns the entry's new path. Throws DeployError naming `path`
// when no trash can take it; the entry then stays where it was.
// QFile::moveToTrash is not used: it says only whether it worked, so the
// message could name neither the system's reason nor the folder concerned.
Path move_to_trash(const Path &path);

// The home trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
Path home_trash_folder();

// Whether `path` lies in a file system's own trash: under a folder named
// .Trash or .Trash-$uid at the top of its file system. The path is taken as
// it is; the caller resolves it first.
bool lies_in_top_folder_trash(const Path &path);

} // namespace launchwright
