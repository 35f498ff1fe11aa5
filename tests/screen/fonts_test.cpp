// Stroke fonts: the .CHR layout read back or refused, and text drawn where it is promised.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "formats/checksum.h"
#include "formats/stroke_font.h"
#include "rig/testing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using pc::Framebuffer;
using pc::StrokeFont;
using pc::testing::count_colour;

Bytes slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
// After a failed parse the caller therefore goes on with a font that was not filled in.
StrokeFont built_font(const char* file) {
    StrokeFont font;
    std::string error;
    EXPECT_TRUE(StrokeFont::parse(slurp(pc::testing::support_dir() / file), font, error))
        << file << ": " << error;
    return font;
}

// A small font: 'A' a caret with a bar, 'B' a box, everything else empty.
StrokeFont sample() {
    StrokeFont f;
    f.name = "T";
    // y grows downwards, and drawing puts the top line at the given y. With top at -4, a point at
    // y = 4 lands 8 grid units below it.
    f.top = -4;
    f.bottom = 4;
    // A point with the pen up moves there, and one with the pen down draws a line from the point
    // before. This goes from the left foot to the apex and the right foot, lifts to (1, 1), then
    // draws the bar to (5, 1).
    f.glyphs['A'] = {6, {{0, 4, false}, {3, -4, true}, {6, 4, true}, {1, 1, false}, {5, 1, true}}};
    f.glyphs['B'] = {5, {{0, -4, false}, {5, -4, true}, {5, 4, true}, {0, 4, true}, {0, -4, true}}};
    f.glyphs[' '] = {4, {}};
    return f;
}

// Offsets into the serialized sample (name "T", empty notice): the body starts at 16.
constexpr std::size_t kBody = 16;
// The name's length byte and its one letter take body bytes 0 and 1, and the notice length takes 2
// and 3. That puts top at 4 and the glyph count at 6; a longer name or a notice would move these
// and the offsets below.
constexpr std::size_t kTop = kBody + 4, kGlyphCount = kBody + 6;
// An entry is 7 bytes: the index of the first point in 4, the number of points in 2, the advance
// in 1. For 'A', code 65, it starts at 16 + 8 + 455 = 479.
constexpr std::size_t glyph_entry(int code) {
    return kBody + 8 + 7 * static_cast<std::size_t>(code);
}
// The count follows the 256 entries, at 1816, and the points start at 1820. Each point is 3 bytes:
// x, y and flags.
constexpr std::size_t kPointCount = kBody + 8 + 7 * 256;
constexpr std::size_t kPoints = kPointCount + 4;

// Stores the low bytes of v, least significant first. The width may be 1 to 4, as a shift by 32 or
// more would be undefined, and the caller must keep the range inside the buffer.
void put(Bytes& b, std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Rewrites the CRC after a patch, so only the damage under test remains.
void reseal(Bytes& b) {
    // Leaves out the 16 header bytes and the checksum itself. With fewer than 20 bytes the
    // subtraction would wrap.
    const std::size_t body = b.size() - kBody - 4;
    put(b, b.size() - 4, pc::crc32_of({b.data() + kBody, body}), 4);
}

TEST(StrokeFontFile, RoundTripsEveryField) {
    StrokeFont f = sample();
    // A notice of some length makes the reader find the fields behind it at shifted offsets, which
    // the plain sample with its empty notice does not exercise.
    f.notice = "made for this test";
    StrokeFont back;
    std::string error;
    ASSERT_TRUE(StrokeFont::parse(f.serialize(), back, error)) << error;
    EXPECT_EQ(back.name, f.name);
    EXPECT_EQ(back.notice, f.notice);
    EXPECT_EQ(back.top, f.top);
    EXPECT_EQ(back.bottom, f.bottom);
    ASSERT_EQ(back.glyphs.size(), 256u);
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(back.glyphs[c].advance, f.glyphs[c].advance) << c;
        // Has to be an ASSERT, since the loop below indexes both point lists by the same k.
        ASSERT_EQ(back.glyphs[c].points.size(), f.glyphs[c].points.size()) << c;
        for (std::size_t k = 0; k < f.glyphs[c].points.size(); ++k) {
            EXPECT_EQ(back.glyphs[c].points[k].x, f.glyphs[c].points[k].x);
            EXPECT_EQ(back.glyphs[c].points[k].y, f.glyphs[c].points[k].y);
            EXPECT_EQ(back.glyphs[c].points[k].pen_down, f.glyphs[c].points[k].pen_down);
        }
    }
}

