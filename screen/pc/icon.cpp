#include "pc/icon.h"

#include <algorithm>
#include <array>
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

// The drawing in `fb` at `size` x `size`. Below the drawing's own size, each band of its rows
// that a row of pixels covers is summed column by column, then those sums from the left edge:
// a block's sum is then the difference of two, and the drawing is read once a size.
std::vector<Rgb> scaled(const Framebuffer& fb, const DriverData& driver, int size) {
    std::vector<Rgb> out(static_cast<std::size_t>(size) * size);
    auto drawing_row = [&](int y) {
        return fb.data() + static_cast<std::size_t>(y) * kScreenWidth;
    };
    // Where each pixel's column (and row) of the drawing begins: from the drawing's own size up,
    // the one it falls on; below, the first of those it covers, up to the next one's.
    std::vector<int> edge(static_cast<std::size_t>(size) + 1);
    for (int i = 0; i <= size; ++i) edge[i] = i * kIconSide / size;
    if (size >= kIconSide) {
        for (int y = 0; y < size; ++y) {
            const std::uint8_t* from = drawing_row(edge[y]);
            for (int x = 0; x < size; ++x) {
                out[static_cast<std::size_t>(y) * size + x] = driver.palette[from[edge[x]] & 0x0F];
            }
        }
        return out;
    }
    // Red and green side by side in one word, 32 bits each (a sum stays below 256 * 256 * 255),
    // so that one addition adds both; blue in a word of its own.
    struct Sum {
        std::uint64_t red_green = 0, blue = 0;
    };
    std::array<Sum, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb c = driver.palette[i];
        colours[i] = {c.r | std::uint64_t{c.g} << 32, c.b};
    }
    std::array<Sum, kIconSide> columns;
    std::array<Sum, kIconSide + 1> from_left{};
    for (int y = 0; y < size; ++y) {
        const int y0 = edge[y], y1 = edge[y + 1];
        columns.fill({});
        for (int sy = y0; sy < y1; ++sy) {
            const std::uint8_t* from = drawing_row(sy);
            for (int sx = 0; sx < kIconSide; ++sx) {
                const Sum& c = colours[from[sx] & 0x0F];
                columns[sx].red_green += c.red_green;
                columns[sx].blue += c.blue;
            }
        }
        for (int sx = 0; sx < kIconSide; ++sx) {
            from_left[sx + 1] = {from_left[sx].red_green + columns[sx].red_green,
                                 from_left[sx].blue + columns[sx].blue};
        }
        for (int x = 0; x < size; ++x) {
            const int x0 = edge[x], x1 = edge[x + 1];
            const auto n = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
            const std::uint64_t red_green = from_left[x1].red_green - from_left[x0].red_green;
            const auto blue = static_cast<std::uint32_t>(from_left[x1].blue - from_left[x0].blue);
            out[static_cast<std::size_t>(y) * size + x] = {
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(red_green) / n),
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(red_green >> 32) / n),
                static_cast<std::uint8_t>(blue / n)};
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
