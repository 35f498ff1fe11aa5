// Raster primitives at exact pixels: rectangles, patterns, lines, circles, glyphs, clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "raster/framebuffer.h"
#include "rig/testing.h"

namespace {

using pc::FillPattern;
using pc::Framebuffer;
using pc::kScreenHeight;
using pc::kScreenWidth;
using pc::testing::count_colour;

// Eight rows with all eight bits set, so a visible pixel of a bar takes the fill colour and
// counting that colour measures the bar's area.
constexpr FillPattern kSolid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Rows alternate between 11001100 and 00110011: within each eight columns, even rows light 0, 1, 4
// and 5, odd rows the other four. Half the bits are clear, so a row or column taken from the wrong
// place changes the picture.
constexpr FillPattern kInterleave = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};

using Pixels = std::set<std::pair<int, int>>;
using Offsets = std::initializer_list<std::pair<int, int>>;

// Every pixel of `colour` on the screen.
Pixels pixels_of(const Framebuffer& fb, int colour) {
    // A set keeps positions and not drawing order, so two screens compare equal however their
    // pixels came about. The caller must pick a colour that the rest of its screen does not hold,
    // or the background joins the set.
    Pixels out;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (fb.at(x, y) == colour) out.insert({x, y});
        }
    }
    return out;
}

// Each case draws one bar on a fresh screen and counts its colour twice against the same area. The
// first count shows that the visible part is filled, the second, over the whole screen, that
// nothing was lit outside it.
TEST(FillRect, CoversBothCornersAndClipsAtTheEdges) {
    struct Case {
        const char* what;
        int left, top, right, bottom;
        int vis_left, vis_top, vis_right, vis_bottom;  // the visible part, corners included
    };
    const Case cases[] = {
        {"inside", 10, 20, 30, 25, 10, 20, 30, 25},
        {"corners swapped", 30, 25, 10, 20, 10, 20, 30, 25},
        {"one pixel", 7, 9, 7, 9, 7, 9, 7, 9},
        {"past the right edge", 240, 390, 900, 410, 240, 390, 639, 410},
        {"past every edge", -50, -60, 700, 500, 0, 0, 639, 479},
        {"negative corner", -5, -5, 3, 2, 0, 0, 3, 2},
        {"the whole screen", 0, 0, 639, 479, 0, 0, 639, 479},
    };
    for (const Case& c : cases) {
        Framebuffer fb;
        fb.fill_rect(c.left, c.top, c.right, c.bottom, kSolid, 4);
        // Both corners belong to the bar, hence the + 1 on each side: "inside" gives (30 - 10 + 1)
        // * (25 - 20 + 1) = 21 * 6 = 126 pixels, and "one pixel" gives 1 * 1.
        const int area = (c.vis_right - c.vis_left + 1) * (c.vis_bottom - c.vis_top + 1);
        EXPECT_EQ(count_colour(fb, c.vis_left, c.vis_top, c.vis_right, c.vis_bottom, 4), area)
            << c.what;
        EXPECT_EQ(count_colour(fb, 0, 0, 639, 479, 4), area) << c.what << ": pixels outside";
    }
}

TEST(FillRect, OffTheScreenChangesNothing) {
    // Each rectangle misses the screen by as little as one pixel: the first ends in column -1, the
    // second starts in column 640, the third in row 480, and the last ends at -1,-1. A clip limit
    // that is one off would light an edge.
    const int rects[][4] = {
        {-20, 5, -1, 30}, {640, 0, 900, 479}, {0, 480, 639, 600}, {-100, -100, -1, -1}};
    for (const auto& r : rects) {
        Framebuffer fb;
        fb.fill_rect(r[0], r[1], r[2], r[3], kSolid, 4);
        EXPECT_EQ(count_colour(fb, 0, 0, 639, 479, 4), 0);
        // Compared with 0 because the framebuffer is new and nothing else has drawn on it. A
        // caller that watches the version would otherwise take a bar nobody can see for a new
        // picture.
        EXPECT_EQ(fb.version(), 0u) << "an invisible bar is no change";
    }
}

