// The window's icon for the desktop's title bars, task bars and window switchers: the desktop
// entry's icon, drawn with the driver at every size from 16 to 256 pixels.
#pragma once

#include <SDL.h>

#include "formats/driver_file.h"

namespace pc {

// Gives `window` the icon drawn with `driver`: through SDL, the largest size; under X11 every
// size in _NET_WM_ICON as well, so that each place picks the one it shows sharp.
void set_window_icon(SDL_Window* window, const DriverData& driver);

}  // namespace pc
