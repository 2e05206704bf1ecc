#pragma once

#include <QString>

namespace launchwright {

// The window's whole look as one widget style sheet: a near-black page, light
// grey text, rounded card frames and red accents. Rules are in cascade order,
// so a later rule wins over an earlier one of equal specificity.
QString theme_style_sheet();

} // namespace launchwright
