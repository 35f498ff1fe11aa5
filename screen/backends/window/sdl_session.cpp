#include "backends/window/sdl_session.h"

#include <SDL.h>

#include <cstdlib>

#include "backends/backend.h"
#include "backends/window/compose_cache.h"
#include "backends/window/session_bus.h"
#include "backends/window/stop_signals.h"
#include "backends/window/window_class.h"

namespace pc {

void no_window(const std::string& why) {
    throw ProgramEnd{1, "no window can be opened (" + why +
                            "); without a display, run with DORVALEN_VIDEO=headless"};
}

SdlSession::SdlSession(const std::string& app_name) {
    SDL_SetHint(SDL_HINT_APP_NAME, app_name.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, app_name.c_str());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Video (with events) and nothing more: a joystick or sensor subsystem would make SDL
    // poll every few milliseconds instead of sleeping in the event queue.
    {
        QuietStderr quiet;
        WindowClass window_class;
        NoBusLaunch no_bus_launch;
        ComposeCache compose_cache;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) no_window(SDL_GetError());
    }
    // Without a display SDL falls back to drawing nowhere; only who asks for that gets it.
    const std::string driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
        SDL_Quit();
        no_window("no display found");
    }
    if (driver == "x11") display_loss_ = std::make_unique<DisplayLossHandler>();
}

SdlSession::~SdlSession() {
    SDL_Quit();
    display_loss_.reset();
}

}  // namespace pc
