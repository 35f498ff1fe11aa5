// Bitmap glyphs and runs of them on the framebuffer: those wholly on the screen a row of eight
// pixels at a time, those across an edge pixel by pixel.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "raster/framebuffer.h"

namespace pc {

namespace {

// Each bit of a byte spread to a byte of a word, bit 7 to the word's first byte in memory
// (its lowest, on the little-endian hosts this runs on, as spread_row takes it too; shifts
// rather than std::bit_cast, which the browser build's C++ library lacks).
constexpr auto kSpread = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        std::uint64_t word = 0;
        for (int i = 0; i < 8; ++i) {
            if ((bits >> (7 - i)) & 1) word |= std::uint64_t{0xFF} << (8 * i);
        }
        table[bits] = word;
    }
    return table;
}();

// A glyph row spread over 8 * scale pixels: `scale` words, 0xFF in the bytes of set bits.
void spread_row(int bits, int scale, std::uint64_t* words) {
    std::fill(words, words + scale, 0);
    for (int i = 0; i < 8 * scale; ++i) {
        if ((bits << (i / scale)) & 0x80) words[i / 8] |= std::uint64_t{0xFF} << (8 * (i % 8));
    }
}

// The text sizes, whose 256 glyph rows are spread once, when a size is first drawn; a larger
// scale is spread row by row as it is drawn.
constexpr int kLargestTableScale = 10;

const std::uint64_t* spread_rows(int scale) {
    // Asked for every glyph: once made, a table is one load away.
    static std::array<std::atomic<const std::uint64_t*>, kLargestTableScale + 1> ready{};
    static std::array<std::vector<std::uint64_t>, kLargestTableScale + 1> tables;
    static std::mutex making;
    const auto at = static_cast<std::size_t>(scale);
    if (const std::uint64_t* table = ready[at].load(std::memory_order_acquire)) return table;
    std::lock_guard<std::mutex> lock(making);
    if (tables[at].empty()) {
        tables[at].resize(static_cast<std::size_t>(256 * scale));
        for (int bits = 0; bits < 256; ++bits) spread_row(bits, scale, &tables[at][bits * at]);
        ready[at].store(tables[at].data(), std::memory_order_release);
    }
    return tables[at].data();
}

// Eight pixels at a time: a row of the glyph is 8 * scale pixels, whole words of eight, and
// each word of the screen takes `colour` where its mask is set. Where it is clear, the word
// keeps what is there (`keep` all ones: transparent) or takes `background`. `Scale` is the
// scale when it is known at compile time, 0 otherwise. Returns whether any pixel changed.
template <int Scale>
bool blend_glyph(std::uint8_t* line, const std::uint8_t* rows, int row_count, int scale,
                 std::uint64_t colour, std::uint64_t background, std::uint64_t keep) {
    if constexpr (Scale != 0) scale = Scale;
    const std::uint64_t* table =
        Scale != 1 && scale <= kLargestTableScale ? spread_rows(scale) : nullptr;
    std::array<std::uint64_t, kScreenWidth / 8> spread;
    std::uint64_t differs = 0;
    for (int row = 0; row < row_count; ++row) {
        const std::uint8_t bits = rows[row];
        // A blank row of a transparent glyph changes nothing (a row of eight costs less done
        // than tested).
        if (Scale != 1 && bits == 0 && keep != 0) {
            line += static_cast<std::ptrdiff_t>(scale) * kScreenWidth;
            continue;
        }
        const std::uint64_t* mask = &spread[0];
        if (Scale == 1) {
            spread[0] = kSpread[bits];
        } else if (table) {
            mask = &table[static_cast<std::size_t>(bits) * scale];
        } else {
            spread_row(bits, scale, spread.data());
        }
        for (int copy = 0; copy < scale; ++copy, line += kScreenWidth) {
            for (int w = 0; w < scale; ++w) {
                std::uint64_t old;
                std::memcpy(&old, line + 8 * w, 8);
                const std::uint64_t v =
                    (colour & mask[w]) | ((background | (old & keep)) & ~mask[w]);
                differs |= v ^ old;
                std::memcpy(line + 8 * w, &v, 8);
            }
        }
    }
    return differs != 0;
}

}  // namespace

