#include "pc/icon.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "raster/framebuffer.h"

namespace pc {
namespace {

constexpr int kCell = 80;
constexpr int kGrid = 8;  // from the board's edge to the first line

void draw_board(Framebuffer& fb, const DriverData& driver) {
    fb.clear(0);
    for (int i = 1; i <= 2; ++i) {
        const int at = kGrid + i * kCell;
        fb.fill_rect(at - 3, kGrid, at + 3, kIconSide - kGrid, driver.patterns[1], 15);
        fb.fill_rect(kGrid, at - 3, kIconSide - kGrid, at + 3, driver.patterns[1], 15);
    }
    const char* marks[3][3] = {{"X", "O", "O"}, {"", "X", ""}, {"O", "", "X"}};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // 56 x 56 letters: the bitmap font at size 7, glyph c at c * 8.
            fb.draw_text(kGrid + col * kCell + 12, kGrid + row * kCell + 12, driver.font8[0].data(),
                         8, marks[row][col], 7, 5, -1);
        }
    }
    for (int d = -4; d <= 4; ++d) {
        fb.draw_line(kGrid + 16 + d, kGrid + 16, kIconSide - kGrid - 16 + d, kIconSide - kGrid - 16,
                     3);
    }
}

// The drawing's colours summed over every rectangle from its top left corner: the sum over any
// block is four reads, so that each size costs its own pixels, not the drawing's again.
class ColourSums {
  public:
    ColourSums(const Framebuffer& fb, const DriverData& driver)
        : sums_(static_cast<std::size_t>(kSide) * kSide) {
        for (int y = 1; y < kSide; ++y) {
            Sum row{};
            for (int x = 1; x < kSide; ++x) {
                const Rgb c = driver.palette[fb.at(x - 1, y - 1) & 0x0F];
                row = {row.r + c.r, row.g + c.g, row.b + c.b};
                const Sum& above = at(x, y - 1);
                at(x, y) = {above.r + row.r, above.g + row.g, above.b + row.b};
            }
        }
    }

    // The mean colour of the drawing's columns x0 to x1 - 1, rows y0 to y1 - 1.
    Rgb mean(int x0, int x1, int y0, int y1) const {
        const Sum &a = at(x0, y0), &b = at(x1, y0), &c = at(x0, y1), &d = at(x1, y1);
        const auto n = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
        return {static_cast<std::uint8_t>((d.r - b.r - c.r + a.r) / n),
                static_cast<std::uint8_t>((d.g - b.g - c.g + a.g) / n),
                static_cast<std::uint8_t>((d.b - b.b - c.b + a.b) / n)};
    }

  private:
    static constexpr int kSide = kIconSide + 1;
    // At most 256 * 256 * 255 each.
    struct Sum {
        std::uint32_t r, g, b;
    };
    Sum& at(int x, int y) { return sums_[static_cast<std::size_t>(y) * kSide + x]; }
    const Sum& at(int x, int y) const { return sums_[static_cast<std::size_t>(y) * kSide + x]; }

    std::vector<Sum> sums_;
};

// The drawing at `size` x `size`.
std::vector<Rgb> scaled(const ColourSums& sums, int size) {
    std::vector<Rgb> out(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        const int y0 = y * kIconSide / size, y1 = std::max(y0 + 1, (y + 1) * kIconSide / size);
        for (int x = 0; x < size; ++x) {
            const int x0 = x * kIconSide / size, x1 = std::max(x0 + 1, (x + 1) * kIconSide / size);
            out[static_cast<std::size_t>(y) * size + x] = sums.mean(x0, x1, y0, y1);
        }
    }
    return out;
}

}  // namespace

std::vector<Rgb> draw_icon(const DriverData& driver, int size) {
    auto fb = std::make_unique<Framebuffer>();
    draw_board(*fb, driver);
    return scaled(ColourSums(*fb, driver), std::clamp(size, 1, kLargestIcon));
}

std::vector<IconImage> window_icons(const DriverData& driver) {
    // Drawn once, scaled to each size.
    auto fb = std::make_unique<Framebuffer>();
    draw_board(*fb, driver);
    const ColourSums sums(*fb, driver);
    std::vector<IconImage> images;
    for (int size : kWindowIconSizes) images.push_back({size, scaled(sums, size)});
    return images;
}

}  // namespace pc
