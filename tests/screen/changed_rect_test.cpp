// What a present sends: after any drawing and presents, the window shows the framebuffer.
#include "backends/window/present/changed_rect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "raster/framebuffer.h"

namespace {

using pc::Framebuffer;
using pc::kScreenHeight;
using pc::kScreenWidth;
using pc::ScreenRect;
using pc::ShownPicture;

// Both rows and columns of the pattern have their bits set throughout, in contrast to the hatch
// used further down, so a bar filled with it is one solid block.
constexpr pc::FillPattern kSolid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A window that receives only the rectangles a present sends, and what it saw before.
struct Window {
    // One byte a pixel, row after row, kScreenWidth bytes to a row, which is the layout read from
    // fb.data(). It starts at zero like a new Framebuffer, so a first present has nothing to send
    // until something is drawn.
    std::vector<std::uint8_t> pixels =
        std::vector<std::uint8_t>(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    // The code under test. It keeps its own record of what was sent, separate from `pixels`; the
    // tests hold the two against each other.
    ShownPicture shown;

    // Asks for the changes once and copies just those rectangles. take_changes also counts what it
    // returns as shown, so a rectangle dropped here would not come again with the next present and
    // the window would stay stale.
    std::vector<ScreenRect> present(const Framebuffer& fb) {
        const std::vector<ScreenRect> rects = shown.take_changes(fb);
        for (const ScreenRect& r : rects) {
            for (int y = r.y; y < r.y + r.h; ++y) {
                // The same offset serves both buffers: with rows of 640, a rectangle at 5,2 starts
                // at 2 * 640 + 5 = 1285.
                const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth + r.x;
                std::memcpy(&pixels[at], fb.data() + at, static_cast<std::size_t>(r.w));
            }
        }
        return rects;
    }
    std::uint8_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * kScreenWidth + x];
    }
    // Compares the whole screen, not just the rectangles sent, so a changed pixel that no
    // rectangle covered shows up as a difference.
    bool shows(const Framebuffer& fb) const {
        return std::memcmp(pixels.data(), fb.data(), pixels.size()) == 0;
    }
};

// What is wrong with `rects`, sent by a window that showed `before` for `fb`; empty when
// nothing: at most the most a present sends, on the screen, apart from each other, and each
// edge of each one holding a pixel that changed.
std::string fault(const std::vector<ScreenRect>& rects, const Window& before,
                  const Framebuffer& fb) {
    if (rects.size() > ShownPicture::kMostRects) return std::to_string(rects.size()) + " rects";
    // `before` has to be a copy taken ahead of the present. The window itself equals the
    // framebuffer afterwards, and no pixel would count as changed.
    auto changed = [&](int x, int y) { return before.at(x, y) != fb.at(x, y); };
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const ScreenRect& r = rects[i];
        const std::string name = "rect " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                                 std::to_string(r.w) + "x" + std::to_string(r.h);
        // Comes before the edge scans below, which index the window's pixels at these coordinates
        // without a range check of their own.
        if (r.w < 1 || r.h < 1 || r.x < 0 || r.y < 0 || r.x + r.w > kScreenWidth ||
            r.y + r.h > kScreenHeight) {
            return name + " is not on the screen";
        }
        // Starting at i + 1 tests a pair once. Right and bottom ends are exclusive, so rectangles
        // that merely touch are apart: with one at x 0 and w 8 and the next at x 8, 8 < 8 is
        // false.
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const ScreenRect& o = rects[j];
            if (r.x < o.x + o.w && o.x < r.x + r.w && r.y < o.y + o.h && o.y < r.y + r.h) {
                return name + " overlaps another";
            }
        }
        // Scans the outermost rows and columns alone: an edge without a changed pixel means the
        // rectangle could have been smaller. Unchanged pixels inside are allowed. In a 1x1
        // rectangle the four edges are the same pixel.
        bool top = false, bottom = false, left = false, right = false;
        for (int x = r.x; x < r.x + r.w; ++x) {
            top = top || changed(x, r.y);
            bottom = bottom || changed(x, r.y + r.h - 1);
        }
        for (int y = r.y; y < r.y + r.h; ++y) {
            left = left || changed(r.x, y);
            right = right || changed(r.x + r.w - 1, y);
        }
        if (!(top && bottom && left && right)) return name + " is larger than its changes";
    }
    return "";
}

