// Stroke fonts (.CHR files): glyphs as pen strokes on a small grid, scaled when drawn.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framebuffer.h"

namespace pc {

class StrokeFont {
public:
    // Checks magic, sizes and every offset and coordinate; false with `error` on failure.
    static bool parse(std::span<const std::uint8_t> bytes, StrokeFont& out, std::string& error);

    // Draws `text` with its top-left corner at (x, y) in `colour` at text size `size` (1..10);
    // pixels between the strokes are untouched.
    void draw(Framebuffer& fb, int x, int y, std::string_view text, int size, int colour) const;
    // Width and height in pixels of `text` at `size`.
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
    std::int8_t top = 0;     // grid y of the top of the tallest glyph (y grows downward)
    std::int8_t bottom = 0;  // grid y of the lowest descender
    std::vector<Glyph> glyphs = std::vector<Glyph>(256);

    std::vector<std::uint8_t> serialize() const;
};

}  // namespace pc
