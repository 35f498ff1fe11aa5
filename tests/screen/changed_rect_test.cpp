// What a present sends: after any drawing and presents, the window shows the framebuffer.
#include "backends/changed_rect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "pc/framebuffer.h"

namespace {

using pc::Framebuffer;
using pc::kScreenHeight;
using pc::kScreenWidth;
using pc::ScreenRect;
using pc::ShownPicture;

constexpr pc::FillPattern kSolid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A window that receives only the rectangles a present sends.
struct Window {
    std::vector<std::uint8_t> pixels =
        std::vector<std::uint8_t>(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    ShownPicture shown;

    std::optional<ScreenRect> present(const Framebuffer& fb) {
        const std::optional<ScreenRect> rect = shown.take_changes(fb);
        if (!rect) return rect;
        for (int y = rect->y; y < rect->y + rect->h; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth + rect->x;
            std::memcpy(&pixels[at], fb.data() + at, static_cast<std::size_t>(rect->w));
        }
        return rect;
    }
    bool shows(const Framebuffer& fb) const {
        return std::memcmp(pixels.data(), fb.data(), pixels.size()) == 0;
    }
};

TEST(ChangedRect, AfterAnyDrawingAndPresentsTheWindowShowsTheFramebuffer) {
    const std::uint8_t glyph[8] = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
    struct Step {
        const char* what;
        std::function<void(Framebuffer&)> draw;
        bool present;  // a present follows the drawing
    };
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
    };
    Framebuffer fb;
    Window window;
    for (const Step& s : steps) {
        s.draw(fb);
        if (!s.present) continue;
        window.present(fb);
        ASSERT_TRUE(window.shows(fb)) << "after " << s.what;
        EXPECT_FALSE(window.present(fb)) << s.what << ": a second present sends nothing";
    }
}

TEST(ChangedRect, SendsTheSmallestRectangleOfTheChanges) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> pixels;
        ScreenRect expected;
    };
    const Case cases[] = {
        {"one pixel", {{7, 9}}, {7, 9, 1, 1}},
        {"the corners", {{0, 0}, {639, 479}}, {0, 0, 640, 480}},
        {"a row's two ends", {{3, 50}, {600, 50}}, {3, 50, 598, 1}},
        {"left on a lower row", {{300, 10}, {2, 30}, {310, 20}}, {2, 10, 309, 21}},
    };
    for (const Case& c : cases) {
        Framebuffer fb;
        Window window;
        for (const auto& [x, y] : c.pixels) fb.plot(x, y, 6);
        const std::optional<ScreenRect> rect = window.present(fb);
        ASSERT_TRUE(rect) << c.what;
        EXPECT_EQ(rect->x, c.expected.x) << c.what;
        EXPECT_EQ(rect->y, c.expected.y) << c.what;
        EXPECT_EQ(rect->w, c.expected.w) << c.what;
        EXPECT_EQ(rect->h, c.expected.h) << c.what;
    }
    Framebuffer unchanged;
    Window window;
    EXPECT_FALSE(window.present(unchanged)) << "a black screen on a black window sends nothing";
}

}  // namespace
