#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace launchwright {

// The window's usual size and the smallest it can be made on a screen that
// holds it.
inline constexpr QSize DEFAULT_WINDOW_SIZE{1600, 900};
inline constexpr QSize MINIMUM_WINDOW_SIZE{1280, 780};

struct WindowGeometry final {
    QSize size;
    QSize minimum;
    // Where the window's frame goes; empty when the window manager places it.
    std::optional<QPoint> position;
};

// The size, minimum size and position for a screen whose free area (the
// screen without its panels) is `available`. Where that area holds the usual
// size, the usual sizes stand and the window manager places the window.
// Otherwise the window, with room for a title bar and borders, fills the
// area it may use and is centred in it, and its minimum shrinks to that
// size: a minimum larger than the screen would push the buttons off it.
WindowGeometry window_geometry(const QRect &available);

} // namespace launchwright
