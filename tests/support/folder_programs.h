#pragma once

#include <QByteArray>

namespace launchwright::testing {

// Programs that come as a folder, as small scripts: each finds a neighbour
// from its own path and, when it does, writes the folder it found it in to
// the file named by LW_MARKER (whole, through a rename, so a reader never
// sees half a line).

// A game export: the executable with its data pack beside it.
inline const QByteArray godot_like = R"sh(#!/bin/sh
here=$(dirname "$0")
[ -f "$here/Game.pck" ] && echo "$here" > "$LW_MARKER.tmp" && mv "$LW_MARKER.tmp" "$LW_MARKER"
)sh";

// An IDE: bin/app.sh finds its home one folder up, with lib/ in it.
inline const QByteArray ide_like = R"sh(#!/bin/sh
home=$(cd "$(dirname "$0")/.." && pwd)
[ -d "$home/lib" ] && echo "$home" > "$LW_MARKER.tmp" && mv "$LW_MARKER.tmp" "$LW_MARKER"
)sh";

// Started through a link: finds its data next to the file the link names.
inline const QByteArray behind_a_link = R"sh(#!/bin/sh
here=$(dirname "$(readlink -f "$0")")
[ -f "$here/tool.dat" ] && echo "$here" > "$LW_MARKER.tmp" && mv "$LW_MARKER.tmp" "$LW_MARKER"
)sh";

} // namespace launchwright::testing
