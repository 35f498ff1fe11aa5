// Raster primitives on the palette-index screen. Every primitive clips to the screen, so callers
// may pass any coordinates; rectangles, lines and glyphs only walk their visible part.
#include "pc/framebuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace pc {

namespace {

constexpr bool on_screen(int x, int y) {
    return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// Palette indices are four bits; anything wider is folded the way the colour register would.
constexpr std::uint8_t index_of(int colour) { return static_cast<std::uint8_t>(colour & 0x0F); }

// Writes one visible pixel and notes whether it changed.
inline void put(std::vector<std::uint8_t>& pixels, int x, int y, std::uint8_t c, bool& changed) {
    std::uint8_t& p = pixels[static_cast<std::size_t>(y) * kScreenWidth + x];
    if (p != c) {
        p = c;
        changed = true;
    }
}

inline void put_clipped(std::vector<std::uint8_t>& pixels, int x, int y, std::uint8_t c,
                        bool& changed) {
    if (on_screen(x, y)) put(pixels, x, y, c, changed);
}

// The minor-axis offset of step `i` of a line that moves `minor` over `major` steps: the exact
// offset rounded to the nearest pixel, halves rounded toward the line's middle, so the two
// halves of a line mirror each other about its middle point.
inline int minor_offset(long long i, long long major, long long minor) {
    if (major == 0) return 0;
    const long long m = std::llabs(minor);
    const bool from_start = 2 * i <= major;
    const long long steps = from_start ? i : major - i;
    // Far-off end points make the product exceed 64 bits.
    const long long near = static_cast<long long>((__int128{2} * steps * m + major) / (2 * major));
    const long long off = from_start ? near : m - near;
    return static_cast<int>(minor < 0 ? -off : off);
}

}  // namespace

Framebuffer::Framebuffer() : pixels_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0) {}

std::uint8_t Framebuffer::at(int x, int y) const {
    if (!on_screen(x, y)) return 0;
    return pixels_[static_cast<std::size_t>(y) * kScreenWidth + x];
}

void Framebuffer::plot(int x, int y, int colour) {
    bool changed = false;
    put_clipped(pixels_, x, y, index_of(colour), changed);
    if (changed) ++version_;
}

void Framebuffer::clear(int colour) {
    const std::uint8_t c = index_of(colour);
    if (std::all_of(pixels_.begin(), pixels_.end(), [c](std::uint8_t p) { return p == c; })) {
        return;
    }
    std::fill(pixels_.begin(), pixels_.end(), c);
    ++version_;
}

void Framebuffer::fill_rect(int left, int top, int right, int bottom, const FillPattern& pattern,
                            int colour) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, kScreenWidth - 1);
    bottom = std::min(bottom, kScreenHeight - 1);
    if (left > right || top > bottom) return;

    const std::uint8_t c = index_of(colour);
    const int width = right - left + 1;
    const int rows_used = std::min(bottom - top + 1, 8);
    // The rectangle's first rows spelled out once, back to back (row top + i at i * width):
    // the pattern repeats every eight rows, so every screen row is a compare and, where it
    // differs, a copy of one of them. Rows of the whole screen's width lie back to back on the
    // screen too, so they go eight at a time.
    std::array<std::uint8_t, 8 * kScreenWidth> spans;
    for (int i = 0; i < rows_used; ++i) {
        const std::uint8_t bits = pattern[static_cast<std::size_t>((top + i) % 8)];
        std::uint8_t* span = &spans[static_cast<std::size_t>(i * width)];
        for (int k = 0; k < std::min(width, 8); ++k) {
            span[k] = (bits >> (7 - (left + k) % 8)) & 1 ? c : 0;
        }
        for (int done = 8; done < width; done *= 2) {
            std::memcpy(span + done, span, static_cast<std::size_t>(std::min(done, width - done)));
        }
    }
    const int rows_at_once = width == kScreenWidth ? rows_used : 1;
    bool changed = false;
    for (int y = top; y <= bottom; y += rows_at_once) {
        const int rows = std::min(rows_at_once, bottom - y + 1);
        const std::uint8_t* from = &spans[static_cast<std::size_t>((y - top) % 8 * width)];
        std::uint8_t* to = &pixels_[static_cast<std::size_t>(y) * kScreenWidth + left];
        const auto bytes = static_cast<std::size_t>(rows * width);
        if (std::memcmp(to, from, bytes) != 0) {
            std::memcpy(to, from, bytes);
            changed = true;
        }
    }
    if (changed) ++version_;
}

