// The window's scale and place at its start: the largest whole scale whose framed window fits
// the display's usable area, a kept scale lowered where it does not fit, fully on screen.
#include "backends/window/window_fit.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(WindowFit, TheLargestFramedScaleThatFitsTheUsableArea) {
    const Frame openbox{.top = 24, .left = 1, .bottom = 1, .right = 1};
    const Frame none{};
    struct Case {
        const char* display;
        Area usable;
        Frame frame;
        int kept;
        Placement want;
    };
    const Case cases[] = {
        // 1920x1080 with a panel of 28 at the top: 2x, which 80% of the screen would not give.
        {"1080p, panel", {0, 28, 1920, 1052}, openbox, 0, {2, {320, 85, 1280, 960}}},
        {"1080p, no frame", {0, 0, 1920, 1080}, none, 0, {2, {320, 60, 1280, 960}}},
        // A frame that leaves less than 960 rows takes 1x.
        {"1080p, tall panels", {0, 60, 1920, 960}, openbox, 0, {1, {640, 311, 640, 480}}},
        {"4K", {0, 0, 3840, 2160}, openbox, 0, {4, {640, 131, 2560, 1920}}},
        {"1366x768", {0, 0, 1366, 740}, openbox, 0, {1, {363, 141, 640, 480}}},
        // A scale kept from a 4K screen is lowered on 1080p; a smaller one is kept.
        {"1080p, kept 4", {0, 0, 1920, 1080}, openbox, 4, {2, {320, 71, 1280, 960}}},
        {"4K, kept 1", {0, 0, 3840, 2160}, openbox, 1, {1, {1600, 851, 640, 480}}},
        {"4K, kept 3", {0, 0, 3840, 2160}, none, 3, {3, {960, 360, 1920, 1440}}},
        // A second display to the right of the first: the place is on it.
        {"second display", {1920, 0, 1920, 1080}, none, 0, {2, {2240, 60, 1280, 960}}},
        // Even 1x does not fit: the top-left corner, so the title bar stays on screen.
        {"too small", {0, 0, 640, 480}, openbox, 2, {1, {1, 24, 640, 480}}},
    };
    for (const Case& c : cases) {
        const Placement got = fit_window(c.usable, c.frame, c.kept, 640, 480);
        EXPECT_EQ(got, c.want) << c.display << ": scale " << got.scale << " at " << got.inside.x
                               << "," << got.inside.y << " " << got.inside.w << "x" << got.inside.h;
        const Area& in = got.inside;
        if (in.w + c.frame.left + c.frame.right <= c.usable.w) {
            EXPECT_GE(in.x - c.frame.left, c.usable.x) << c.display;
            EXPECT_LE(in.x + in.w + c.frame.right, c.usable.x + c.usable.w) << c.display;
            EXPECT_GE(in.y - c.frame.top, c.usable.y) << c.display;
            EXPECT_LE(in.y + in.h + c.frame.bottom, c.usable.y + c.usable.h) << c.display;
        }
    }
}

}  // namespace
}  // namespace pc