// The expected pixel comes from screen coordinates alone: pattern row y % 8, bit 7 - x % 8. The
// bar at 3,5 therefore starts in row 5, 0xF0, at bit 4, which is set, and its first pixel is
// colour 2. Counting from the bar's own corner would start with row 0 instead.
TEST(FillRect, PatternIsAnchoredToTheScreenAndClearBitsAreBlack) {
    // Eight different rows, so that a row taken from the wrong place in the pattern shows.
    constexpr FillPattern kEightRows = {0x80, 0x41, 0x22, 0x14, 0x08, 0xF0, 0x0F, 0xAA};
    struct Case {
        const char* what;
        int left, top, right, bottom;
    };
    // The narrow bar covers rows 7 to 9 and so wraps from pattern row 7 back to row 0. The
    // whole-width bars have 18, 4 and 10 rows, none of them a multiple of the pattern's height,
    // and start at pattern rows 3, 1 and 6.
    const Case cases[] = {
        {"inside", 3, 5, 40, 30},
        {"narrower than the pattern", 5, 7, 6, 9},
        {"whole width, rows not a multiple of eight", 0, 3, 639, 20},
        {"whole width, fewer rows than the pattern", 0, 1, 639, 4},
        {"whole width, to the bottom edge", 0, 470, 639, 479},
    };
    for (const Case& c : cases) {
        Framebuffer fb;
        // Colour 15 underneath separates the three outcomes: 15 is untouched, 2 is a set bit and 0
        // a clear bit that was painted black. On a black screen, a clear bit that was skipped
        // would look the same as one that was painted.
        fb.clear(15);
        fb.fill_rect(c.left, c.top, c.right, c.bottom, kEightRows, 2);
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                const bool set = (kEightRows[y % 8] >> (7 - x % 8)) & 1;
                // An ASSERT, so the test stops at the first wrong pixel and does not report up to
                // 307200 of them for one bar.
                ASSERT_EQ(fb.at(x, y), !inside ? 15
                                       : set   ? 2
                                               : 0)
                    << c.what << " at " << x << "," << y;
            }
        }
    }

    Framebuffer fb;
    fb.clear(15);
    fb.fill_rect(3, 5, 40, 30, kInterleave, 2);
    // No outline: the pixels around the bar keep their colour.
    EXPECT_EQ(count_colour(fb, 2, 4, 41, 4, 15), 40);
    EXPECT_EQ(count_colour(fb, 2, 31, 41, 31, 15), 40);
    // The columns just left and right of the bar, over its rows 5 to 30, which makes 26 pixels
    // each. The counts above and below take in the corners too, columns 2 to 41, which makes 40.
    EXPECT_EQ(count_colour(fb, 2, 5, 2, 30, 15), 26);
    EXPECT_EQ(count_colour(fb, 41, 5, 41, 30, 15), 26);

    // Neighbouring bars join without a seam: the same pixels as one bar over both.
    Framebuffer one, two;
    // The cuts fall at column 131 and row 71, neither a multiple of eight. Bars that each began
    // the pattern at their own corner would not line up there, so equal sets show that the anchor
    // is shared.
    one.fill_rect(101, 50, 160, 90, kInterleave, 9);
    two.fill_rect(101, 50, 130, 70, kInterleave, 9);
    two.fill_rect(131, 50, 160, 70, kInterleave, 9);
    two.fill_rect(101, 71, 160, 90, kInterleave, 9);
    EXPECT_EQ(pixels_of(one, 9), pixels_of(two, 9));
}

// Each line is drawn from both ends and must give the one listed set of pixels, so rounding may
// not depend on the direction of drawing.
TEST(Line, IncludesBothEndsWhicheverWayItIsDrawn) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        // The order of this list does not matter, as it is turned into a set before the
        // comparison.
        std::vector<std::pair<int, int>> pixels;
    };
    // The longer axis moves one pixel a step and the other is rounded. "Shallow" rises 1/3 a
    // column: 0.33 at x = 1 gives row 0, 0.67 at x = 2 gives row 1, 1.67 at x = 5 gives row 2. In
    // "ties", 0.5 at x = 1 goes up to 1 while 1.5 at x = 3 goes down to 1.
    const Case cases[] = {
        {"point", 5, 5, 5, 5, {{5, 5}}},
        {"horizontal", 2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        {"vertical", 4, 1, 4, 4, {{4, 1}, {4, 2}, {4, 3}, {4, 4}}},
        {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"rising diagonal", 10, 13, 13, 10, {{10, 13}, {11, 12}, {12, 11}, {13, 10}}},
        {"shallow", 0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        {"steep", 0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        // Half-way steps round toward the middle, so both halves mirror each other.
        {"ties", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}}},
    };
    for (const Case& c : cases) {
        const Pixels expected(c.pixels.begin(), c.pixels.end());
        Framebuffer forward, backward;
        forward.draw_line(c.x1, c.y1, c.x2, c.y2, 14);
        backward.draw_line(c.x2, c.y2, c.x1, c.y1, 14);
        EXPECT_EQ(pixels_of(forward, 14), expected) << c.what;
        EXPECT_EQ(pixels_of(backward, 14), expected) << c.what << " reversed";
    }
}

