// Stroke fonts: reading and writing the .CHR layout, and drawing glyphs as scaled pen strokes.
#include "formats/stroke_font.h"

#include <cstdio>
#include <cstring>

#include "formats/checksum.h"

namespace pc {

namespace {

constexpr char kMagic[8] = {'D', 'S', 'T', 'R', 'K', 'F', 'N', '1'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = sizeof(kMagic) + 4 + 4;
constexpr std::size_t kGlyphCount = 256;
constexpr std::size_t kMaxName = 32;
constexpr int kGridPerSize = 3;  // size 3 draws one pixel per grid unit

// Grid units to pixels at `size`, rounded to nearest; units are never negative here.
int scaled(long long units, int size) {
    // Adding half the divisor before dividing rounds to nearest: 5 units at size 4 are 6.67
    // pixels, and (40 + 3) / 6 gives 7. One unit at size 1 gives 5 / 6 = 0.
    return static_cast<int>((units * size * 2 + kGridPerSize) / (2 * kGridPerSize));
}

// Drawing and both measuring methods pass their size through here, so a size out of range is drawn
// and measured as the same nearest limit.
int clamp_size(int size) { return size < 1 ? 1 : (size > 10 ? 10 : size); }

// Bounds-checked little-endian reader over the body; every read fails once past the end.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    std::size_t left() const { return bytes_.size() - pos_; }
    std::size_t pos() const { return pos_; }

    // Reads `width` bytes (1 to 4), low byte first. A failure stays set and further reads give 0
    // without moving, so a caller can read a run of fields and test ok() once at the end.
    std::uint32_t u(int width) {
        if (!ok_ || left() < static_cast<std::size_t>(width)) {
            ok_ = false;
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += static_cast<std::size_t>(width);
        return v;
    }
    // The byte is taken as two's complement: 0xFB gives -5.
    std::int8_t i8() { return static_cast<std::int8_t>(static_cast<std::uint8_t>(u(1))); }
    // The length is compared with what is left before the string is made, so a large length in the
    // file can't cause a large allocation.
    std::string text(std::size_t n) {
        if (!ok_ || left() < n) {
            ok_ = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
        pos_ += n;
        return s;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Writes the low `width` bytes of `v`, low byte first, the mirror of Reader::u; higher bytes are
// dropped.
void put(std::vector<std::uint8_t>& out, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Returns false so that a check can set its message and leave in one statement.
bool fail(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

}  // namespace

// The mark, sizes and checksum are checked before a field of the body is read. The font is built
// in a local and moved to `out` at the end, so a failure leaves `out` as it was.
bool StrokeFont::parse(std::span<const std::uint8_t> bytes, StrokeFont& out, std::string& error) {
    if (bytes.size() < sizeof(kMagic) || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
        return fail(error, "not a stroke font file (no DSTRKFN1 mark)");
    }
    Reader header(bytes.subspan(sizeof(kMagic)));
    const std::uint32_t version = header.u(4);
    const std::uint32_t body_size = header.u(4);
    if (!header.ok()) {
        return fail(error, "cut short in its header (" + std::to_string(bytes.size()) + " bytes)");
    }
    if (version != kVersion) {
        return fail(error, "font version " + std::to_string(version) + " is not supported (only " +
                               std::to_string(kVersion) + ")");
    }
    // The header was read in full, so there are at least 16 bytes and this can't wrap.
    const std::size_t rest = bytes.size() - kHeaderSize;
    // The test for 4 comes first because `rest - 4` would wrap on a shorter rest. The body and its
    // checksum must fill the file exactly: a body of 1000 bytes needs a file of 1020.
    if (rest < 4 || body_size != rest - 4) {
        return fail(error, "body size " + std::to_string(body_size) + " does not match the " +
                               std::to_string(bytes.size()) + "-byte file");
    }
    const std::span<const std::uint8_t> body = bytes.subspan(kHeaderSize, body_size);
    // Exactly four bytes remain here, so this read can't fail and ok() needs no test.
    Reader crc(bytes.subspan(kHeaderSize + body_size));
    const std::uint32_t stored = crc.u(4);
    const std::uint32_t computed = crc32_of(body);
    if (stored != computed) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "checksum mismatch (stored %08X, contents give %08X)",
                      static_cast<unsigned>(stored), static_cast<unsigned>(computed));
        return fail(error, buf);
    }

    StrokeFont font;
    Reader r(body);
    const std::size_t name_length = r.u(1);
    font.name = r.text(name_length);
    const std::size_t notice_length = r.u(2);
    font.notice = r.text(notice_length);
    font.top = r.i8();
    font.bottom = r.i8();
    const std::size_t glyph_count = r.u(2);
    // Tested before the values are judged: failed reads give 0, and a file cut short would
    // otherwise be reported as one with an empty name.
    if (!r.ok()) return fail(error, "cut short before its glyph table");
    if (name_length == 0 || name_length > kMaxName) {
        return fail(error, "font name of " + std::to_string(name_length) + " characters (1 to " +
                               std::to_string(kMaxName) + ")");
    }
    // A positive height is what scaled() needs, as it rounds correctly only for units that aren't
    // negative.
    if (font.top >= font.bottom) {
        return fail(error, "top " + std::to_string(font.top) + " is not above bottom " +
                               std::to_string(font.bottom));
    }
    if (glyph_count != kGlyphCount) {
        return fail(error, std::to_string(glyph_count) + " glyphs, expected " +
                               std::to_string(kGlyphCount));
    }

    struct Entry {
        std::uint32_t first;
        std::uint32_t count;
    };
    // The point ranges wait here because the number of points, which they are checked against,
    // comes after the table.
    std::vector<Entry> entries(kGlyphCount);
    for (std::size_t g = 0; g < kGlyphCount; ++g) {
        entries[g].first = r.u(4);
        entries[g].count = r.u(2);
        font.glyphs[g].advance = r.i8();
    }
    const std::uint32_t point_count = r.u(4);
    if (!r.ok()) return fail(error, "cut short in its glyph table");
    // The points must take up the rest of the body, three bytes each. Left-over bytes are refused
    // as well as missing ones: 1000 points with 3003 bytes left fail.
    if (r.left() != static_cast<std::size_t>(point_count) * 3) {
        return fail(error, "point area holds " + std::to_string(r.left()) + " bytes, " +
                               std::to_string(point_count) + " points need " +
                               std::to_string(static_cast<std::size_t>(point_count) * 3));
    }
    const std::size_t points_at = r.pos();

    for (std::size_t g = 0; g < kGlyphCount; ++g) {
        Glyph& glyph = font.glyphs[g];
        const Entry e = entries[g];
        const std::string where = "glyph " + std::to_string(g);
        // Drawing counts on a pen that never moves left.
        if (glyph.advance < 0) return fail(error, where + " has a negative advance");
        // Written as a subtraction because `first + count` could wrap in 32 bits. With 12 points,
        // a range 10+5 fails as 5 > 2. Ranges may overlap or come in any order, since each glyph
        // copies its own points.
        if (e.first > point_count || e.count > point_count - e.first) {
            return fail(error, where + " points " + std::to_string(e.first) + "+" +
                                   std::to_string(e.count) + " lie beyond the " +
                                   std::to_string(point_count) + " points");
        }
        glyph.points.reserve(e.count);
        for (std::uint32_t k = 0; k < e.count; ++k) {
            const std::uint8_t* p = body.data() + points_at + (e.first + k) * std::size_t{3};
            const Point point{static_cast<std::int8_t>(p[0]), static_cast<std::int8_t>(p[1]),
                              (p[2] & 1) != 0};
            // Only bit 0 has a meaning; a file that sets another bit is refused rather than read
            // in part.
            if ((p[2] & ~1u) != 0) return fail(error, where + " has a point with unknown flags");
            // Both edges are allowed. This check is what keeps strokes inside the box that
            // text_width and text_height give, and keeps the units handed to scaled() from being
            // negative.
            if (point.x < 0 || point.x > glyph.advance || point.y < font.top ||
                point.y > font.bottom) {
                return fail(error, where + " has a point (" + std::to_string(point.x) + ", " +
                                       std::to_string(point.y) + ") outside its cell");
            }
            // A line needs a point to start from. draw() begins each glyph with its last point at
            // (0, 0), so a pen that starts down would draw a line from the screen's corner.
            if (k == 0 && point.pen_down) {
                return fail(error, where + " starts with the pen down");
            }
            glyph.points.push_back(point);
        }
    }
    out = std::move(font);
    return true;
}

// Writes the fields in the order parse() reads them. A name over 32 characters or a notice over
// 65535 is cut, so that the written length fits its field and matches the text after it.
std::vector<std::uint8_t> StrokeFont::serialize() const {
    std::vector<std::uint8_t> body;
    const std::size_t name_length = std::min(name.size(), kMaxName);
    put(body, static_cast<std::uint32_t>(name_length), 1);
    body.insert(body.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(name_length));
    const std::size_t notice_length = std::min<std::size_t>(notice.size(), 0xFFFF);
    put(body, static_cast<std::uint32_t>(notice_length), 2);
    body.insert(body.end(), notice.begin(),
                notice.begin() + static_cast<std::ptrdiff_t>(notice_length));
    // Negative values go out as their two's complement byte, -5 as 0xFB, which Reader::i8 turns
    // back.
    put(body, static_cast<std::uint8_t>(top), 1);
    put(body, static_cast<std::uint8_t>(bottom), 1);
    put(body, kGlyphCount, 2);
    std::uint32_t first = 0;
    // The table has 256 entries even when `glyphs` is shorter; the missing ones get no points and
    // advance 0. `first` is a running sum: counts of 4, 0 and 7 give starts 0, 4 and 4, and leave
    // 11.
    for (std::size_t g = 0; g < kGlyphCount; ++g) {
        const Glyph* glyph = g < glyphs.size() ? &glyphs[g] : nullptr;
        const std::uint32_t count = glyph ? static_cast<std::uint32_t>(glyph->points.size()) : 0;
        put(body, first, 4);
        put(body, count, 2);
        put(body, glyph ? static_cast<std::uint8_t>(glyph->advance) : 0, 1);
        first += count;
    }
    // After the loop the running sum is the number of all points.
    put(body, first, 4);
    // The points must follow in the order of the table above, as its start indexes count on it.
    for (std::size_t g = 0; g < kGlyphCount && g < glyphs.size(); ++g) {
        for (const Point& p : glyphs[g].points) {
            put(body, static_cast<std::uint8_t>(p.x), 1);
            put(body, static_cast<std::uint8_t>(p.y), 1);
            put(body, p.pen_down ? 1 : 0, 1);
        }
    }

    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof(kMagic));
    put(out, kVersion, 4);
    put(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    // The checksum covers the body only, not the mark, version or size.
    put(out, crc32_of(body), 4);
    return out;
}

void StrokeFont::draw(Framebuffer& fb, int x, int y, std::string_view text, int size,
                      int colour) const {
    size = clamp_size(size);
    // The pen walks in grid units and each point is scaled from the text's start, so rounding
    // never accumulates along a line of text.
    // Glyphs wholly off the screen are skipped, which also keeps every coordinate handed to
    // the framebuffer near the screen, whatever (x, y) the caller passed.
    const long long y0 = y;
    // The sum is made in 64 bits, so a `y` near the limit of int can't overflow. Text of height 16
    // at y = -20 ends at -4 and is skipped.
    if (y0 + text_height(size) < 0 || y0 >= kScreenHeight) return;
    long long pen = 0;
    for (const char ch : text) {
        // char may be signed, so a code from 128 up must pass through unsigned char; as a negative
        // number it would become a huge index and be skipped.
        const std::size_t code = static_cast<unsigned char>(ch);
        if (code >= glyphs.size()) continue;
        const Glyph& glyph = glyphs[code];
        // Both edges are scaled from the start of the text. Two glyphs of advance 5 at size 4 meet
        // at 7 and end at 13, where adding rounded widths would give 14.
        const long long left = x + static_cast<long long>(scaled(pen, size));
        const long long right = x + static_cast<long long>(scaled(pen + glyph.advance, size));
        // Moved before the skip below, so a glyph off the screen still takes its width. The point
        // loop subtracts the advance again to get back to the glyph's start.
        pen += glyph.advance;
        // Goes on rather than stopping, as text that starts left of the screen may still reach it.
        if (right < 0 || left >= kScreenWidth) continue;
        int last_x = 0, last_y = 0;
        for (const Point& p : glyph.points) {
            const int px = static_cast<int>(
                x + static_cast<long long>(scaled(pen - glyph.advance + p.x, size)));
            // Subtracting `top` puts the highest grid row at `y`: with top -10, a point at -10
            // lands on `y` itself.
            const int py = static_cast<int>(y0 + scaled(p.y - top, size));
            // With the pen up the point only becomes the start of the next line.
            if (p.pen_down) fb.draw_line(last_x, last_y, px, py, colour);
            last_x = px;
            last_y = py;
        }
    }
}

// Adds up the advances in grid units and scales once, as draw() does, so the width is where its
// pen ends: two advances of 5 at size 4 give 13. Codes without a glyph add nothing, and empty text
// gives 0.
int StrokeFont::text_width(std::string_view text, int size) const {
    long long units = 0;
    for (const char ch : text) {
        const std::size_t code = static_cast<unsigned char>(ch);
        if (code < glyphs.size()) units += glyphs[code].advance;
    }
    return scaled(units, clamp_size(size));
}

// The height depends on the font and size, not on the text: top -20 and bottom 7 give 27 pixels at
// size 3.
int StrokeFont::text_height(int size) const { return scaled(bottom - top, clamp_size(size)); }

}  // namespace pc
