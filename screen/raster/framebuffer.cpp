// Raster primitives on the palette-index screen. Every primitive clips to the screen, so callers
// may pass any coordinates; rectangles, lines and glyphs only walk their visible part. The
// glyphs are in framebuffer_text.cpp.
#include "raster/framebuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace pc {

namespace {

constexpr bool on_screen(int x, int y) {
    return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// A row of one colour, for comparing a span with it.
const std::uint8_t* solid_row(std::uint8_t c) {
    static const auto rows = [] {
        std::array<std::array<std::uint8_t, kScreenWidth>, 16> all{};
        for (std::size_t i = 0; i < all.size(); ++i) all[i].fill(static_cast<std::uint8_t>(i));
        return all;
    }();
    return rows[c & 0x0F].data();
}

// Rows `top` to `bottom` of `width` pixels from `left` to `c`; whether any pixel changed. Rows
// are compared until one differs, and written from there on without looking: a fill of many
// rows at once runs at memset speed, far faster than one a row.
bool fill_rows(std::vector<std::uint8_t>& pixels, int left, int top, int bottom, int width,
               std::uint8_t c) {
    std::uint8_t* row = &pixels[static_cast<std::size_t>(top) * kScreenWidth + left];
    const auto bytes = static_cast<std::size_t>(width);
    int y = top;
    while (y <= bottom && std::memcmp(row, solid_row(c), bytes) == 0) ++y, row += kScreenWidth;
    if (y > bottom) return false;
    if (width == kScreenWidth) {
        // Back to back on the screen: one stretch.
        std::memset(row, c, static_cast<std::size_t>(bottom - y + 1) * kScreenWidth);
    } else {
        for (; y <= bottom; ++y, row += kScreenWidth) std::memset(row, c, bytes);
    }
    return true;
}

// The minor-axis offset of step `i` of a line that moves `minor` over `major` steps: the exact
// offset rounded to the nearest pixel, halves rounded toward the line's middle, so the two
// halves of a line mirror each other about its middle point.
inline int minor_offset(long long i, long long major, long long minor) {
    if (major == 0 || minor == 0) return 0;
    const long long m = std::llabs(minor);
    const bool from_start = 2 * i <= major;
    const long long steps = from_start ? i : major - i;
    // Far-off end points make the product exceed 64 bits; on-screen ones stay far below.
    constexpr long long kNarrow = 1LL << 30;
    const long long near =
        major < kNarrow && m < kNarrow
            ? (2 * steps * m + major) / (2 * major)
            : static_cast<long long>((__int128{2} * steps * m + major) / (2 * major));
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
    if (on_screen(x, y) && put(x, y, index_of(colour), version_ + 1)) ++version_;
}

void Framebuffer::clear(int colour) {
    const std::uint8_t c = index_of(colour);
    bool changed = false;
    const std::uint64_t filled = uniform_ == c ? bands_ : ~std::uint64_t{0};
    if (uniform_ == c) {
        // Only the bands drawn in since the screen was all of this colour can differ from it,
        // and each run of them is a stretch of whole rows.
        for (int band = 0; band < kBands;) {
            if (!(bands_ >> band & 1)) {
                ++band;
                continue;
            }
            const int first = band;
            while (band < kBands && (bands_ >> band & 1)) ++band;
            const int top = first * kBandRows;
            const int bottom = std::min(band * kBandRows, kScreenHeight) - 1;
            if (changed) {
                std::memset(&pixels_[static_cast<std::size_t>(top) * kScreenWidth], c,
                            static_cast<std::size_t>(bottom - top + 1) * kScreenWidth);
            } else {
                changed = fill_rows(pixels_, 0, top, bottom, kScreenWidth, c);
            }
        }
    } else {
        changed = fill_rows(pixels_, 0, 0, kScreenHeight - 1, kScreenWidth, c);
    }
    if (changed) {
        ++version_;
        for (int band = 0; band < kBands; ++band) {
            if (!(filled >> band & 1)) continue;
            band_versions_[band] = version_;
            column_versions_[band].fill(version_);
        }
    }
    uniform_ = c;
    bands_ = 0;
}

void Framebuffer::note_change(long long top, long long bottom, long long left, long long right) {
    ++version_;
    top = std::max(top, 0LL);
    bottom = std::min(bottom, kScreenHeight - 1LL);
    left = std::max(left, 0LL);
    right = std::min(right, kScreenWidth - 1LL);
    if (top > bottom || left > right) return;
    const int first = static_cast<int>(top) / kBandRows,
              last = static_cast<int>(bottom) / kBandRows;
    bands_ |= (last == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << last) - 1) &
              ~((std::uint64_t{1} << first) - 1);
    const int first_column = static_cast<int>(left) / kColumnWidth,
              last_column = static_cast<int>(right) / kColumnWidth;
    for (int band = first; band <= last; ++band) {
        band_versions_[band] = version_;
        std::fill(column_versions_[band].begin() + first_column,
                  column_versions_[band].begin() + last_column + 1, version_);
    }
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
    // A pattern of one colour throughout (solid or empty) is a plain fill.
    const bool all_set =
        std::all_of(pattern.begin(), pattern.end(), [](auto b) { return b == 0xFF; });
    const bool all_clear =
        std::all_of(pattern.begin(), pattern.end(), [](auto b) { return b == 0; });
    if (all_set || all_clear) {
        const std::uint8_t v = all_set ? c : 0;
        if (fill_rows(pixels_, left, top, bottom, width, v)) note_change(top, bottom, left, right);
        if (width == kScreenWidth && top == 0 && bottom == kScreenHeight - 1) {
            uniform_ = v;
            bands_ = 0;
        }
        return;
    }
    const int rows_used = std::min(bottom - top + 1, 8);
    // The rectangle's first rows spelled out once, back to back (row top + i at i * width):
    // the pattern repeats every eight rows, so every screen row is a copy of one of them,
    // compared first until one differs.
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
    if (width == kScreenWidth) {
        if (fill_screen_rows(top, bottom, spans.data())) note_change(top, bottom, left, right);
        return;
    }
    bool changed = false;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* from = &spans[static_cast<std::size_t>((y - top) % 8 * width)];
        std::uint8_t* to = &pixels_[static_cast<std::size_t>(y) * kScreenWidth + left];
        const auto bytes = static_cast<std::size_t>(width);
        if (changed || std::memcmp(to, from, bytes) != 0) {
            std::memcpy(to, from, bytes);
            changed = true;
        }
    }
    if (changed) note_change(top, bottom, left, right);
}

