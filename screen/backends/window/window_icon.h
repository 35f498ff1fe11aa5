// The window's icon for the desktop's title bars, task bars and window switchers: the desktop
// entry's icon at every size from 16 to 256 pixels.
#pragma once

#include <SDL.h>

#include <vector>

#include "backends/backend.h"

namespace pc {

// Gives `window` the icon `images`: under X11 every size in _NET_WM_ICON, so that each place
// picks the one it shows sharp; elsewhere the largest, through SDL.
void set_window_icon(SDL_Window* window, const std::vector<IconImage>& images);

}  // namespace pc
