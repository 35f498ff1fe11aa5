// The icon at each size is the drawing averaged: every pixel the mean of the drawing's pixels it
// covers, whatever way the sums are found. The drawing at its own size is the reference.
#include "pc/icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "rig/picture.h"

namespace {

using pc::IconImage;
using pc::kIconSide;
using pc::Rgb;

// The mean of the reference's pixels that pixel (x, y) of `size` covers, counted one by one.
Rgb covered_mean(const std::vector<Rgb>& drawing, int size, int x, int y) {
    const int x0 = x * kIconSide / size, x1 = std::max(x0 + 1, (x + 1) * kIconSide / size);
    const int y0 = y * kIconSide / size, y1 = std::max(y0 + 1, (y + 1) * kIconSide / size);
    long r = 0, g = 0, b = 0, n = 0;
    for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
            const Rgb c = drawing[static_cast<std::size_t>(sy) * kIconSide + sx];
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    }
    return {static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
            static_cast<std::uint8_t>(b / n)};
}

// The first pixel of `pixels` at `size` that is not its covered mean, or empty.
std::string mean_fault(const std::vector<Rgb>& drawing, int size, const std::vector<Rgb>& pixels) {
    if (pixels.size() != static_cast<std::size_t>(size) * size) {
        return std::to_string(pixels.size()) + " pixels";
    }
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Rgb want = covered_mean(drawing, size, x, y);
            const Rgb got = pixels[static_cast<std::size_t>(y) * size + x];
            if (got.r != want.r || got.g != want.g || got.b != want.b) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return {};
}

// Sizes that divide the drawing evenly, that do not (48 covers blocks of 5 and 6), the smallest,
// and above the drawing's own size (each pixel repeated).
TEST(Icon, EachSizeIsTheMeanOfWhatItCovers) {
    const pc::DriverData& driver = pc::testing::package_driver();
    const std::vector<Rgb> drawing = pc::draw_icon(driver, kIconSide);
    // Not one colour: a mean of anything would pass on a blank drawing.
    ASSERT_TRUE(std::any_of(drawing.begin(), drawing.end(), [&](const Rgb& c) {
        return c.r != drawing[0].r || c.g != drawing[0].g || c.b != drawing[0].b;
    }));
    for (int size : {1, 3, 16, 48, 100, 255, pc::kLargestIcon}) {
        EXPECT_EQ(mean_fault(drawing, size, pc::draw_icon(driver, size)), "") << "size " << size;
    }
    for (const IconImage& image : pc::window_icons(driver)) {
        EXPECT_EQ(mean_fault(drawing, image.size, image.pixels), "")
            << "window size " << image.size;
    }
}

}  // namespace
