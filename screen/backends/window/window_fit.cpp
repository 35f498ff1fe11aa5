/*
 * Divides the room inside the frame by the picture's size, which must be nonzero, and centres the
 * result.
 */
#include "backends/window/window_fit.h"

#include <algorithm>

namespace pc {

Placement fit_window(const Area& usable, const Frame& frame, int kept, int width, int height) {
    const int room_w = usable.w - frame.left - frame.right;
    const int room_h = usable.h - frame.top - frame.bottom;
    // A 1900 x 900 room for a 640 x 480 picture gives min(2, 1) = 1.
    const int fits = std::max(1, std::min(room_w / width, room_h / height));
    Placement placement;
    placement.scale = kept > 0 ? std::min(kept, fits) : fits;
    placement.inside.w = width * placement.scale;
    placement.inside.h = height * placement.scale;
    // Negative slack becomes 0, so the frame's top-left corner never leaves the usable area.
    placement.inside.x = usable.x + frame.left + std::max(0, (room_w - placement.inside.w) / 2);
    placement.inside.y = usable.y + frame.top + std::max(0, (room_h - placement.inside.h) / 2);
    return placement;
}

}  // namespace pc
