// SDL from the window backend's start to its end: video and events always, the X11 display-loss
// hook under the x11 driver; and the one line a window that cannot be opened ends the run with.
#pragma once

#include <memory>
#include <string>

#include "backends/window/x11_display_loss.h"

namespace pc {

// Ends the run with status 1 and a line saying why no window opened, and how to run without.
[[noreturn]] void no_window(const std::string& why);

class SdlSession {
  public:
    // Starts SDL's video for the program `app_name`; ends the run by no_window() when there is
    // no display (a fallback that draws nowhere counts only when SDL_VIDEODRIVER asks for it).
    explicit SdlSession(const std::string& app_name);
    ~SdlSession();
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;

  private:
    std::unique_ptr<DisplayLossHandler> display_loss_;
};

}  // namespace pc
