/*
 * Turns the 640x480 screen, live or read back from a PNG, into a Picture of one palette index a
 * pixel, and checks what it shows. The checks read pixels through Picture::at, which answers for
 * places off the screen and for a picture that was never read, so they need no bounds tests of
 * their own. The text and cell checks compare against glyphs from package_driver, which loads the
 * driver file once. The shows_* text checks are the *_fault functions asked whether they found
 * nothing.
 */
#include "rig/picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "formats/png.h"
#include "pc/machine.h"
#include "raster/framebuffer.h"
#include "rig/png_read.h"
#include "rig/testing.h"

namespace pc::testing {

namespace {

// 640 * 480 = 307200, one byte a pixel; a Picture that was read has exactly this many.
constexpr std::size_t kPixels = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;

// `want` goes in front of the number: fault(10, 20, 7, "not ", 7) gives "(10, 20) shows colour 7,
// want not 7".
std::string fault(int x, int y, int got, const char* want, int colour) {
    char text[96];
    std::snprintf(text, sizeof text, "(%d, %d) shows colour %d, want %s%d", x, y, got, want,
                  colour);
    return text;
}

}  // namespace

// The static is filled on the first call. If the lambda throws, it stays uninitialised and the
// next call reads the file again.
const DriverData& package_driver() {
    static const DriverData data = [] {
        std::ifstream in(support_dir() / "EGAVGA.bgi", std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        DriverData parsed;
        std::string error;
        if (!parse_driver(bytes, parsed, error)) {
            throw std::runtime_error("the package's EGAVGA.bgi: " + error);
        }
        return parsed;
    }();
    return data;
}

// Copies the framebuffer, so later drawing does not change the Picture.
Picture screen() {
    const std::uint8_t* data = machine().fb().data();
    return Picture(std::vector<std::uint8_t>(data, data + kPixels));
}

Picture::Picture(HeadlessPc& pc) {
    const std::uint8_t* data = pc.pc().fb().data();
    pixels.assign(data, data + kPixels);
}

// The test for an unread picture comes first, so even places off the screen give 255 there. No
// index 0..15 equals 255, so an unread picture cannot pass as black.
std::uint8_t Picture::at(int x, int y) const {
    if (pixels.empty()) return 255;
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
    return pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

// On failure `pixels` stays empty, and that is what read() tests; it is sized only after the file
// and its dimensions are accepted.
Picture read_picture(const std::filesystem::path& file) {
    Picture picture;
    PngImage image;
    if (!read_png(file, image, picture.error)) return picture;
    if (image.width != kScreenWidth || image.height != kScreenHeight) {
        picture.error = file.string() + ": " + std::to_string(image.width) + "x" +
                        std::to_string(image.height) + ", not the screen's 640x480";
        return picture;
    }
    picture.pixels.resize(kPixels);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const int index = image.index_at(x, y);
            // index_at gives -1 for a colour outside the 16, stored here as 255.
            picture
                .pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(index < 0 ? 255 : index);
        }
    }
    return picture;
}

Picture read_shot(const std::filesystem::path& folder, std::string_view name) {
    Picture picture = read_picture(folder / (std::string(name) + ".png"));
    // EXPECT_TRUE does not stop the test: the caller goes on with the unread picture, whose pixels
    // all read 255.
    EXPECT_TRUE(picture.read()) << name << ": " << picture.error;
    return picture;
}

bool write_picture(const std::filesystem::path& file, const Picture& picture, std::string& error) {
    Framebuffer fb;
    for (int y = 0; y < kScreenHeight; ++y) {
        // The mask keeps the index within 0..15; a 255 would be written as 15.
        for (int x = 0; x < kScreenWidth; ++x) fb.plot(x, y, picture.at(x, y) & 15);
    }
    return write_png(file, fb, kStandardPalette, error);
}

PictureDifference compare_pictures(const Picture& expected, const Picture& actual) {
    constexpr std::uint8_t kDiffering = 12;  // light red
    constexpr std::uint8_t kDimmed = 8;      // dark grey, for what is not black
    PictureDifference difference;
    difference.picture.pixels.resize(kPixels);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::uint8_t want = expected.at(x, y);
            // A 255 in `expected` counts as differing even against another 255, because two
            // unknown colours need not be the same. An unread picture on either side therefore
            // differs in all 307200 pixels.
            const bool differs = want != actual.at(x, y) || want == 255;
            std::uint8_t& shown =
                difference.picture.pixels[static_cast<std::size_t>(y) * kScreenWidth +
                                          static_cast<std::size_t>(x)];
            shown = differs ? kDiffering : (want == 0 ? 0 : kDimmed);
            if (!differs) continue;
            // The old count is 0 only at the first difference, so first_x and first_y are set
            // once.
            if (difference.pixels++ == 0) {
                difference.first_x = x;
                difference.first_y = y;
            }
        }
    }
    return difference;
}

