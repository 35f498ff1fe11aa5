#include "pc/icon.h"

#include <algorithm>
#include <cstddef>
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

// The drawing in `fb` at `size` x `size`.
std::vector<Rgb> scaled(const Framebuffer& fb, const DriverData& driver, int size) {
    std::vector<Rgb> out(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int x0 = x * kIconSide / size, x1 = std::max(x0 + 1, (x + 1) * kIconSide / size);
            const int y0 = y * kIconSide / size, y1 = std::max(y0 + 1, (y + 1) * kIconSide / size);
            long r = 0, g = 0, b = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const Rgb c = driver.palette[fb.at(sx, sy) & 0x0F];
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++n;
                }
            }
            out[static_cast<std::size_t>(y) * size + x] = {static_cast<std::uint8_t>(r / n),
                                                           static_cast<std::uint8_t>(g / n),
                                                           static_cast<std::uint8_t>(b / n)};
        }
    }
    return out;
}

}  // namespace

std::vector<Rgb> draw_icon(const DriverData& driver, int size) {
    auto fb = std::make_unique<Framebuffer>();
    draw_board(*fb, driver);
    return scaled(*fb, driver, std::clamp(size, 1, kLargestIcon));
}

std::vector<IconImage> window_icons(const DriverData& driver) {
    // Drawn once, scaled to each size.
    auto fb = std::make_unique<Framebuffer>();
    draw_board(*fb, driver);
    std::vector<IconImage> images;
    for (int size : kWindowIconSizes) images.push_back({size, scaled(*fb, driver, size)});
    return images;
}

}  // namespace pc