void Framebuffer::draw_line(int x1, int y1, int x2, int y2, int colour) {
    const std::uint8_t c = index_of(colour);
    // Walk from a canonical end, so a line and its reverse cover the same pixels, in increasing
    // major coordinate, so clipping can bound the walk to the screen.
    const long long dx_abs = std::llabs(static_cast<long long>(x2) - x1);
    const long long dy_abs = std::llabs(static_cast<long long>(y2) - y1);
    const bool x_major = dx_abs >= dy_abs;
    if ((x_major && x1 > x2) || (!x_major && y1 > y2)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const long long dx = static_cast<long long>(x2) - x1;
    const long long dy = static_cast<long long>(y2) - y1;

    bool changed = false;
    if (x_major) {
        // Only the steps whose x is on the screen can show anything.
        const long long first = std::max(0LL, -static_cast<long long>(x1));
        const long long last = std::min(dx, static_cast<long long>(kScreenWidth - 1) - x1);
        for (long long i = first; i <= last; ++i) {
            put_clipped(pixels_, static_cast<int>(x1 + i), y1 + minor_offset(i, dx, dy), c,
                        changed);
        }
    } else {
        const long long first = std::max(0LL, -static_cast<long long>(y1));
        const long long last = std::min(dy, static_cast<long long>(kScreenHeight - 1) - y1);
        for (long long i = first; i <= last; ++i) {
            put_clipped(pixels_, x1 + minor_offset(i, dy, dx), static_cast<int>(y1 + i), c,
                        changed);
        }
    }
    if (changed) ++version_;
}

void Framebuffer::draw_circle(int cx, int cy, int radius, int colour) {
    if (radius < 0) return;
    const long long r = radius;
    // An outline entirely off the screen, or one that encloses the whole screen, draws nothing;
    // skipping them keeps the work bounded for absurd radii.
    const long long left = static_cast<long long>(cx) - r, right = static_cast<long long>(cx) + r;
    const long long top = static_cast<long long>(cy) - r, bottom = static_cast<long long>(cy) + r;
    if (right < 0 || left >= kScreenWidth || bottom < 0 || top >= kScreenHeight) return;
    const long long far_x =
        std::max<long long>(std::llabs(cx), std::llabs(cx - (kScreenWidth - 1)));
    const long long far_y =
        std::max<long long>(std::llabs(cy), std::llabs(cy - (kScreenHeight - 1)));
    if ((r - 1) * (r - 1) > far_x * far_x + far_y * far_y) return;

    const std::uint8_t c = index_of(colour);
    bool changed = false;
    auto octants = [&](long long a, long long b) {
        const long long xs[8] = {cx + a, cx - a, cx + a, cx - a, cx + b, cx - b, cx + b, cx - b};
        const long long ys[8] = {cy + b, cy + b, cy - b, cy - b, cy + a, cy + a, cy - a, cy - a};
        for (int k = 0; k < 8; ++k) {
            if (xs[k] >= 0 && xs[k] < kScreenWidth && ys[k] >= 0 && ys[k] < kScreenHeight) {
                put(pixels_, static_cast<int>(xs[k]), static_cast<int>(ys[k]), c, changed);
            }
        }
    };
    // Midpoint walk over the first octant (0 <= a <= b), mirrored into the other seven.
    long long a = 0, b = r, d = 1 - r;
    while (a <= b) {
        octants(a, b);
        ++a;
        if (d < 0) {
            d += 2 * a + 1;
        } else {
            --b;
            d += 2 * (a - b) + 1;
        }
    }
    if (changed) ++version_;
}

void Framebuffer::draw_glyph(int x, int y, const std::uint8_t* rows, int row_count, int scale,
                             int colour, int background) {
    if (rows == nullptr || row_count <= 0 || scale <= 0) return;
    const std::uint8_t c = index_of(colour);
    const bool paint_background = background >= 0;
    const std::uint8_t bg = index_of(background);
    bool changed = false;
    for (int row = 0; row < row_count; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool set = (rows[row] >> (7 - bit)) & 1;
            if (!set && !paint_background) continue;
            const std::uint8_t v = set ? c : bg;
            const long long bx = static_cast<long long>(x) + static_cast<long long>(bit) * scale;
            const long long by = static_cast<long long>(y) + static_cast<long long>(row) * scale;
            const long long x0 = std::max(bx, 0LL), y0 = std::max(by, 0LL);
            const long long x1 = std::min(bx + scale - 1, static_cast<long long>(kScreenWidth - 1));
            const long long y1 =
                std::min(by + scale - 1, static_cast<long long>(kScreenHeight - 1));
            for (long long py = y0; py <= y1; ++py) {
                for (long long px = x0; px <= x1; ++px) {
                    put(pixels_, static_cast<int>(px), static_cast<int>(py), v, changed);
                }
            }
        }
    }
    if (changed) ++version_;
}

}  // namespace pc
