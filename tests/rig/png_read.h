// A small PNG reader for tests: reads snapshots back into RGB and the screen's palette indices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "formats/driver_file.h"

namespace pc::testing {

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row-major

    // Colour at (x, y); black outside the image.
    Rgb rgb_at(int x, int y) const;
    // Palette index (the 16 screen colours) at (x, y); -1 outside or for any other colour.
    int index_at(int x, int y) const;
};

// Index of `c` among the 16 screen colours; -1 when it is none of them.
int palette_index(Rgb c);

// Decodes 8-bit grey, RGB, palette, grey+alpha or RGBA PNGs without interlace (alpha ignored);
// false with `error` on anything else or on damage (bad CRC, short data).
bool decode_png(std::span<const std::uint8_t> bytes, PngImage& out, std::string& error);
bool read_png(const std::filesystem::path& file, PngImage& out, std::string& error);
}  // namespace pc::testing
