// Stroke fonts (.CHR files): glyphs as pen strokes on a small grid, scaled when drawn.
// Layout (little endian): "DSTRKFN1", u32 version 1, u32 body size, body, u32 CRC-32 of the body.
// Body: u8 name length, name; u16 notice length, notice (the data's acknowledgement, which
// travels with it); i8 top, i8 bottom; u16 glyph count (256); per glyph u32 first point,
// u16 point count, i8 advance; u32 point count; per point i8 x, i8 y, u8 flags (bit 0: pen down).
// Every point lies within 0 <= x <= its glyph's advance and top <= y <= bottom, so text drawn at
// (x, y) stays inside (x, y)-(x + text_width, y + text_height), corners included.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "raster/framebuffer.h"

namespace pc {

class StrokeFont {
  public:
    // Checks magic, sizes and every offset and coordinate; false with `error` on failure.
    static bool parse(std::span<const std::uint8_t> bytes, StrokeFont& out, std::string& error);

    // Draws `text` with its top-left corner at (x, y) in `colour` at text size `size` (1..10);
    // pixels between the strokes are untouched.
    void draw(Framebuffer& fb, int x, int y, std::string_view text, int size, int colour) const;
    // Width and height in pixels of `text` at `size`; size 3 is the grid at one pixel a unit,
    // and every size scales in proportion (size / 3).
    int text_width(std::string_view text, int size) const;
    int text_height(int size) const;

    // The font's own data, for the generator.
    struct Point {
        std::int8_t x, y;
        bool pen_down;  // a line from the previous point to this one
    };
    struct Glyph {
        std::int8_t advance = 0;
        std::vector<Point> points;
    };
    std::string name;
    std::string notice;      // where the glyph data comes from and its licence's acknowledgement
    std::int8_t top = 0;     // grid y of the top of the tallest glyph (y grows downward)
    std::int8_t bottom = 0;  // grid y of the lowest descender
    std::vector<Glyph> glyphs = std::vector<Glyph>(256);

    // The file's bytes; parse() reads them back to an equal font.
    std::vector<std::uint8_t> serialize() const;
};

}  // namespace pc
