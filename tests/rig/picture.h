// A screen as the tests look at it: 640x480 palette indices, of the running PC or of a snapshot
// read back, with the checks that say what it shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pc::testing {

class HeadlessPc;

struct Picture {
    Picture() = default;
    explicit Picture(std::vector<std::uint8_t> indices) : pixels(std::move(indices)) {}
    // The screen of `pc` as it is now, so that every check also takes a HeadlessPc.
    Picture(HeadlessPc& pc);  // NOLINT(google-explicit-constructor)

    std::vector<std::uint8_t> pixels;  // row-major; empty for a snapshot that was not read
    std::string error;                 // why a snapshot was not read

    // 0 outside the screen, 255 for a colour that is none of the 16, and 255 everywhere for a
    // snapshot that was not read.
    std::uint8_t at(int x, int y) const;
    bool read() const { return !pixels.empty(); }
};

// The snapshot PNG `file` in the 16 standard colours; `error` says why when it cannot be read.
Picture read_picture(const std::filesystem::path& file);
// Writes `picture` (indices 0..15) as a PNG in the standard colours; false with `error`.
bool write_picture(const std::filesystem::path& file, const Picture& picture, std::string& error);

// Where `actual` differs from `expected`, pixel by pixel.
struct PictureDifference {
    int pixels = 0;    // how many differ
    int first_x = -1;  // the first that differs, in reading order
    int first_y = -1;
    Picture picture;  // differing pixels light red, the rest dimmed to dark grey
};
PictureDifference compare_pictures(const Picture& expected, const Picture& actual);

}  // namespace pc::testing
