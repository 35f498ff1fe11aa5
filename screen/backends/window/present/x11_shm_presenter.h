// The window on an X11 display through shared memory of its own: what changed is written
// there and the display asked to show it, without waiting for its answer. SDL's window surface
// waits for the display after every present: a round trip, and a wake of the program, each
// frame.
#pragma once

#include <SDL.h>

#include <memory>

#include "backends/window/present/window_presenter.h"

namespace pc {

// Nothing where the window is not on an X11 display that shares memory with the program (a
// remote one), or its pixels are not 32 bits of 8-bit channels.
std::unique_ptr<WindowPresenter> make_x11_shm_presenter(SDL_Window* window);

}  // namespace pc
