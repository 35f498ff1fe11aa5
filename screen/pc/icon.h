// The game's icon: a won board, its white lines, the marks in the game's magenta bitmap
// letters and the winning diagonal struck through in cyan, as the board screen shows them,
// drawn large with the driver's font and palette. The desktop's icons (tools/mkicon) and the
// window's are this one drawing.
#pragma once

#include <vector>

#include "backends/backend.h"
#include "formats/driver_file.h"

namespace pc {

// The drawing's own size, the largest size drawn (larger would only repeat pixels more), and
// the sizes a window offers its desktop.
constexpr int kIconSide = 256;
constexpr int kLargestIcon = 2 * kIconSide;
constexpr int kWindowIconSizes[] = {16, 32, 48, 64, 128, 256};

// The icon at `size` x `size` (1 to kLargestIcon), row by row: each pixel the mean of the
// pixels of the drawing it covers (above the drawing's own size, the one pixel it falls on).
std::vector<Rgb> draw_icon(const DriverData& driver, int size);
// The icon at every one of kWindowIconSizes, for a host that shows it.
std::vector<IconImage> window_icons(const DriverData& driver);

}  // namespace pc
