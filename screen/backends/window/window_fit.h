// Where the window opens and at what scale: the largest whole scale whose window, with the
// frame the window manager puts around it, fits the part of the display that windows may use
// (panels and docks left out), placed fully inside it.
#pragma once

namespace pc {

struct Area {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const Area&) const = default;
};

// The window manager's frame around the window's inside.
struct Frame {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

struct Placement {
    int scale = 1;
    Area inside;  // the window's inside, in the desktop's units
    bool operator==(const Placement&) const = default;
};

// The window for a `width` x `height` picture on `usable`, framed by `frame`: at `kept` (the
// player's scale; 0 for none) where that fits, else at the largest scale that fits, never
// below 1; centred in `usable`, and where even 1 is too large, at its top-left corner.
Placement fit_window(const Area& usable, const Frame& frame, int kept, int width, int height);

}  // namespace pc