// Lines too long to list are checked by three properties: their number of pixels, their symmetry
// about the middle, and their distance from the exact line. The ends must lie on the screen, since
// clipping would take pixels away and break the first two.
TEST(Line, LongLinesTakeOnePixelAStepAndMirrorAboutTheMiddle) {
    const int lines[][4] = {{225, 190, 400, 190},
                            {10, 20, 630, 77},
                            {17, 470, 300, 3},
                            {600, 5, 590, 470},
                            {0, 0, 639, 479}};
    for (const auto& l : lines) {
        Framebuffer fb;
        fb.draw_line(l[0], l[1], l[2], l[3], 3);
        const Pixels px = pixels_of(fb, 3);
        // The number of steps is the larger of the two distances. From 10,20 to 630,77 that is
        // max(620, 57) = 620, so 621 pixels with both ends. A gap gives fewer, a doubled pixel at
        // a step gives more.
        const int major = std::max(std::abs(l[2] - l[0]), std::abs(l[3] - l[1]));
        EXPECT_EQ(static_cast<int>(px.size()), major + 1) << "one pixel a step";
        for (const auto& [x, y] : px) {
            // Mirror image about the middle; a tie at the very middle may fall either way.
            const int mx = l[0] + l[2] - x, my = l[1] + l[3] - y;
            // Doubled coordinates keep a middle that lies between two pixels in whole numbers. For
            // 225 to 400 the ends add up to 625, so 2 * x - 625 is -1 at x = 312 and 1 at x = 313,
            // and both count as the middle.
            const bool middle =
                std::abs(2 * x - l[0] - l[2]) <= 1 && std::abs(2 * y - l[1] - l[3]) <= 1;
            EXPECT_TRUE(middle || px.count({mx, my})) << x << "," << y;
            // Within half a pixel of the true line along the minor axis.
            const double dx = l[2] - l[0], dy = l[3] - l[1];
            // The division is by the longer side, which is not 0 because none of these lines is a
            // point. Dividing by the shorter one would fail for the level line, where dy is 0.
            const double off = std::abs(dx) >= std::abs(dy)
                                   ? std::abs(l[1] + dy * (x - l[0]) / dx - y)
                                   : std::abs(l[0] + dx * (y - l[1]) / dy - x);
            // The small allowance keeps an exact half from failing through floating-point
            // rounding.
            EXPECT_LE(off, 0.5 + 1e-9) << x << "," << y;
        }
    }
}

TEST(Line, ClipsToTheScreenKeepingTheSamePixels) {
    // A line from far outside lights, in every visible column, the pixel of the whole line.
    Framebuffer fb;
    // The line is 2639 columns by 1320 rows. It stands at about 0.19 in column 0 and at about
    // 319.81 in column 639, so it enters near row 0 and leaves near row 320. Cutting it to rounded
    // end points and drawing a new line between them could change the slope and shift pixels.
    fb.draw_line(-1000, -500, 1639, 820, 6);
    for (int x = 0; x < kScreenWidth; ++x) {
        const double exact = -500 + 1320.0 * (x + 1000) / 2639;
        const int column = count_colour(fb, x, 0, x, 479, 6);
        // A centre more than half a pixel above row 0 or below row 479 rounds to a row off the
        // screen, so such a column must stay blank.
        if (exact < -0.5 || exact > 479.5) {
            EXPECT_EQ(column, 0) << x;
            continue;
        }
        ASSERT_EQ(column, 1) << x;
        const int y = static_cast<int>(std::lround(exact));
        // lround sends a half away from zero, while the line may round a tie the other way. So the
        // pixel must be at y unless the exact value lies half-way between two rows, within the
        // rounding allowance.
        EXPECT_TRUE(fb.at(x, y) == 6 || std::abs(exact - y) >= 0.5 - 1e-9) << x;
    }
    // The loop accepts blank columns, so by itself it would not demand a line of any length. This
    // count does.
    EXPECT_GT(count_colour(fb, 0, 0, 639, 479, 6), 600);

    Framebuffer huge;
    // The ends are 4000000000 apart, more than a 32-bit int holds, so their difference needs a
    // wider type. The two counts that follow show row 7 full and the rest of the screen empty.
    huge.draw_line(-2000000000, 7, 2000000000, 7, 6);
    EXPECT_EQ(count_colour(huge, 0, 7, 639, 7, 6), 640);
    EXPECT_EQ(count_colour(huge, 0, 0, 639, 479, 6), 640);

    Framebuffer off;
    // Both lines cross the screen's rows but stay beside it, the first at columns up to -1, the
    // second at columns from 650. Testing the rows alone would not reject them.
    off.draw_line(-10, -10, -1, 500, 6);
    off.draw_line(700, 0, 650, 479, 6);
    EXPECT_EQ(count_colour(off, 0, 0, 639, 479, 6), 0);
}

