// The window's timed waits on an X11 display: one sleep to the deadline on the display's
// connection, and SDL asked for events only when the display has sent some. SDL's own timed
// wait asks the X server at every wake and counts whole milliseconds, which a program that
// draws between short delays pays for a hundred times a second.
#pragma once

#include <SDL.h>

#include <memory>

#include "backends/window/frame_pacing.h"

namespace pc {

class DisplayWait {
  public:
    // Nothing where the window is not on an X11 display that can be waited on.
    static std::unique_ptr<DisplayWait> make(SDL_Window* window);
    virtual ~DisplayWait() = default;

    // SDL has events to give, or the display has sent some since SDL was last asked.
    virtual bool events_waiting() = 0;
    // SDL has been asked for every event.
    virtual void pumped() = 0;
    // Sleeps until `until`, or until the display sends something or a stop is asked for.
    virtual void sleep_until(FrameClock::time_point until) = 0;
};

}  // namespace pc
