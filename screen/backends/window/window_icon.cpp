#include "backends/window/window_icon.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>

namespace pc {
namespace {

std::uint32_t argb(Rgb c) {
    return 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 |
           static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

// Every size as _NET_WM_ICON holds them: width, height, then the pixels, each in a long.
void set_x11_icons(SDL_Window* window, const std::vector<IconImage>& images) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // The X library SDL has loaded, not one of our own.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using ChangeProperty =
        int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
    using Flush = int (*)(Display*);
    auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    auto change = reinterpret_cast<ChangeProperty>(dlsym(x11, "XChangeProperty"));
    auto flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
    Display* display = info.info.x11.display;
    if (intern && change && flush && display) {
        std::vector<unsigned long> data;
        for (const IconImage& image : images) {
            data.push_back(static_cast<unsigned long>(image.size));
            data.push_back(static_cast<unsigned long>(image.size));
            for (Rgb c : image.pixels) data.push_back(argb(c));
        }
        change(display, info.info.x11.window, intern(display, "_NET_WM_ICON", False), XA_CARDINAL,
               32, PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
               static_cast<int>(data.size()));
        flush(display);
    }
    dlclose(x11);
}

}  // namespace

void set_window_icon(SDL_Window* window, const std::vector<IconImage>& images) {
    auto largest = std::max_element(images.begin(), images.end(),
                                    [](const IconImage& a, const IconImage& b) {
                                        return a.size < b.size;
                                    });
    if (largest == images.end()) return;
    const int side = largest->size;
    if (SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888)) {
        for (int y = 0; y < side; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                         y * surface->pitch);
            for (int x = 0; x < side; ++x) {
                row[x] = argb(largest->pixels[static_cast<std::size_t>(y) * side + x]);
            }
        }
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    set_x11_icons(window, images);
}

}  // namespace pc
