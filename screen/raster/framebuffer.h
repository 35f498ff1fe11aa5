// The 640x480 screen as palette indices, with the raster primitives the graphics services use.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// An 8x8 fill pattern; bit 7 of row 0 is the pixel at x % 8 == 0, y % 8 == 0.
using FillPattern = std::array<std::uint8_t, 8>;

class Framebuffer {
  public:
    Framebuffer();

    // Palette index at (x, y); 0 outside the screen.
    std::uint8_t at(int x, int y) const;
    // One pixel; ignored outside the screen.
    void plot(int x, int y, int colour);
    // Every pixel to `colour`.
    void clear(int colour);
    // Rectangle with both corners included; set pattern bits take `colour`, clear bits black.
    // The pattern is anchored to screen coordinates. Corners may come in either order.
    void fill_rect(int left, int top, int right, int bottom, const FillPattern& pattern,
                   int colour);
    // Line with both end points.
    void draw_line(int x1, int y1, int x2, int y2, int colour);
    // Circle outline, symmetric in all eight octants.
    void draw_circle(int cx, int cy, int radius, int colour);
    // A bitmap glyph of `rows` rows (bit 7 leftmost, 8 wide), each bit a scale x scale block;
    // set bits take `colour`, clear bits take `background`, or stay when it is negative.
    void draw_glyph(int x, int y, const std::uint8_t* rows, int row_count, int scale, int colour,
                    int background);
    // The glyphs of `text` side by side from (x, y), each 8 * scale wide, as draw_glyph draws
    // them: glyph c is the `row_count` rows at font + c * row_count.
    void draw_text(int x, int y, const std::uint8_t* font, int row_count, std::string_view text,
                   int scale, int colour, int background);

    // Row-major indices, 640 x 480.
    const std::uint8_t* data() const { return pixels_.data(); }
    // Grows on every change; a presenter compares it to see whether to show a new frame.
    std::uint64_t version() const { return version_; }
    // The screen in bands of eight rows, each cut in columns 32 pixels wide: the version at
    // which band `band`, or its column `column`, last changed, so that a presenter looks only
    // at what was drawn in since it last looked.
    static constexpr int kBandRows = 8;
    static constexpr int kBands = kScreenHeight / kBandRows;
    static constexpr int kColumnWidth = 32;
    static constexpr int kColumns = kScreenWidth / kColumnWidth;
    std::uint64_t band_version(int band) const { return band_versions_[band]; }
    std::uint64_t column_version(int band, int column) const {
        return column_versions_[band][column];
    }

    // Palette indices are four bits; anything wider is folded the way the colour register would.
    static constexpr std::uint8_t index_of(int colour) {
        return static_cast<std::uint8_t>(colour & 0x0F);
    }

  private:
    // For clear, which bands were drawn in since the screen was last all of one colour.
    static_assert(kBands <= 64 && kBands * kBandRows == kScreenHeight);
    static_assert(kColumns * kColumnWidth == kScreenWidth);

    // A change within rows top to bottom, columns left to right (clipped to the screen): a
    // new version, and their bands and columns noted.
    void note_change(long long top, long long bottom, long long left, long long right);
    // One visible pixel of a shape drawn pixel by pixel; whether it changed. A change is noted
    // in its band and column for the version `next` that the shape's drawing makes (version_ +
    // 1, made when it ends), so that an outline notes the columns it passes through, not the
    // box around it.
    bool put(int x, int y, std::uint8_t c, std::uint64_t next) {
        std::uint8_t& p = pixels_[static_cast<std::size_t>(y) * kScreenWidth + x];
        if (p == c) return false;
        p = c;
        const int band = y / kBandRows;
        band_versions_[band] = next;
        column_versions_[band][x / kColumnWidth] = next;
        bands_ |= std::uint64_t{1} << band;
        return true;
    }
    bool fill_screen_rows(int top, int bottom, const std::uint8_t* spans);
    template <int Scale>
    bool text_spans(long long x, int y, const std::uint8_t* font, int row_count,
                    std::string_view text, int scale, int colour, int background);
    bool glyph_clipped(long long x, int y, const std::uint8_t* rows, int row_count, int scale,
                       int colour, int background);

    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 0;
    std::uint8_t uniform_ = 0;  // the colour of the whole screen, but for the bands drawn in
    std::uint64_t bands_ = 0;   // bit b: rows 8b to 8b + 7 have been drawn in
    std::array<std::uint64_t, kBands> band_versions_{};
    std::array<std::array<std::uint64_t, kColumns>, kBands> column_versions_{};
};

}  // namespace pc