// Centred at 320,240, even radius 123 stays on the screen, so no pixel is lost to clipping. Radius
// 0 must be the single centre pixel, since the distance check below allows nothing a whole pixel
// away from it.
TEST(Circle, ReachesItsRadiusAndIsSymmetricInEightWays) {
    for (const int r : {0, 1, 2, 5, 10, 50, 123}) {
        Framebuffer fb;
        const int cx = 320, cy = 240;
        fb.draw_circle(cx, cy, r, 5);
        const Pixels px = pixels_of(fb, 5);
        ASSERT_FALSE(px.empty()) << r;
        // Starting values beyond the range of screen coordinates, so the first pixel found
        // replaces all four.
        int min_x = 9999, max_x = -9999, min_y = 9999, max_y = -9999;
        for (const auto& [x, y] : px) {
            const int dx = x - cx, dy = y - cy;
            // The offset with its signs changed and its two parts swapped: a pixel at 30,40 from
            // the centre demands the ones at -30,40, at 40,30 and so on. On an axis or a diagonal
            // some of the eight coincide, which does no harm here.
            for (const auto& [mx, my] : Offsets{{dx, dy},
                                                {-dx, dy},
                                                {dx, -dy},
                                                {-dx, -dy},
                                                {dy, dx},
                                                {-dy, dx},
                                                {dy, -dx},
                                                {-dy, -dx}}) {
                EXPECT_TRUE(px.count({cx + mx, cy + my})) << "r " << r << " at " << dx << "," << dy;
            }
            // Less than one pixel from the true radius, which rules out stray pixels and a filled
            // disc for the larger radii.
            EXPECT_LT(std::abs(std::hypot(dx, dy) - r), 1.0) << "r " << r;
            min_x = std::min(min_x, x), max_x = std::max(max_x, x);
            min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
        EXPECT_EQ(min_x, cx - r);
        EXPECT_EQ(max_x, cx + r);
        EXPECT_EQ(min_y, cy - r);
        EXPECT_EQ(max_y, cy + r);
        // The limits above could also be met by pixels beside the axes. This asks for the four
        // points on the axes themselves, which coincide when the radius is 0.
        for (const auto& [x, y] : Offsets{{cx + r, cy}, {cx - r, cy}, {cx, cy + r}, {cx, cy - r}}) {
            EXPECT_TRUE(px.count({x, y})) << "r " << r;
        }
    }
}

TEST(Circle, ClipsAtTheEdgesAndSkipsInvisibleOnes) {
    // Radius 50 at the screen's corner: the visible quarter equals that quarter of a whole one.
    Framebuffer corner, whole;
    corner.draw_circle(0, 0, 50, 5);
    // Centred at 100,100 with radius 50, this circle spans 50 to 150 both ways and is not clipped,
    // so it can serve as the model. Moving its lower right quarter by -100 lays it over the corner
    // circle.
    whole.draw_circle(100, 100, 50, 5);
    Pixels expected;
    for (const auto& [x, y] : pixels_of(whole, 5)) {
        if (x >= 100 && y >= 100) expected.insert({x - 100, y - 100});
    }
    EXPECT_EQ(pixels_of(corner, 5), expected);

    Framebuffer none;
    none.draw_circle(-100, 240, 50, 5);   // wholly left of the screen
    // The corners lie hypot(320, 240) = 400 from the centre, so an outline of radius 5000 passes
    // beyond them all and no pixel is lit.
    none.draw_circle(320, 240, 5000, 5);  // encloses the whole screen
    none.draw_circle(320, 240, -3, 5);    // no circle at all
    // The square of this radius is 4 * 10^18, far beyond a 32-bit int, so a test for visibility
    // that squares it needs 64 bits.
    none.draw_circle(320, 240, 2000000000, 5);
    EXPECT_EQ(count_colour(none, 0, 0, 639, 479, 5), 0);
    EXPECT_EQ(none.version(), 0u);
}

TEST(Glyph, SetBitsTakeTheColourAndClearBitsFollowTheBackground) {
    // The outer two columns, the next two, a blank row and a full row. The outer columns show a
    // mirrored glyph's edges in place, the blank row shows whether a background is painted where
    // no bit is set.
    const std::uint8_t rows[4] = {0x81, 0x42, 0x00, 0xFF};
    struct Case {
        const char* what;
        int scale;
        int background;
    };
    for (const Case c : {Case{"transparent", 1, -1}, Case{"painted", 1, 1},
                         Case{"transparent, scaled", 3, -1}, Case{"painted, scaled", 2, 0}}) {
        Framebuffer fb;
        fb.clear(7);
        fb.draw_glyph(100, 50, rows, 4, c.scale, 12, c.background);
        // A negative background leaves what was there, the 7 from clear. Background 0 is a real
        // colour and paints black, so the sign decides and not whether the value is zero.
        const int unset = c.background < 0 ? 7 : c.background;
        // Both loops run one pixel beyond the glyph on all sides, so a glyph that spills over its
        // cell is caught. At scale 3 the rows checked are 49 to 62, the glyph's own 50 to 61.
        for (int y = 50 - 1; y <= 50 + 4 * c.scale; ++y) {
            for (int x = 100 - 1; x <= 100 + 8 * c.scale; ++x) {
                const int col = (x - 100) / c.scale, row = (y - 50) / c.scale;
                // The tests x >= 100 and y >= 50 are needed because division rounds toward zero:
                // at scale 3, x = 99 gives -1 / 3 = 0, which looks like column 0. Row 4 occurs
                // just below the glyph, and there this flag also keeps rows[row] from being read
                // past its end.
                const bool inside = x >= 100 && y >= 50 && col < 8 && row < 4;
                const int expected = !inside ? 7 : ((rows[row] >> (7 - col)) & 1 ? 12 : unset);
                ASSERT_EQ(fb.at(x, y), expected) << c.what << " at " << x << "," << y;
            }
        }
    }
}

TEST(Glyph, ClipsAtTheEdges) {
    const std::uint8_t rows[2] = {0xFF, 0xFF};
    Framebuffer fb;
    fb.draw_glyph(636, 478, rows, 2, 1, 4, 0);  // 4 columns and 2 rows visible
    fb.draw_glyph(-6, -1, rows, 2, 1, 4, 0);    // 2 columns and 1 row visible
    // Columns 636 to 639 in two rows make 8 pixels. The second glyph ends in column -6 + 7 = 1 and
    // keeps its lower row alone, which makes 2. The total of 10 shows that nothing wrapped round
    // to another row.
    EXPECT_EQ(count_colour(fb, 636, 478, 639, 479, 4), 8);
    EXPECT_EQ(count_colour(fb, 0, 0, 1, 0, 4), 2);
    EXPECT_EQ(count_colour(fb, 0, 0, 639, 479, 4), 10);
}

// The plain per-pixel path that the fast paths must match: every pixel through plot(), which
// clips. Coordinates beyond int are off the screen anyway.
void plot_wide(Framebuffer& fb, long long x, long long y, int colour) {
    // The range is tested before the casts. Cast first, a coordinate such as 4294967296 would
    // typically become 0 and light the left or top edge.
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
        fb.plot(static_cast<int>(x), static_cast<int>(y), colour);
    }
}

