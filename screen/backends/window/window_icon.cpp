#include "backends/window/window_icon.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <cstdint>

#include "backends/window/x11_library.h"

namespace pc {
namespace {

std::uint32_t argb(Rgb c) {
    return 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 |
           static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

// Every size as _NET_WM_ICON holds them: width, height, then the pixels, each in a long; false
// where the window is not on X.
bool set_x11_icons(SDL_Window* window, const std::vector<IconImage>& images) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // The X library SDL has loaded, not one of our own.
    const X11Calls* x = x11_calls();
    Display* display = info.info.x11.display;
    if (!x || !display) return false;
    std::vector<unsigned long> data;
    std::size_t longs = 0;
    for (const IconImage& image : images) longs += 2 + image.pixels.size();
    data.reserve(longs);
    for (const IconImage& image : images) {
        data.push_back(static_cast<unsigned long>(image.size));
        data.push_back(static_cast<unsigned long>(image.size));
        for (Rgb c : image.pixels) data.push_back(argb(c));
    }
    x->change_property(display, info.info.x11.window,
                       x->intern_atom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                       PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<int>(data.size()));
    x->flush(display);
    return true;
}

}  // namespace

void set_window_icon(SDL_Window* window, const std::vector<IconImage>& images) {
    // SDL would send the largest alone, which the property replaces at once.
    if (set_x11_icons(window, images)) return;
    auto largest =
        std::max_element(images.begin(), images.end(),
                         [](const IconImage& a, const IconImage& b) { return a.size < b.size; });
    if (largest == images.end()) return;
    const int side = largest->size;
    if (SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888)) {
        for (int y = 0; y < side; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(
                static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < side; ++x) {
                row[x] = argb(largest->pixels[static_cast<std::size_t>(y) * side + x]);
            }
        }
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
}

}  // namespace pc