TEST(StrokeFontFile, DamageIsRefusedWithAReason) {
    const Bytes good = sample().serialize();
    // The patches go just over a limit. A first point of 11 exceeds the 10 points, and so does 'B'
    // with 5 + 6. For the offset near 2^32, 0xFFFFFFFF + 5 would wrap to 4 in 32 bits and look
    // valid. Signed bytes matter too: 0xFB is -5, one above the top of -4, and 0xFF is -1.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* reason;
    };
    // Body damage would otherwise stop at the checksum and never reach the field check it is meant
    // for. The patch is captured by value because the returned lambda outlives this parameter.
    auto patched = [](std::function<void(Bytes&)> patch) {
        return [patch](Bytes& b) {
            patch(b);
            reseal(b);
        };
    };
    // 'A' holds points 0..4 of the sample's 10; 'B' holds 5..9.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "not a stroke font"},
        {"wrong magic", [](Bytes& b) { b[0] = 'X'; }, "not a stroke font"},
        {"header cut", [](Bytes& b) { b.resize(10); }, "header"},
        {"version 9", [](Bytes& b) { put(b, 8, 9, 4); }, "version 9"},
        {"body size", [](Bytes& b) { put(b, 12, 5, 4); }, "body size"},
        {"truncated", [](Bytes& b) { b.resize(b.size() - 7); }, "body size"},
        {"flipped byte", [](Bytes& b) { b[kPoints + 4] ^= 1; }, "checksum"},
        {"no name", patched([](Bytes& b) { b[kBody] = 0; }), "name"},
        {"name too long", patched([](Bytes& b) { b[kBody] = 0xFF; }), "name"},
        {"notice past the end", patched([](Bytes& b) { put(b, kBody + 2, 0xFFFF, 2); }),
         "cut short"},
        {"top below bottom", patched([](Bytes& b) { b[kTop] = 5; }), "top"},
        {"glyph count", patched([](Bytes& b) { put(b, kGlyphCount, 255, 2); }), "glyphs"},
        {"first point beyond the points",
         patched([](Bytes& b) { put(b, glyph_entry('A'), 11, 4); }), "beyond"},
        {"point run beyond the points",
         patched([](Bytes& b) { put(b, glyph_entry('B') + 4, 6, 2); }), "beyond"},
        {"offset near 2^32", patched([](Bytes& b) { put(b, glyph_entry('B'), 0xFFFFFFFF, 4); }),
         "beyond"},
        {"point count larger than the area", patched([](Bytes& b) { put(b, kPointCount, 11, 4); }),
         "point area"},
        {"negative advance", patched([](Bytes& b) { b[glyph_entry('A') + 6] = 0xFF; }), "advance"},
        {"x past the advance", patched([](Bytes& b) { b[kPoints + 3 * 2] = 7; }), "outside"},
        {"x left of the pen", patched([](Bytes& b) { b[kPoints] = 0xFF; }), "outside"},
        {"y above the top", patched([](Bytes& b) { b[kPoints + 3 * 1 + 1] = 0xFB; }), "outside"},
        {"y below the bottom", patched([](Bytes& b) { b[kPoints + 1] = 5; }), "outside"},
        {"first point with the pen down", patched([](Bytes& b) { b[kPoints + 2] = 1; }),
         "pen down"},
        {"unknown flags", patched([](Bytes& b) { b[kPoints + 3 * 1 + 2] = 3; }), "flags"},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        StrokeFont out;
        // A successful parse would replace this with the sample's name, "T".
        out.name = "untouched";
        std::string error;
        EXPECT_FALSE(StrokeFont::parse(bytes, out, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(out.name, "untouched") << c.what << ": output left alone on failure";
    }
    // The patches are where they should be: the same layout resealed unchanged still reads.
    Bytes same = good;
    // Recomputing the checksum over unchanged bytes must give the same value, so a wrong range in
    // reseal would show here.
    reseal(same);
    StrokeFont out;
    std::string error;
    EXPECT_TRUE(StrokeFont::parse(same, out, error)) << error;
}