// The model for draw_glyph and draw_text: each bit, from the leftmost (bit 7) on, becomes a square
// of scale by scale pixels. At scale 2, bit 3 of the loop covers x + 6 and x + 7. The long long
// position lets callers start near the ends of int.
void plain_glyph(Framebuffer& fb, long long x, long long y, const std::uint8_t* rows, int count,
                 int scale, int colour, int background) {
    for (int row = 0; row < count; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool set = (rows[row] >> (7 - bit)) & 1;
            // A clear bit without a background writes nothing, so the pixels underneath stay as
            // they were.
            if (!set && background < 0) continue;
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    plot_wide(fb, x + static_cast<long long>(bit) * scale + dx,
                              y + static_cast<long long>(row) * scale + dy,
                              set ? colour : background);
                }
            }
        }
    }
}

// The model for fill_rect: corners in either order, both included, with clear pattern bits painted
// 0. The loops start at 0 or later, which matters for the pattern as well as for clipping: row -9
// would give -9 % 8 = -1, an index before the pattern's start.
void plain_fill(Framebuffer& fb, int left, int top, int right, int bottom,
                const FillPattern& pattern, int colour) {
    for (int y = std::max(std::min(top, bottom), 0); y <= std::min(std::max(top, bottom), 479);
         ++y) {
        for (int x = std::max(std::min(left, right), 0); x <= std::min(std::max(left, right), 639);
             ++x) {
            plot_wide(fb, x, y, (pattern[y % 8] >> (7 - x % 8)) & 1 ? colour : 0);
        }
    }
}

// A screen of every colour in no regular order, so that a pixel written or kept wrongly shows.
Framebuffer noise() {
    Framebuffer fb;
    for (int y = 0; y < kScreenHeight; ++y) {
        // Along row y the colour moves by 7 + y a column, so by 7 in row 0 and by 8 in row 1, and
        // neighbouring rows differ. The largest sum, at 639,479, is 316781 and fits an int.
        for (int x = 0; x < kScreenWidth; ++x) fb.plot(x, y, (x * 7 + y * 13 + x * y) % 16);
    }
    return fb;
}

// Empty when both screens are alike, else where they first differ.
std::string first_difference(const Framebuffer& a, const Framebuffer& b) {
    // The search goes row by row from the top, so the pixel named is the first in reading order.
    // It runs as part of a failure message and costs nothing while the tests pass.
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (a.at(x, y) != b.at(x, y)) {
                return "first differs at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(a.at(x, y)) + " against " + std::to_string(b.at(x, y));
            }
        }
    }
    return {};
}

bool same_pixels(const Framebuffer& a, const Framebuffer& b) {
    // Compares 640 * 480 = 307200 bytes at once, which relies on one byte a pixel and no gaps
    // between rows. The tests below do this many hundreds of times, too often for a call of at()
    // on each pixel.
    return std::memcmp(a.data(), b.data(), static_cast<std::size_t>(kScreenWidth) * 480) == 0;
}

