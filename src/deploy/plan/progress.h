#pragma once

namespace launchwright::progress {

// The points of the progress bar that a run reports, in the order it reaches
// them, so the bar's shape is read here in one place. Between
// files_copied and support_copied the support folders report values of their
// own, each its share of that stretch.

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

} // namespace launchwright::progress