// Whole rows lie back to back on the screen, so the pattern's eight rows (`spans`, for rows
// top to top + 7) are compared eight rows at a time, and from the first block that differs
// on, the rows already written are copied onward in doubling stretches: a few large copies,
// at memset speed.
bool Framebuffer::fill_screen_rows(int top, int bottom, const std::uint8_t* spans) {
    constexpr std::size_t kBlock = 8 * kScreenWidth;
    std::uint8_t* start = &pixels_[static_cast<std::size_t>(top) * kScreenWidth];
    const std::size_t total = static_cast<std::size_t>(bottom - top + 1) * kScreenWidth;
    std::size_t at = 0;
    while (at < total && std::memcmp(start + at, spans, std::min(kBlock, total - at)) == 0) {
        at += kBlock;
    }
    if (at >= total) return false;
    start += at;
    const std::size_t left = total - at;
    std::size_t done = std::min(kBlock, left);
    std::memcpy(start, spans, done);
    // `done` stays a whole number of blocks, so each copy lands on its own pattern rows.
    while (done < left) {
        const std::size_t n = std::min(done, left - done);
        std::memcpy(start + done, start, n);
        done += n;
    }
    return true;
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
    if (dy == 0) {
        // Level: one span, the visible steps of the walk below.
        const long long first = std::max(0LL, static_cast<long long>(x1));
        const long long last = std::min(static_cast<long long>(x2), kScreenWidth - 1LL);
        if (y1 >= 0 && y1 < kScreenHeight && first <= last &&
            fill_rows(pixels_, static_cast<int>(first), y1, y1, static_cast<int>(last - first + 1),
                      c)) {
            note_change(y1, y1, first, last);
        }
        return;
    }
    const std::uint64_t next = version_ + 1;
    auto put_noted = [&](int x, int y) {
        if (on_screen(x, y) && put(x, y, c, next)) changed = true;
    };
    if (x_major) {
        // Only the steps whose x is on the screen can show anything.
        const long long first = std::max(0LL, -static_cast<long long>(x1));
        const long long last = std::min(dx, static_cast<long long>(kScreenWidth - 1) - x1);
        for (long long i = first; i <= last; ++i) {
            put_noted(static_cast<int>(x1 + i), y1 + minor_offset(i, dx, dy));
        }
    } else {
        const long long first = std::max(0LL, -static_cast<long long>(y1));
        const long long last = std::min(dy, static_cast<long long>(kScreenHeight - 1) - y1);
        for (long long i = first; i <= last; ++i) {
            put_noted(x1 + minor_offset(i, dy, dx), static_cast<int>(y1 + i));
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
    const std::uint64_t next = version_ + 1;
    bool changed = false;
    auto octants = [&](long long a, long long b) {
        const long long xs[8] = {cx + a, cx - a, cx + a, cx - a, cx + b, cx - b, cx + b, cx - b};
        const long long ys[8] = {cy + b, cy + b, cy - b, cy - b, cy + a, cy + a, cy - a, cy - a};
        for (int k = 0; k < 8; ++k) {
            if (xs[k] < 0 || xs[k] >= kScreenWidth || ys[k] < 0 || ys[k] >= kScreenHeight) {
                continue;
            }
            if (put(static_cast<int>(xs[k]), static_cast<int>(ys[k]), c, next)) changed = true;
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

}  // namespace pc
