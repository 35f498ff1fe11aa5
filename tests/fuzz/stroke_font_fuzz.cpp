// Fuzz target for the stroke font loader: any file is read or refused with a reason, and a
// font that reads draws every glyph at every size inside its text box, writes back to a file
// that reads to the same font, and measures without overflow.
//
// As for the driver, an input whose first byte is odd gets the checksum of its body written
// into its last four bytes before loading, so that the fuzzer reaches the offsets and points;
// the rest of the input (from its second byte) is the file.
//
//   tests/fuzz/run.sh 600 stroke_font_fuzz
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/stroke_font.h"
#include "raster/framebuffer.h"

namespace {

void check(bool ok, const char* what, int glyph = -1, int size = 0) {
    if (ok) return;
    std::fprintf(stderr, "stroke font: %s (glyph %d, size %d)\n", what, glyph, size);
    std::abort();
}

constexpr std::size_t kHeader = 16;

bool same(const pc::StrokeFont& a, const pc::StrokeFont& b) {
    if (a.name != b.name || a.notice != b.notice || a.top != b.top || a.bottom != b.bottom ||
        a.glyphs.size() != b.glyphs.size())
        return false;
    for (std::size_t g = 0; g < a.glyphs.size(); ++g) {
        const auto& x = a.glyphs[g];
        const auto& y = b.glyphs[g];
        if (x.advance != y.advance || x.points.size() != y.points.size()) return false;
        for (std::size_t k = 0; k < x.points.size(); ++k) {
            if (x.points[k].x != y.points[k].x || x.points[k].y != y.points[k].y ||
                x.points[k].pen_down != y.points[k].pen_down)
                return false;
        }
    }
    return true;
}

int lit(const pc::Framebuffer& fb, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = std::max(top, 0); y <= std::min(bottom, pc::kScreenHeight - 1); ++y) {
        const std::uint8_t* row = fb.data() + y * pc::kScreenWidth;
        for (int x = std::max(left, 0); x <= std::min(right, pc::kScreenWidth - 1); ++x)
            n += row[x] != 0 ? 1 : 0;
    }
    return n;
}

// Draws glyph `g` at (ox, oy) on a black screen: every pixel it sets lies in its text box.
// The same strokes in black then leave the screen black again for the next glyph.
void check_glyph_box(const pc::StrokeFont& font, pc::Framebuffer& fb, int g, int size) {
    const int ox = 20;
    const int oy = 20;
    const std::string text(1, static_cast<char>(g));
    font.draw(fb, ox, oy, text, size, 15);
    const auto* pixels = fb.data();
    const int all =
        pc::kScreenWidth * pc::kScreenHeight -
        static_cast<int>(std::count(pixels, pixels + pc::kScreenWidth * pc::kScreenHeight, 0));
    const int inside =
        lit(fb, ox, oy, ox + font.text_width(text, size), oy + font.text_height(size));
    check(all == inside, "stroke outside the text box", g, size);
    font.draw(fb, ox, oy, text, size, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> file(data + 1, data + size);
    if ((data[0] & 1) != 0 && file.size() >= kHeader + 4) {
        std::size_t body = file.size() - kHeader - 4;
        auto crc = static_cast<std::uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), file.data() + kHeader, static_cast<uInt>(body)));
        for (int i = 0; i < 4; ++i)
            file[file.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }

    pc::StrokeFont font;
    font.name = "kept";
    std::string error;
    if (!pc::StrokeFont::parse(file, font, error)) {
        check(!error.empty(), "refused without a reason");
        check(font.name == "kept", "a refusal changed the font");
        return 0;
    }

    pc::StrokeFont back;
    check(pc::StrokeFont::parse(font.serialize(), back, error), "its own file is refused");
    check(same(font, back), "its own file reads to another font");

    // Only glyphs with strokes can leave their box; drawing the rest would only cost time.
    pc::Framebuffer fb;
    fb.clear(0);
    for (int g = 0; g < 256; ++g) {
        if (font.glyphs[g].points.empty()) continue;
        for (int s : {1, 2, 3, 5, 10}) check_glyph_box(font, fb, g, s);
    }
    // A whole line of the widest glyphs, far off the screen and across its edges.
    std::string all(256, '\0');
    for (int g = 0; g < 256; ++g) all[g] = static_cast<char>(g);
    check(font.text_width(all, 10) >= 0, "width overflows");
    for (int x : {-100000, -300, 630}) font.draw(fb, x, 470, all, 10, 3);
    return 0;
}
