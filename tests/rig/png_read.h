// A small PNG reader for tests: reads snapshots back into RGB and the screen's palette indices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

// One frame of an animated PNG: the whole picture as it shows then, and for how long.
struct ApngFrame {
    PngImage picture;
    std::uint32_t delay_num = 0;
    std::uint32_t delay_den = 0;  // as stored; 0 stands for 100
    // The delay in milliseconds; -1 when it is not a whole number of them.
    long long ms() const;
};

// Decodes an animated PNG (acTL, fcTL, fdAT; every dispose and blend operation, no alpha),
// frame by frame onto its canvas; false with `error` on anything else, on damage, or when its
// frames break the format's rules (sequence numbers, counts, a frame outside the canvas).
// `each` sees every frame in turn (a long capture's frames are not all held at once).
bool decode_apng(std::span<const std::uint8_t> bytes,
                 const std::function<void(const ApngFrame&)>& each, std::string& error);
bool read_apng(const std::filesystem::path& file, const std::function<void(const ApngFrame&)>& each,
               std::string& error);
bool read_apng(const std::filesystem::path& file, std::vector<ApngFrame>& out, std::string& error);
}  // namespace pc::testing
