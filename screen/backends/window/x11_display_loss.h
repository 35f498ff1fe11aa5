// A display that goes away (its server ends, the connection breaks) ends the program with one
// line that names it. The X library's own handler prints its line and calls exit(), whose
// clean-up closes the window through the broken connection again, and that call never returns:
// the process spun forever. Nothing can be sent to a display that is gone, so the process ends
// at once. A stop already asked for (SIGTERM to the game and its display together) is that
// stop, with status 0.
#pragma once

// The X library's display, kept opaque here.
struct _XDisplay;

namespace pc {

// Holds the hook of the X library that SDL's x11 driver has loaded, from its making to its end;
// does nothing under another driver.
class DisplayLossHandler {
  public:
    using Handler = int (*)(_XDisplay* display);

    DisplayLossHandler();
    ~DisplayLossHandler();
    DisplayLossHandler(const DisplayLossHandler&) = delete;
    DisplayLossHandler& operator=(const DisplayLossHandler&) = delete;

  private:
    static int lost(_XDisplay* display);

    Handler (*set_)(Handler) = nullptr;
    Handler previous_ = nullptr;
    static inline char* (*display_string_)(_XDisplay*) = nullptr;
};

}  // namespace pc