// Draws with `fast` on a copy of `before` and with `plain` on another, and checks that both
// give the same picture and that the version grows exactly when the picture changes.
void expect_like_plain(const Framebuffer& before, const std::function<void(Framebuffer&)>& fast,
                       const std::function<void(Framebuffer&)>& plain, const std::string& what) {
    // The copies are expected to start with the version of `before`, which is why the version
    // after drawing can be compared with it below.
    Framebuffer drawn = before, expected = before;
    fast(drawn);
    plain(expected);
    // A failed ASSERT leaves this helper and not the test that called it, so the version checks
    // are skipped for this case and the caller goes on with its next one.
    ASSERT_TRUE(same_pixels(drawn, expected)) << what << ": " << first_difference(drawn, expected);
    EXPECT_EQ(drawn.version() != before.version(), !same_pixels(drawn, before))
        << what << ": the version must grow when, and only when, a pixel changes";
    // Drawn again, nothing changes.
    const std::uint64_t once = drawn.version();
    // This holds for drawing whose result does not depend on what lies underneath. A callback that
    // toggled pixels could not be checked here.
    fast(drawn);
    EXPECT_EQ(drawn.version(), once) << what << " drawn twice";
}

// Two heights, four sizes, twenty positions and three backgrounds make 480 comparisons with
// plain_glyph over the same busy screen.
TEST(Glyph, EveryPositionAndSizeMatchesThePlainPath) {
    // Blank rows, full rows and single bits at both ends.
    const std::uint8_t rows[16] = {0x81, 0x00, 0xFF, 0x3C, 0x01, 0x80, 0x5A, 0x00,
                                   0xC3, 0x24, 0x00, 0xFF, 0x7E, 0x10, 0x08, 0x00};
    const Framebuffer screen = noise();
    for (const int count : {8, 16}) {
        for (int scale = 1; scale <= 4; ++scale) {
            // At scale 3 with 16 rows the glyph is 24 by 48, so `right` is 616 and `bottom` 432,
            // the last places where it fits whole. The positions below are built from these and
            // move with the size.
            const int w = 8 * scale, h = count * scale;
            const int right = kScreenWidth - w, bottom = kScreenHeight - h;
            // "Wholly left" ends in column -1 and "wholly right" starts in column 640, the nearest
            // places with nothing to draw. In "far off", adding the glyph's height to INT_MAX
            // would overflow an int.
            const struct {
                const char* what;
                int x, y;
            } positions[] = {
                {"on the screen", 100, 50},
                {"on the left edge", 0, 50},
                {"on the right edge", right, 50},
                {"on the top edge", 100, 0},
                {"on the bottom edge", 100, bottom},
                {"in the top left corner", 0, 0},
                {"in the bottom right corner", right, bottom},
                {"a pixel past the left edge", -1, 50},
                {"half past the left edge", -w / 2, 50},
                {"a pixel past the right edge", right + 1, 50},
                {"half past the right edge", right + w / 2, 50},
                {"a pixel past the top edge", 100, -1},
                {"a pixel past the bottom edge", 100, bottom + 1},
                {"across the top left corner", -3, -3},
                {"across the bottom right corner", right + 3, bottom + 3},
                {"wholly left", -w, 50},
                {"wholly right", kScreenWidth, 50},
                {"wholly above", 100, -h},
                {"wholly below", 100, kScreenHeight},
                {"far off", INT_MIN, INT_MAX},
            };
            for (const auto& p : positions) {
                // Transparent, painted black and painted in another colour. 0 is here because it
                // must not be taken for "no background".
                for (const int background : {-1, 0, 9}) {
                    const std::string what = std::string(p.what) + ", " + std::to_string(count) +
                                             " rows, size " + std::to_string(scale) +
                                             ", background " + std::to_string(background);
                    expect_like_plain(
                        screen,
                        [&](Framebuffer& fb) {
                            fb.draw_glyph(p.x, p.y, rows, count, scale, 12, background);
                        },
                        [&](Framebuffer& fb) {
                            plain_glyph(fb, p.x, p.y, rows, count, scale, 12, background);
                        },
                        what);
                }
            }
        }
    }
}

TEST(Glyph, TextAcrossTheEdgesMatchesGlyphByGlyph) {
    // A font in which glyph c has rows c, c + 1, ...: every character looks different.
    std::vector<std::uint8_t> font(256 * 8);
    // Byte i belongs to glyph i / 8, row i % 8. Row 3 of glyph 65 holds 65 + 3 = 68, and the cast
    // wraps the last glyph's later rows from 255 to 0.
    for (std::size_t i = 0; i < font.size(); ++i)
        font[i] = static_cast<std::uint8_t>(i / 8 + i % 8);
    // The last character is 233, above 127 and so negative where char is signed. The font has all
    // 256 glyphs so that its code has one.
    const std::string_view text = "Ab c\xE9";
    const Framebuffer screen = noise();
    for (int scale = 1; scale <= 4; ++scale) {
        const int w = 8 * scale;
        // The first x hides two glyphs and cuts three columns off the third: at size 1 it is -19,
        // and the third glyph starts at -3. 640 - 3 * w + 1 cuts one column off the third glyph at
        // the right. From INT_MAX - 10 the third glyph already starts beyond int.
        for (const int x : {-2 * w - 3, -w, 5, kScreenWidth - 3 * w + 1, kScreenWidth - w, INT_MIN,
                            INT_MAX - 10}) {
            // Cuts off the top three rows, none, or the bottom two.
            for (const int y : {-3, 100, kScreenHeight - 8 * scale + 2}) {
                expect_like_plain(
                    screen,
                    [&](Framebuffer& fb) {
                        fb.draw_text(x, y, font.data(), 8, text, scale, 14, -1);
                    },
                    [&](Framebuffer& fb) {
                        for (std::size_t i = 0; i < text.size(); ++i) {
                            // Through unsigned char, the code 233 picks the bytes from 1864 on. A
                            // negative char would index in front of the font.
                            const auto code = static_cast<unsigned char>(text[i]);
                            plain_glyph(fb, x + static_cast<long long>(i) * w, y, &font[code * 8u],
                                        8, scale, 14, -1);
                        }
                    },
                    "text at " + std::to_string(x) + "," + std::to_string(y) + ", size " +
                        std::to_string(scale));
            }
        }
    }
}

