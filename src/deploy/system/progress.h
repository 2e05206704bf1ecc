#pragma once

namespace launchwright::progress {

// The points of the progress bar that a run and a removal report, in the
// order they reach them, so the bar's shape is read here in one place.
// Between files_copied and support_copied the support folders report values
// of their own, each its share of that stretch.

// The request was checked.
inline constexpr int checked = 5;
// The plan was worked out: where everything goes is known.
inline constexpr int planned = 15;
// The deployment and launcher folders exist.
inline constexpr int folders_made = 25;
// The program was copied; reported again once the icon is, as both count
// toward the same point.
inline constexpr int files_copied = 45;
// The support folders share the stretch from files_copied up to this point,
// each in proportion to the count of folders.
inline constexpr int support_copied = 65;
// The launcher file was written.
inline constexpr int launcher_written = 78;
// The launcher was validated and the menu refreshed.
inline constexpr int launcher_done = 92;
// The run is complete.
inline constexpr int finished = 100;

// A removal's points.
// The deployment folder was moved to the Trash, or found missing.
inline constexpr int folder_removed = 50;
// The launcher was moved to the Trash.
inline constexpr int launcher_removed = 75;
// The removal is complete (the menu refreshed or not): `finished`.

} // namespace launchwright::progress
