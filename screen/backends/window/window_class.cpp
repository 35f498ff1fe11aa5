/*
 * Names windows for X11 and Wayland alike through two scoped environment variables.
 */
#include "backends/window/window_class.h"

namespace pc {

WindowClass::WindowClass()
    : x11_("SDL_VIDEO_X11_WMCLASS", "dorvalen"),
      wayland_("SDL_VIDEO_WAYLAND_WMCLASS", "dorvalen") {}

}  // namespace pc
