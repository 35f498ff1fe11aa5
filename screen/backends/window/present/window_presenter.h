// How the window shows the framebuffer: at the largest whole scale that fits, centred on black,
// sending only the rectangles that changed since the last present. Through SDL's renderer where
// the display draws with a graphics processor; straight into the window's surface where OpenGL
// itself is drawn in software, which would spend milliseconds on every whole frame.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "raster/framebuffer.h"

namespace pc {

class WindowPresenter {
  public:
    virtual ~WindowPresenter() = default;

    // Shows what changed in `fb` in the colours `argb` (0xAARRGGBB by palette index); `whole`
    // when the window lost its picture (exposed, resized) or the colours changed.
    virtual void present(const Framebuffer& fb, const std::array<std::uint32_t, 16>& argb,
                         bool whole) = 0;
    // The renderer's device was reset: the next present sends everything.
    virtual void lost() {}
};

// Whether the display may draw with a graphics processor: not an X server without DRI3.
// Asked before the window is made, which is made for OpenGL only then.
bool gpu_may_draw();

// The presenter for `window`: SDL's renderer when `try_gpu` and it runs on a graphics
// processor, else the window's surface, else any renderer. Sets `error` and returns nothing
// when none can draw in it.
std::unique_ptr<WindowPresenter> make_window_presenter(SDL_Window* window, bool try_gpu,
                                                       std::string& error);

// Whether an OpenGL renderer string names a driver that draws on the processor.
bool is_software_gl(const std::string& renderer);

}  // namespace pc