// Eleven bars in four patterns are compared with plain_fill over a busy screen. Each bar that is
// visible is then drawn three more times over a screen where it lacks one pixel, which makes 164
// comparisons.
TEST(FillRect, FastPathsMatchThePlainPath) {
    // With no bit set the whole bar is black, whatever colour is passed.
    constexpr FillPattern kEmpty = {};
    constexpr FillPattern kEightRows = {0x80, 0x41, 0x22, 0x14, 0x08, 0xF0, 0x0F, 0xAA};
    const struct {
        const char* what;
        int left, top, right, bottom;
    } rects[] = {
        {"the whole screen", 0, 0, 639, 479},
        {"past every edge", -9, -9, 700, 500},
        {"whole rows in the middle", 0, 3, 639, 20},
        {"whole rows, fewer than eight", 0, 1, 639, 4},
        {"whole rows to the bottom", 0, 470, 639, 479},
        {"on the left edge", 0, 10, 17, 30},
        {"on the right edge", 600, 10, 639, 30},
        {"across the right edge", 630, 10, 650, 30},
        {"inside", 13, 7, 200, 99},
        {"one pixel", 639, 479, 639, 479},
        {"wholly off", 640, 0, 700, 479},
    };
    const struct {
        const char* what;
        FillPattern pattern;
    } patterns[] = {{"solid", kSolid},
                    {"empty", kEmpty},
                    {"eight rows", kEightRows},
                    {"interleave", kInterleave}};
    const Framebuffer screen = noise();
    for (const auto& r : rects) {
        for (const auto& p : patterns) {
            const std::string what = std::string(r.what) + ", " + p.what;
            auto fast = [&](Framebuffer& fb) {
                fb.fill_rect(r.left, r.top, r.right, r.bottom, p.pattern, 6);
            };
            auto plain = [&](Framebuffer& fb) {
                plain_fill(fb, r.left, r.top, r.right, r.bottom, p.pattern, 6);
            };
            expect_like_plain(screen, fast, plain, what + ", over a busy screen");
            // The bar already there but for one pixel, at its first, middle or last place:
            // the compare that skips equal rows must still find it.
            const int l = std::max(std::min(r.left, r.right), 0);
            const int t = std::max(std::min(r.top, r.bottom), 0);
            const int rr = std::min(std::max(r.left, r.right), 639);
            const int b = std::min(std::max(r.top, r.bottom), 479);
            // The bar wholly off the screen clips to columns 640 to 639, an empty range with no
            // pixel to alter.
            if (l > rr || t > b) continue;
            const std::pair<int, int> odd[] = {{l, t}, {(l + rr) / 2, (t + b) / 2}, {rr, b}};
            for (const auto& [x, y] : odd) {
                Framebuffer almost = screen;
                plain(almost);
                // Flipping the lowest bit gives another colour within 0 to 15: the bar's 6 becomes
                // 7, its black becomes 1. One pixel then differs, so the redraw must restore it
                // and the version must grow.
                almost.plot(x, y, almost.at(x, y) ^ 1);
                expect_like_plain(
                    almost, fast, plain,
                    what + ", all there but " + std::to_string(x) + "," + std::to_string(y));
            }
        }
    }
}