void Framebuffer::draw_glyph(int x, int y, const std::uint8_t* rows, int row_count, int scale,
                             int colour, int background) {
    if (rows == nullptr || row_count <= 0 || scale <= 0) return;
    // One glyph is a text of one character in a font of that glyph alone.
    const char only = 0;
    draw_text(x, y, rows, row_count, std::string_view(&only, 1), scale, colour, background);
}

void Framebuffer::draw_text(int x, int y, const std::uint8_t* font, int row_count,
                            std::string_view text, int scale, int colour, int background) {
    if (font == nullptr || row_count <= 0 || scale <= 0) return;
    bool changed = false;
    // The text sizes that programs use most, each with its loops unrolled.
    switch (scale) {
        case 1:
            changed = text_spans<1>(x, y, font, row_count, text, scale, colour, background);
            break;
        case 2:
            changed = text_spans<2>(x, y, font, row_count, text, scale, colour, background);
            break;
        case 3:
            changed = text_spans<3>(x, y, font, row_count, text, scale, colour, background);
            break;
        default:
            changed = text_spans<0>(x, y, font, row_count, text, scale, colour, background);
            break;
    }
    if (changed) {
        note_change(y, y + static_cast<long long>(row_count) * scale - 1, x,
                    x + static_cast<long long>(text.size()) * 8 * scale - 1);
    }
}

// Glyphs wholly on the screen are blended a word at a time; those across an edge are cut to
// it pixel by pixel; those past it are skipped.
template <int Scale>
bool Framebuffer::text_spans(long long x, int y, const std::uint8_t* font, int row_count,
                             std::string_view text, int scale, int colour, int background) {
    constexpr std::uint64_t kEach = 0x0101010101010101u;
    const std::uint64_t c = kEach * index_of(colour);
    const std::uint64_t bg = background >= 0 ? kEach * index_of(background) : 0;
    const std::uint64_t keep = background >= 0 ? 0 : ~std::uint64_t{0};
    const long long width = 8LL * scale;
    const long long bottom = y + static_cast<long long>(row_count) * scale;
    if (bottom <= 0 || y >= kScreenHeight) return false;
    const bool rows_fit = y >= 0 && bottom <= kScreenHeight;
    bool changed = false;
    for (const char ch : text) {
        if (x >= kScreenWidth) break;
        const std::uint8_t* rows =
            font + static_cast<std::size_t>(static_cast<unsigned char>(ch)) * row_count;
        if (rows_fit && x >= 0 && x + width <= kScreenWidth) {
            std::uint8_t* line =
                &pixels_[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
            changed |= blend_glyph<Scale>(line, rows, row_count, scale, c, bg, keep);
        } else if (x + width > 0) {
            changed |= glyph_clipped(x, y, rows, row_count, scale, colour, background);
        }
        x += width;
    }
    return changed;
}

// A glyph across an edge of the screen: each bit's block cut to the screen, pixel by pixel.
bool Framebuffer::glyph_clipped(long long x, int y, const std::uint8_t* rows, int row_count,
                                int scale, int colour, int background) {
    const std::uint8_t c = index_of(colour);
    const bool paint_background = background >= 0;
    const std::uint8_t bg = index_of(background);
    bool changed = false;
    for (int row = 0; row < row_count; ++row) {
        const long long by = static_cast<long long>(y) + static_cast<long long>(row) * scale;
        if (by >= kScreenHeight) break;
        if (by + scale <= 0) continue;
        for (int bit = 0; bit < 8; ++bit) {
            const bool is_set = (rows[row] >> (7 - bit)) & 1;
            if (!is_set && !paint_background) continue;
            const std::uint8_t v = is_set ? c : bg;
            const long long bx = static_cast<long long>(x) + static_cast<long long>(bit) * scale;
            const long long x0 = std::max(bx, 0LL), y0 = std::max(by, 0LL);
            const long long x1 = std::min(bx + scale - 1, static_cast<long long>(kScreenWidth - 1));
            const long long y1 =
                std::min(by + scale - 1, static_cast<long long>(kScreenHeight - 1));
            for (long long py = y0; py <= y1; ++py) {
                for (long long px = x0; px <= x1; ++px) {
                    std::uint8_t& pixel = pixels_[static_cast<std::size_t>(py) * kScreenWidth +
                                                  static_cast<std::size_t>(px)];
                    changed = changed || pixel != v;
                    pixel = v;
                }
            }
        }
    }
    return changed;
}

}  // namespace pc