TEST(StrokeFontFile, EveryCutOfABuiltFontIsRefused) {
    // Under the sanitizers this also shows that no cut makes the reader step past the bytes.
    const Bytes good = slurp(pc::testing::support_dir() / "SANS.chr");
    // A file that cannot be read comes back empty, and the loop below would then pass without a
    // single check.
    ASSERT_GT(good.size(), 1000u);
    // Tries each length up to 2000, where the start of the file lies, then one in 97 to keep the
    // run short: 2000, 2097 and so on.
    for (std::size_t n = 0; n < good.size(); n += (n < 2000 ? 1 : 97)) {
        StrokeFont out;
        std::string error;
        ASSERT_FALSE(StrokeFont::parse(std::span(good).first(n), out, error)) << n;
    }
}

TEST(StrokeFontDraw, StrokesAreOnePixelLinesAndTheRestIsUntouched) {
    const StrokeFont f = sample();
    Framebuffer fb;
    // A background other than the 0 of a fresh framebuffer shows whether drawing also paints
    // pixels around the strokes.
    fb.clear(7);
    // Size 3 is one pixel a grid unit: 'B' is the box (10,20)-(15,28).
    f.draw(fb, 10, 20, "B", 3, 1);
    // Both ends of a stroke are drawn, so 5 units cover 6 pixels and 8 units cover 9.
    EXPECT_EQ(count_colour(fb, 10, 20, 15, 20, 1), 6);
    EXPECT_EQ(count_colour(fb, 10, 28, 15, 28, 1), 6);
    EXPECT_EQ(count_colour(fb, 10, 20, 10, 28, 1), 9);
    EXPECT_EQ(count_colour(fb, 15, 20, 15, 28, 1), 9);
    EXPECT_EQ(count_colour(fb, 11, 21, 14, 27, 7), 4 * 7) << "inside the box stays as it was";
    // Two sides of 6 and two of 9 make 30, less the 4 corners counted twice. Counting over the
    // whole screen also rules out stray pixels.
    EXPECT_EQ(count_colour(fb, 0, 0, 639, 479, 1), 26);

    // Pen lifts draw nothing: 'A' is two strokes, not three.
    Framebuffer a;
    f.draw(a, 0, 0, "A", 3, 2);
    // The left foot is at grid y = 4, which is 8 below the top of -4; the apex, at -4, lands on
    // row 0.
    EXPECT_EQ(a.at(0, 8), 2);
    EXPECT_EQ(a.at(3, 0), 2);
    EXPECT_EQ(a.at(6, 8), 2);
    EXPECT_EQ(count_colour(a, 1, 5, 5, 5, 2), 5) << "the bar";
    // A line from the foot at (6, 8) to the bar's start at (1, 5) would be at y = 5.6 for x = 2,
    // so it would light this pixel.
    EXPECT_EQ(a.at(2, 6), 0) << "no stroke from the right foot to the bar";
}

TEST(StrokeFontDraw, SizesScaleInProportion) {
    const StrokeFont f = sample();
    // The space adds its advance of 4 though it has no points.
    EXPECT_EQ(f.text_width("AB A", 3), 6 + 5 + 4 + 6);
    EXPECT_EQ(f.text_height(3), 8);
    EXPECT_EQ(f.text_width("AB A", 6), 2 * (6 + 5 + 4 + 6));
    EXPECT_EQ(f.text_height(9), 24);
    EXPECT_EQ(f.text_width("", 5), 0);

    // At size 6 the box is twice as large, its corners on even pixels from the start.
    Framebuffer fb;
    f.draw(fb, 100, 100, "B", 6, 4);
    EXPECT_EQ(count_colour(fb, 100, 100, 110, 100, 4), 11);
    EXPECT_EQ(count_colour(fb, 100, 100, 100, 116, 4), 17);
    // The right edge is at 100 + 5 * 2 = 110, so this is the first pixel beyond it.
    EXPECT_EQ(fb.at(111, 100), 0);

    // Advances add up in grid units, so many glyphs end where one wide text would.
    Framebuffer many;
    f.draw(many, 3, 40, "BBBBBBB", 2, 4);
    // Size 2 is two thirds of a pixel a unit, and adding 1 before dividing by 3 rounds to the
    // nearest pixel: 70 / 3 gives 23. Seven advances rounded one by one to 3 would give 21.
    EXPECT_EQ(f.text_width("BBBBBBB", 2), (7 * 5 * 2 + 1) / 3);
    for (int k = 0; k < 7; ++k) {
        // The third box, k = 2, starts at 3 + 21 / 3 = 10; adding up rounded advances of 3 would
        // put it at 9.
        const int left = 3 + (k * 5 * 2 + 1) / 3;
        EXPECT_EQ(many.at(left, 40), 4) << k;
    }
}