std::string text_fault(const Picture& p, int x, int y, int size, int colour,
                       std::string_view text) {
    if (!p.read()) return "no picture: " + p.error;
    const auto& font = package_driver().font8;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = font[static_cast<unsigned char>(text[i])];
        // Characters are 8 * size pixels apart: at size 2 and x = 100 the second one starts at
        // 116.
        const int left = x + 8 * size * static_cast<int>(i);
        for (int py = y; py < y + 8 * size; ++py) {
            for (int px = left; px < left + 8 * size; ++px) {
                // Dividing by `size` maps a screen pixel back to its glyph bit, the highest bit
                // being leftmost. At size 2, px = left + 5 gives 5 / 2 = 2, so mask 0x20.
                const bool set = glyph[(py - y) / size] & (0x80 >> ((px - left) / size));
                const int got = p.at(px, py);
                if (set && got != colour) return fault(px, py, got, "", colour);
                // A clear bit may show whatever lies behind the text, just not the text's own
                // colour.
                if (!set && got == colour) return fault(px, py, got, "not ", colour);
            }
        }
    }
    return {};
}

bool shows_text(const Picture& p, int x, int y, int size, int colour, std::string_view text) {
    return text_fault(p, x, y, size, colour, text).empty();
}

// Looks at set bits only, so background in the text's colour does not count, unlike in text_fault.
// Each set bit covers size * size pixels. A `colour` of -1 equals no pixel value, which makes
// every one a miss.
int text_misses(const Picture& p, int x, int y, int size, int colour, std::string_view text) {
    int misses = 0;
    for (unsigned char c : text) {
        const auto& glyph = package_driver().font8[c];
        for (int row = 0; row < 8; ++row) {
            for (int bit = 0; bit < 8; ++bit) {
                if (!(glyph[row] & (0x80 >> bit))) continue;
                for (int dy = 0; dy < size; ++dy) {
                    for (int dx = 0; dx < size; ++dx) {
                        misses += p.at(x + bit * size + dx, y + row * size + dy) != colour;
                    }
                }
            }
        }
        x += 8 * size;
    }
    return misses;
}

std::string cells_fault(const Picture& p, int column, int row, std::string_view text) {
    if (!p.read()) return "no picture: " + p.error;
    // Cells count from 1: column 3, row 2 starts at pixel (16, 16).
    const int top = 16 * (row - 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = package_driver().font16[static_cast<unsigned char>(text[i])];
        const int left = 8 * (column - 1 + static_cast<int>(i));
        for (int r = 0; r < 16; ++r) {
            for (int bit = 0; bit < 8; ++bit) {
                // Stricter than text_fault: clear bits must be exactly 0, since a cell paints its
                // background too.
                const int want = (glyph[r] & (0x80 >> bit)) ? 7 : 0;
                const int got = p.at(left + bit, top + r);
                if (got != want) return fault(left + bit, top + r, got, "", want);
            }
        }
    }
    return {};
}

bool shows_cells(const Picture& p, int column, int row, std::string_view text) {
    return cells_fault(p, column, row, text).empty();
}

bool shows_line(const Picture& p, int x1, int y1, int x2, int y2, int colour) {
    // Draws the line on a scratch framebuffer in colour 1, used purely as a mark, to learn which
    // pixels belong to it. Pixels beside the line are not checked.
    Framebuffer expected;
    expected.draw_line(x1, y1, x2, y2, 1);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (expected.at(x, y) == 1 && p.at(x, y) != colour) return false;
        }
    }
    return true;
}

int count(const Picture& p, int left, int top, int right, int bottom, int colour) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
        // Places off the screen read as 0, so they add to a count of colour 0.
        for (int x = left; x <= right; ++x) n += p.at(x, y) == colour;
    }
    return n;
}

bool shows_frame(const Picture& p, int top, int bottom, std::string_view title) {
    // One brown pixel within each ten-row band is enough for the rim; the panel and title bar are
    // sampled at two opposite corners each. The texts must match in full.
    return count(p, 130, top, 495, top + 9, 6) > 0 &&
           count(p, 130, bottom - 9, 495, bottom, 6) > 0 && p.at(140, top + 10) == 8 &&
           p.at(485, bottom - 10) == 8 && p.at(142, top + 12) == 11 && p.at(483, top + 23) == 11 &&
           shows_text(p, 433, top + 14, 1, 0, "_ [] X") &&
           shows_text(p, 145, top + 14, 1, 0, title);
}

}  // namespace pc::testing
