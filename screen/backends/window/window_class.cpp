#include "backends/window/window_class.h"

#include <cstdlib>

namespace pc {
namespace {
constexpr const char* kNames[2] = {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"};
}  // namespace

WindowClass::WindowClass() {
    for (int i = 0; i < 2; ++i) {
        if (const char* old = std::getenv(kNames[i])) before_[i] = old;
        setenv(kNames[i], "dorvalen", 1);  // in place when it was set: the order stays
    }
}

WindowClass::~WindowClass() {
    for (int i = 0; i < 2; ++i) {
        if (before_[i]) {
            setenv(kNames[i], before_[i]->c_str(), 1);
        } else {
            unsetenv(kNames[i]);
        }
    }
}

}  // namespace pc