TEST(ChangedRect, AfterAnyDrawingAndPresentsTheWindowShowsTheFramebuffer) {
    const std::uint8_t glyph[8] = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
    struct Step {
        const char* what;
        std::function<void(Framebuffer&)> draw;
        bool present;  // a present follows the drawing
    };
    // The steps share one framebuffer and one window, so their order matters: "the same line
    // again" needs the line already shown, and the pixel changed back to 0 needs a spot still
    // black, hence its place before the first clear.
    const Step steps[] = {
        {"a pixel in the top left corner", [](Framebuffer& fb) { fb.plot(0, 0, 3); }, true},
        {"a pixel in the bottom right corner", [](Framebuffer& fb) { fb.plot(639, 479, 4); }, true},
        {"two far-apart pixels, one present",
         [](Framebuffer& fb) {
             fb.plot(5, 400, 9);
             fb.plot(600, 20, 9);
         },
         true},
        {"a glyph, not yet presented",
         [&](Framebuffer& fb) { fb.draw_glyph(300, 200, glyph, 8, 2, 14, -1); }, false},
        {"a line over it", [](Framebuffer& fb) { fb.draw_line(0, 100, 639, 380, 5); }, true},
        {"the same line again", [](Framebuffer& fb) { fb.draw_line(0, 100, 639, 380, 5); }, true},
        {"a bar", [](Framebuffer& fb) { fb.fill_rect(100, 100, 140, 120, kSolid, 2); }, true},
        {"a pixel changed and changed back",
         [](Framebuffer& fb) {
             // At the present the framebuffer equals the window again, so no rectangle can have a
             // changed pixel on its edges and fault() accepts nothing but an empty list.
             fb.plot(50, 50, 12);
             fb.plot(50, 50, 0);
         },
         true},
        {"a clear", [](Framebuffer& fb) { fb.clear(1); }, true},
        {"a circle", [](Framebuffer& fb) { fb.draw_circle(320, 240, 100, 15); }, true},
        {"the same clear again, which refills only the bands drawn in",
         [](Framebuffer& fb) { fb.clear(1); }, true},
        {"a glyph across two bands, then a pixel in a band shown unchanged",
         [&](Framebuffer& fb) {
             fb.draw_glyph(10, 4, glyph, 8, 1, 7, -1);
             fb.plot(630, 470, 2);
         },
         true},
        {"a pixel every 160 columns of every 40th row, more clusters than a present sends",
         [](Framebuffer& fb) {
             // Rows 3 to 443 and columns 5, 165, 325 and 485 make 12 * 4 = 48 lone pixels, so
             // distant ones have to share rectangles to stay within kMostRects.
             for (int y = 3; y < kScreenHeight; y += 40) {
                 for (int x = 5; x < kScreenWidth; x += 160) fb.plot(x, y, 6);
             }
         },
         true},
        {"two circles moved on, as the intro draws them",
         [](Framebuffer& fb) {
             fb.draw_circle(122, 102, 50, 0);
             fb.draw_circle(498, 102, 50, 0);
         },
         true},
    };
    Framebuffer fb;
    Window window;
    for (const Step& s : steps) {
        s.draw(fb);
        // The drawing stays pending, and the next step's present must send it along with its own.
        if (!s.present) continue;
        // Copies the pixels for fault() to compare with, since present() overwrites them.
        const Window before = window;
        const std::vector<ScreenRect> rects = window.present(fb);
        ASSERT_TRUE(window.shows(fb)) << "after " << s.what;
        EXPECT_EQ(fault(rects, before, fb), "") << s.what;
        EXPECT_TRUE(window.present(fb).empty()) << s.what << ": a second present sends nothing";
    }
}

TEST(ChangedRect, RandomDrawingIsSentExactly) {
    // The fixed seed makes a build repeat the same drawing on each run, so the step number in a
    // failure message can be reached again. Adding or removing a call to any() changes the steps
    // after it.
    std::mt19937 random(20261223);
    // Gives 0 to below - 1, so `below` must be at least 1.
    auto any = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    const std::uint8_t glyph[8] = {0x3C, 0x42, 0x81, 0xFF, 0x81, 0x81, 0x81, 0x00};
    std::vector<std::uint8_t> font(256 * 8);
    // Byte i is row i % 8 of character i / 8, mixed with the character's code so that letters
    // differ: 'A', 65, starts at byte 520.
    for (std::size_t i = 0; i < font.size(); ++i) font[i] = glyph[i % 8] ^ (i / 8 & 0xFF);
    const pc::FillPattern hatch = {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11};
    Framebuffer fb;
    Window window;
    for (int step = 0; step < 400; ++step) {
        // Drawing that reaches off the screen as well as on it; patterned bars at times the
        // screen's whole width, and texts of many glyphs.
        const int x = any(800) - 80, y = any(640) - 80, colour = any(16);
        const std::string text(1 + any(12), static_cast<char>('A' + any(26)));
        switch (any(8)) {
            case 0:
                fb.plot(x, y, colour);
                break;
            case 1:
                fb.draw_line(x, y, any(800) - 80, any(640) - 80, colour);
                break;
            case 2:
                fb.draw_circle(x, y, any(120), colour);
                break;
            case 3:
                fb.fill_rect(x, y, x + any(90), y + any(60), kSolid, colour);
                break;
            case 4:
                fb.draw_glyph(x, y, glyph, 8, 1 + any(4), colour, any(3) - 1);
                break;
            case 5:
                // Half of these bars end at column 700, past the right side; when x is 0 or less
                // as well, the bar spans the full width.
                fb.fill_rect(x, y, any(2) ? x + 90 : 700, y + any(40), hatch, colour);
                break;
            case 6:
                fb.draw_text(x, y, font.data(), 8, text, 1 + any(3), colour, any(3) - 1);
                break;
            default:
                // One step in 160 on average clears, two or three in the whole run, so that
                // drawing piles up in between.
                if (any(20) == 0) fb.clear(colour);
                break;
        }
        // Two steps in three go without a present, so one present often has to send the changes of
        // several drawings.
        if (any(3) != 0) continue;
        const Window before = window;
        const std::vector<ScreenRect> rects = window.present(fb);
        ASSERT_TRUE(window.shows(fb)) << "after step " << step;
        ASSERT_EQ(fault(rects, before, fb), "") << "step " << step;
    }
}

