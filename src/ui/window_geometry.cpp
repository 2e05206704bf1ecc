#include "ui/window_geometry.h"

#include <QMargins>

namespace launchwright {

namespace {

// The frame is drawn by the window manager around the window's own area and
// is not known before the window is shown; a title bar of most desktops is
// 24 to 40 px high and a border a few pixels wide.
constexpr QMargins FRAME_ALLOWANCE(4, 40, 4, 4);

} // namespace

WindowGeometry window_geometry(const QRect &available)
{
    if (available.width() >= DEFAULT_WINDOW_SIZE.width() && available.height() >= DEFAULT_WINDOW_SIZE.height())
        return {DEFAULT_WINDOW_SIZE, MINIMUM_WINDOW_SIZE, std::nullopt};

    const QSize room = available.marginsRemoved(FRAME_ALLOWANCE).size().expandedTo(QSize(1, 1));
    const QSize size = DEFAULT_WINDOW_SIZE.boundedTo(room);
    const QSize frame = size.grownBy(FRAME_ALLOWANCE);
    const QPoint position(available.x() + (available.width() - frame.width()) / 2,
                          available.y() + (available.height() - frame.height()) / 2);
    return {size, MINIMUM_WINDOW_SIZE.boundedTo(room), position};
}

} // namespace launchwright