TEST(StrokeFontDraw, BuiltFontsStayInsideTheirTextBoxAtEverySize) {
    for (const char* file : {"TRIP.chr", "BOLD.chr", "SANS.chr"}) {
        const StrokeFont f = built_font(file);
        EXPECT_NE(f.notice.find("Hershey"), std::string::npos) << file << " carries its notice";
        for (int c = 33; c < 127; ++c) {
            EXPECT_FALSE(f.glyphs[c].points.empty()) << file << " " << c;
        }
        std::string all;
        for (int c = 32; c < 127; ++c) all += static_cast<char>(c);
        for (int size = 1; size <= 10; ++size) {
            // The 95 characters make five pieces of 16 and a last one of 15, as substr stops at
            // the end of the string.
            for (std::size_t at = 0; at < all.size(); at += 16) {
                const std::string text = all.substr(at, 16);
                Framebuffer fb;
                f.draw(fb, 5, 7, text, size, 15);
                const int w = f.text_width(text, size), h = f.text_height(size);
                const int lit = count_colour(fb, 0, 0, 639, 479, 15);
                // Without this, a font that draws nothing would pass the next check with 0 equal
                // to 0.
                EXPECT_GT(lit, 0) << file << " size " << size;
                // Equal counts for the box and the whole screen mean that no lit pixel lies
                // outside. The box includes column 5 + w and row 7 + h, because a stroke ending on
                // the far edge lights that pixel.
                EXPECT_EQ(count_colour(fb, 5, 7, 5 + w, 7 + h, 15), lit)
                    << file << " size " << size << " text " << text;
            }
        }
        // Each size is larger than the one below it.
        for (int size = 2; size <= 10; ++size) {
            EXPECT_GT(f.text_height(size), f.text_height(size - 1)) << file;
            EXPECT_GT(f.text_width("Dorvalen", size), f.text_width("Dorvalen", size - 1)) << file;
        }
    }
}

TEST(StrokeFontDraw, TheBannerStaysInsideTheWipedBand) {
    const StrokeFont trip = built_font("TRIP.chr");
    EXPECT_EQ(trip.name, "TRIP");
    Framebuffer fb;
    fb.clear(15);
    trip.draw(fb, 90, 235, "Wel Come To Dorvalen Game", 3, 9);
    // The bounds start inside out, so the first pixel found sets all four. If nothing is drawn,
    // right - left stays at -641 and the width check at the end fails.
    int left = 640, right = -1, top = 480, bottom = -1;
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        for (int x = 0; x < pc::kScreenWidth; ++x) {
            if (fb.at(x, y) != 9) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    EXPECT_GE(left, 90);
    EXPECT_GE(top, 235);
    EXPECT_LE(right, 639);
    EXPECT_LE(bottom, 265);
    // And it reads as a banner across the band, not a sliver in its corner.
    EXPECT_GT(right - left, 400);
    EXPECT_GT(bottom - top, 15);
}

TEST(StrokeFontDraw, TextFarOffTheScreenDrawsNothing) {
    const StrokeFont trip = built_font("TRIP.chr");
    Framebuffer fb;
    // These positions lie within 650 of the limits of a 32-bit int, so adding a glyph's offset in
    // plain int arithmetic could overflow and bring the text back onto the screen.
    trip.draw(fb, -2147483000, 10, "Wel Come To Dorvalen Game", 10, 9);
    trip.draw(fb, 2147483000, 10, "Wel Come", 10, 9);
    trip.draw(fb, 10, -2147483000, "Wel Come", 10, 9);
    trip.draw(fb, 10, 2147483000, "Wel Come", 10, 9);
    // The version must still be that of an untouched framebuffer, which is a stricter demand than
    // finding no pixels in colour 9.
    EXPECT_EQ(fb.version(), 0u);
    // Half a text off the left edge shows the other half, as if the screen went on.
    Framebuffer half, whole;
    trip.draw(half, -100, 10, "Dorvalen", 4, 9);
    trip.draw(whole, 0, 10, "Dorvalen", 4, 9);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x + 100 < pc::kScreenWidth; ++x) {
            // Column 0 of the shifted text matches column 100 of the unshifted one. The bound on x
            // keeps x + 100 on the screen.
            ASSERT_EQ(half.at(x, y), whole.at(x + 100, y)) << x << "," << y;
        }
    }
}

}  // namespace