TEST(ChangedRect, SendsARectangleAroundEachClusterOfChanges) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> pixels;
        // In the order the present returns them, as they are compared index by index. For the
        // pixels a few apart, x spans 296 to 310 and y 10 to 14, giving 296,10 with w 310 - 296 +
        // 1 = 15 and h 5.
        std::vector<ScreenRect> expected;
    };
    const Case cases[] = {
        {"one pixel", {{7, 9}}, {{7, 9, 1, 1}}},
        {"the corners", {{0, 0}, {639, 479}}, {{0, 0, 1, 1}, {639, 479, 1, 1}}},
        {"a row's two ends", {{3, 50}, {600, 50}}, {{3, 50, 1, 1}, {600, 50, 1, 1}}},
        {"pixels a few apart", {{300, 10}, {310, 14}, {296, 12}}, {{296, 10, 15, 5}}},
    };
    for (const Case& c : cases) {
        Framebuffer fb;
        Window window;
        for (const auto& [x, y] : c.pixels) fb.plot(x, y, 6);
        const std::vector<ScreenRect> rects = window.present(fb);
        // Stops here on a different count, as the loop below indexes both lists by the same i.
        ASSERT_EQ(rects.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            EXPECT_EQ(rects[i].x, c.expected[i].x) << c.what << ", rect " << i;
            EXPECT_EQ(rects[i].y, c.expected[i].y) << c.what << ", rect " << i;
            EXPECT_EQ(rects[i].w, c.expected[i].w) << c.what << ", rect " << i;
            EXPECT_EQ(rects[i].h, c.expected[i].h) << c.what << ", rect " << i;
        }
    }
    Framebuffer unchanged;
    Window window;
    EXPECT_TRUE(window.present(unchanged).empty()) << "a black screen on a black window";
}

TEST(ChangedRect, SendsLittleMoreThanTheShapesDrawn) {
    struct Case {
        const char* what;
        std::function<void(Framebuffer&)> draw;
        // Corners count as part of the shape: radius 50 around x 120 reaches from 70 to 170, a
        // width of 101.
        std::vector<ScreenRect> boxes;  // around each shape
        // For the two circles, 0.4 of 2 * 101 * 101 = 20402 allows about 8160 pixels, so sending
        // both boxes whole fails. The solid bar's share of 1 leaves no pixel to spare.
        double most_share;              // of the boxes' area that the rectangles may cover
    };
    const Case cases[] = {
        {"two circles far apart, the intro's first",
         [](Framebuffer& fb) {
             fb.draw_circle(120, 55, 50, 4);
             fb.draw_circle(500, 55, 50, 4);
         },
         {{70, 5, 101, 101}, {450, 5, 101, 101}},
         0.4},
        {"a line across the screen",
         [](Framebuffer& fb) { fb.draw_line(0, 0, 639, 479, 2); },
         {{0, 0, 640, 480}},
         0.1},
        {"a bar",
         [](Framebuffer& fb) { fb.fill_rect(100, 40, 299, 139, kSolid, 5); },
         {{100, 40, 200, 100}},
         1},
    };
    // A rectangle equal to its box counts as inside.
    auto inside = [](const ScreenRect& r, const ScreenRect& box) {
        return r.x >= box.x && r.y >= box.y && r.x + r.w <= box.x + box.w &&
               r.y + r.h <= box.y + box.h;
    };
    for (const Case& c : cases) {
        Framebuffer fb;
        Window window;
        c.draw(fb);
        const std::vector<ScreenRect> rects = window.present(fb);
        // Checked first, because a present that sent too little would pass the area limit easily.
        ASSERT_TRUE(window.shows(fb)) << c.what;
        long long sent = 0, boxes = 0;
        for (const ScreenRect& r : rects) {
            sent += static_cast<long long>(r.w) * r.h;
            // Must fit within a single box: a thin rectangle bridging two shapes could stay under
            // the area limit and still be wrong.
            EXPECT_TRUE(std::any_of(c.boxes.begin(), c.boxes.end(),
                                    [&](const ScreenRect& box) { return inside(r, box); }))
                << c.what << ": a rect at " << r.x << "," << r.y << " " << r.w << "x" << r.h
                << " holds the screen between shapes";
        }
        // Areas are simply added, so the boxes of one case must not overlap.
        for (const ScreenRect& box : c.boxes) boxes += static_cast<long long>(box.w) * box.h;
        EXPECT_LE(static_cast<double>(sent), c.most_share * static_cast<double>(boxes))
            << c.what << ": " << rects.size() << " rects";
    }
}

}  // namespace