TEST(Clear, AfterAnyDrawingLeavesTheWholeScreenOfOneColour) {
    // Drawing and clearing in turns: clear rewrites only what was drawn since the screen was
    // last of one colour, so every kind of drawing, anywhere, must be cleared away.
    const std::uint8_t glyph[8] = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
    // "Nothing" and the whole-screen bar of colour 7 matter for the version: after them a clear to
    // 7 may find the screen as it should be. The others touch the first and last rows, the edges
    // and shapes that run past them.
    const struct {
        const char* what;
        std::function<void(Framebuffer&)> draw;
    } steps[] = {
        {"nothing", [](Framebuffer&) {}},
        {"a pixel in the last row", [](Framebuffer& fb) { fb.plot(639, 479, 3); }},
        {"a pixel in the first row", [](Framebuffer& fb) { fb.plot(0, 0, 3); }},
        {"a glyph across two bands",
         [&](Framebuffer& fb) { fb.draw_glyph(20, 4, glyph, 8, 1, 5, -1); }},
        {"a large glyph", [&](Framebuffer& fb) { fb.draw_glyph(600, 440, glyph, 8, 4, 5, 2); }},
        {"a clipped glyph", [&](Framebuffer& fb) { fb.draw_glyph(-4, 476, glyph, 8, 2, 5, -1); }},
        {"a level line", [](Framebuffer& fb) { fb.draw_line(-5, 233, 900, 233, 4); }},
        {"an upright line", [](Framebuffer& fb) { fb.draw_line(17, -40, 17, 900, 4); }},
        {"a slanted line", [](Framebuffer& fb) { fb.draw_line(0, 100, 639, 380, 4); }},
        {"a circle", [](Framebuffer& fb) { fb.draw_circle(320, 240, 230, 14); }},
        {"a bar", [](Framebuffer& fb) { fb.fill_rect(5, 300, 60, 310, kSolid, 9); }},
        {"a patterned bar", [](Framebuffer& fb) { fb.fill_rect(0, 50, 639, 61, kInterleave, 9); }},
        {"a whole-screen bar", [](Framebuffer& fb) { fb.fill_rect(0, 0, 639, 479, kSolid, 7); }},
    };
    for (const int colour : {0, 7}) {
        for (const auto& s : steps) {
            // Every step is paired with every step, itself included, for both colours: 13 * 13 * 2
            // = 338 runs. The second drawing follows a clear, so a clear that kept or dropped the
            // wrong record of what was drawn shows at the last one.
            for (const auto& then : steps) {
                Framebuffer fb;
                fb.clear(colour);
                s.draw(fb);
                fb.clear(colour);
                then.draw(fb);
                // Painted pixel by pixel with plot, so the expected screen does not depend on the
                // clear under test.
                Framebuffer expected = fb;
                for (int y = 0; y < kScreenHeight; ++y) {
                    for (int x = 0; x < kScreenWidth; ++x) expected.plot(x, y, colour);
                }
                const std::uint64_t before = fb.version();
                // Taken before the clear, since it compares the drawn screen with the expected
                // one. When they are already alike, as after "nothing", the clear must leave the
                // version alone.
                const bool differs = !same_pixels(fb, expected);
                fb.clear(colour);
                const std::string what = std::string(s.what) + ", clear, " + then.what +
                                         ", clear to " + std::to_string(colour);
                ASSERT_TRUE(same_pixels(fb, expected))
                    << what << ": " << first_difference(fb, expected);
                EXPECT_EQ(fb.version() != before, differs) << what;
            }
        }
    }
}

// The steps share one framebuffer and depend on their order: "same plot again" changes nothing
// because of the plot before it, and the second clear because of the first.
TEST(Framebuffer, VersionGrowsWithEveryChangeOnly) {
    const std::uint8_t rows[1] = {0x80};
    struct Step {
        const char* what;
        std::function<void(Framebuffer&)> draw;
        bool changes;
    };
    const Step steps[] = {
        {"plot", [](Framebuffer& fb) { fb.plot(1, 1, 3); }, true},
        {"same plot again", [](Framebuffer& fb) { fb.plot(1, 1, 3); }, false},
        {"plot off the screen", [](Framebuffer& fb) { fb.plot(-1, 1, 3); }, false},
        {"bar", [](Framebuffer& fb) { fb.fill_rect(5, 5, 9, 9, kSolid, 2); }, true},
        {"line", [](Framebuffer& fb) { fb.draw_line(0, 20, 30, 25, 4); }, true},
        {"circle", [](Framebuffer& fb) { fb.draw_circle(100, 100, 10, 4); }, true},
        {"glyph", [&rows](Framebuffer& fb) { fb.draw_glyph(200, 200, rows, 1, 1, 9, -1); }, true},
        {"clear", [](Framebuffer& fb) { fb.clear(1); }, true},
        {"clear to the same colour", [](Framebuffer& fb) { fb.clear(1); }, false},
    };
    Framebuffer fb;
    for (const Step& s : steps) {
        const std::uint64_t before = fb.version();
        s.draw(fb);
        if (s.changes) {
            // Greater and not one more: how far the version moves for one change is left open.
            EXPECT_GT(fb.version(), before) << s.what;
        } else {
            EXPECT_EQ(fb.version(), before) << s.what;
        }
    }
    EXPECT_EQ(fb.at(-1, 0), 0);
    // The screen is colour 1 after the last clear, so a 0 cannot come from a stored pixel. Read as
    // a plain offset of 640, this position would be the first pixel of the next row and give 1.
    EXPECT_EQ(fb.at(640, 0), 0);
    EXPECT_EQ(fb.at(0, 480), 0);
}

}  // namespace
