/*
 * Turns a window size into a scale and offset, then uses them to write palette pixels as 32-bit
 * colours into a caller's buffer. Nothing is kept between calls, so the same placement must serve
 * every rectangle of one picture. At scale 1 with the picture wholly inside, pixels go straight
 * across; otherwise each row is widened in scratch memory and copied down.
 */
#include "backends/window/present/window_pixels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pc {

// The smaller quotient wins, so neither side overflows; below one screen's size the scale stays 1
// and an offset can go negative.
Placement place(int width, int height) {
    const int scale = std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
    return {scale, (width - kScreenWidth * scale) / 2, (height - kScreenHeight * scale) / 2};
}

void draw_scaled(const Framebuffer& fb, const ScreenRect& r, const Placement& p,
                 const std::array<std::uint32_t, 16>& colours, const PixelBuffer& out,
                 std::vector<std::uint32_t>& row) {
    const int width = r.w * p.scale;
    // Tests the whole picture, not just `r`, so the loops need no clipping as long as `r` lies
    // within the screen.
    if (p.scale == 1 && p.x >= 0 && p.y >= 0 && p.x + kScreenWidth <= out.width &&
        p.y + kScreenHeight <= out.height) {
        // The size the window opens at: each pixel straight to its place.
        const std::array<std::uint32_t, 16> own = colours;
        const int left = r.x, right = r.x + r.w;
        for (int y = r.y; y < r.y + r.h; ++y) {
            const std::uint8_t* from = fb.data() + static_cast<std::size_t>(y) * kScreenWidth;
            auto* to = reinterpret_cast<std::uint32_t*>(
                           out.pixels + static_cast<std::ptrdiff_t>(p.y + y) * out.pitch) +
                       p.x;
            for (int x = left; x < right; ++x) to[x] = own[from[x] & 15];
        }
        return;
    }
    // A row is built once and copied to the rows below it.
    row.resize(static_cast<std::size_t>(width));
    for (int y = r.y; y < r.y + r.h; ++y) {
        const std::uint8_t* from = fb.data() + static_cast<std::size_t>(y) * kScreenWidth;
        std::uint32_t* to = row.data();
        // `fill_n` returns the end of its run, which starts the next pixel's block.
        for (int x = r.x; x < r.x + r.w; ++x) to = std::fill_n(to, p.scale, colours[from[x] & 15]);
        const int left = p.x + r.x * p.scale;
        // Cuts the right edge: 12 pixels at 92 in a width of 100 leave 8.
        const int n = std::min(width, out.width - left);
        if (left < 0 || n <= 0) continue;
        for (int copy = 0; copy < p.scale; ++copy) {
            const int line = p.y + y * p.scale + copy;
            if (line < 0 || line >= out.height) continue;
            std::memcpy(out.pixels + static_cast<std::ptrdiff_t>(line) * out.pitch +
                            static_cast<std::ptrdiff_t>(left) * 4,
                        row.data(), static_cast<std::size_t>(n) * 4);
        }
    }
}

}  // namespace pc
