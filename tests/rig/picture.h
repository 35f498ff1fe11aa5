// A screen as the tests look at it: 640x480 palette indices, of the running PC or of a snapshot
// read back, with the checks that say what it shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/driver_file.h"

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

// The running machine's screen now.
Picture screen();
// The snapshot PNG `file` in the 16 standard colours; `error` says why when it cannot be read.
Picture read_picture(const std::filesystem::path& file);
// The snapshot `name` (name.png) in `folder`; a failed expectation of the running test when it
// cannot be read.
Picture read_shot(const std::filesystem::path& folder, std::string_view name);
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

// --- what a picture shows ------------------------------------------------------------------
// Every check takes the picture first, then the place, then the style (size, colour), then the
// text. A `*_fault` names the first pixel that breaks the check, or is empty; `shows_*` is true
// when nothing does. Glyphs are those of the package's driver file.

// The driver file of the built package, read once.
const DriverData& package_driver();

// Font-0 text as outtextxy draws it at (x, y) in `size`: every set bit of each glyph shows
// `colour`, and no clear bit does.
std::string text_fault(const Picture& p, int x, int y, int size, int colour, std::string_view text);
bool shows_text(const Picture& p, int x, int y, int size, int colour, std::string_view text);
// Pixels of the set glyph bits of that text that are not `colour` (colour -1: all of them).
int text_misses(const Picture& p, int x, int y, int size, int colour, std::string_view text);
// Text as the console paints it from the 1-based cell (column, row): 8x16 cells, light grey on
// black.
std::string cells_fault(const Picture& p, int column, int row, std::string_view text);
bool shows_cells(const Picture& p, int column, int row, std::string_view text);
// Every pixel of the line from (x1, y1) to (x2, y2), as the screen draws it, shows `colour`.
bool shows_line(const Picture& p, int x1, int y1, int x2, int y2, int colour);
// Pixels of `colour` in the rectangle, corners included.
int count(const Picture& p, int left, int top, int right, int bottom, int colour);
// The dialog frame between `top` and `bottom` with `title`: brown rim, dark-grey panel edges,
// light-cyan title bar with the title and "_ [] X" in black.
bool shows_frame(const Picture& p, int top, int bottom, std::string_view title);

}  // namespace pc::testing
