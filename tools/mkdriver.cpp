// Build-time generator of the support files: mkdriver <fontsdir> <outdir> writes EGAVGA.bgi
// (palette, bitmap fonts, fill patterns) and the stroke fonts BOLD.chr, SANS.chr and TRIP.chr
// from the committed text data in tools/fonts (see tools/fonts/README).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/driver_file.h"
#include "formats/stroke_font.h"

namespace fs = std::filesystem;

namespace {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string where(const fs::path& file, int line) {
    return file.string() + ":" + std::to_string(line) + ": ";
}

// The lines of a text file that are neither blank nor comments, with their line numbers.
std::vector<std::pair<int, std::string>> data_lines(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw Failure(file.string() + ": cannot be read");
    std::vector<std::pair<int, std::string>> lines;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        lines.emplace_back(number, line);
    }
    return lines;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "CC" at the start of a line: the character code it describes, which no earlier line of the
// file (marked in `seen`) may describe too.
int code_of(const fs::path& file, int number, const std::string& line,
            std::array<bool, 256>& seen) {
    const int hi = line.size() >= 3 ? hex_digit(line[0]) : -1;
    const int lo = line.size() >= 3 ? hex_digit(line[1]) : -1;
    if (hi < 0 || lo < 0 || line[2] != ' ') {
        throw Failure(where(file, number) + "expected a two-digit hex code and a blank");
    }
    const int code = hi * 16 + lo;
    if (seen[code]) throw Failure(where(file, number) + "code " + line.substr(0, 2) + " again");
    seen[code] = true;
    return code;
}

// A bitmap font file: "CC" then the rows as hex bytes, for all 256 codes.
template <std::size_t Rows>
void read_bitmap_font(const fs::path& file, std::array<std::array<std::uint8_t, Rows>, 256>& font) {
    std::array<bool, 256> seen{};
    for (const auto& [number, line] : data_lines(file)) {
        const int code = code_of(file, number, line, seen);
        const std::string hex = line.substr(3);
        if (hex.size() != 2 * Rows) {
            throw Failure(where(file, number) + "expected " + std::to_string(Rows) +
                          " rows of two hex digits");
        }
        for (std::size_t r = 0; r < Rows; ++r) {
            const int hi = hex_digit(hex[2 * r]), lo = hex_digit(hex[2 * r + 1]);
            if (hi < 0 || lo < 0) throw Failure(where(file, number) + "not a hex digit");
            font[static_cast<std::size_t>(code)][r] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
    }
    const auto missing = std::find(seen.begin(), seen.end(), false);
    if (missing != seen.end()) {
        throw Failure(file.string() + ": no glyph for code " +
                      std::to_string(missing - seen.begin()));
    }
}

// A Hershey glyph file: "CC" then the bounds and the points as letter pairs (value = letter -
// 'R', " R" lifts the pen). Points are moved so the left bound is x 0.
pc::StrokeFont read_stroke_font(const fs::path& file, const std::string& name,
                                const std::string& notice) {
    pc::StrokeFont font;
    font.name = name;
    font.notice = notice;
    int top = 0, bottom = 0;
    bool any = false;
    std::array<bool, 256> seen{};
    for (const auto& [number, line] : data_lines(file)) {
        const int code = code_of(file, number, line, seen);
        const std::string body = line.substr(3);
        if (body.size() < 2 || body.size() % 2 != 0) {
            throw Failure(where(file, number) + "expected bounds and whole letter pairs");
        }
        if (std::any_of(body.begin(), body.end(), [](char c) { return c < ' ' || c > '~'; })) {
            throw Failure(where(file, number) + "coordinates must be printable letters");
        }
        const int left = body[0] - 'R';
        int right = body[1] - 'R';
        struct Raw {
            int x, y;
            bool down;
        };
        std::vector<Raw> raw;
        bool pen_down = false;
        for (std::size_t i = 2; i < body.size(); i += 2) {
            if (body[i] == ' ' && body[i + 1] == 'R') {
                pen_down = false;
                continue;
            }
            raw.push_back({body[i] - 'R', body[i + 1] - 'R', pen_down});
            pen_down = true;
        }
        int min_x = right, max_x = left;
        for (const Raw& p : raw) {
            min_x = std::min(min_x, p.x);
            max_x = std::max(max_x, p.x);
        }
        if (!raw.empty() && min_x < left) {
            throw Failure(where(file, number) + "glyph reaches left of its left bound");
        }
        // A glyph whose right bound is short of its own strokes (the triplex J) gets the same
        // margin on the right as it has on the left.
        if (!raw.empty() && max_x > right) right = max_x + (min_x - left);
        pc::StrokeFont::Glyph& glyph = font.glyphs[static_cast<std::size_t>(code)];
        glyph.advance = static_cast<std::int8_t>(right - left);
        for (const Raw& p : raw) {
            glyph.points.push_back(
                {static_cast<std::int8_t>(p.x - left), static_cast<std::int8_t>(p.y), p.down});
            top = any ? std::min(top, p.y) : p.y;
            bottom = any ? std::max(bottom, p.y) : p.y;
            any = true;
        }
    }
    if (!any) throw Failure(file.string() + ": no glyph strokes");
    for (int code = ' '; code <= '~'; ++code) {
        if (!seen[code])
            throw Failure(file.string() + ": no glyph for code " + std::to_string(code));
    }
    font.top = static_cast<std::int8_t>(top);
    font.bottom = static_cast<std::int8_t>(bottom);
    return font;
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Failure(file.string() + ": cannot be read");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw Failure(file.string() + ": cannot be written");
}

pc::DriverData make_driver(const fs::path& fonts) {
    pc::DriverData d;
    d.palette = pc::kStandardPalette;
    read_bitmap_font(fonts / "vga8.hex", d.font8);
    read_bitmap_font(fonts / "vga16.hex", d.font16);
    d.patterns = {{
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 0 empty: the background
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // 1 solid
        {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // 2 thick horizontal lines
        {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // 3 thin rising lines
        {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // 4 thick rising lines
        {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // 5 thick falling lines
        {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // 6 thin falling lines
        {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // 7 square hatch
        {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // 8 diagonal cross hatch
        {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // 9 interleave
        {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // 10 wide dots
        {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // 11 close dots
    }};
    return d;
}

void run(const fs::path& fonts, const fs::path& out) {
    std::error_code ec;
    fs::create_directories(out, ec);
    if (!fs::is_directory(out)) throw Failure(out.string() + ": not a folder we can write to");

    const pc::DriverData driver = make_driver(fonts);
    const std::vector<std::uint8_t> driver_bytes = pc::serialize_driver(driver);
    pc::DriverData check;
    std::string error;
    if (!pc::parse_driver(driver_bytes, check, error)) {
        throw Failure("EGAVGA.bgi does not read back: " + error);
    }
    write_file(out / "EGAVGA.bgi", driver_bytes);

    const std::string notice = read_text(fonts / "HERSHEY-LICENSE");
    struct Font {
        const char* source;
        const char* name;
        const char* target;
    };
    for (const Font f : {Font{"bold.jhf", "BOLD", "BOLD.chr"}, Font{"sans.jhf", "SANS", "SANS.chr"},
                         Font{"trip.jhf", "TRIP", "TRIP.chr"}}) {
        const pc::StrokeFont font = read_stroke_font(fonts / f.source, f.name, notice);
        const std::vector<std::uint8_t> bytes = font.serialize();
        pc::StrokeFont back;
        if (!pc::StrokeFont::parse(bytes, back, error)) {
            throw Failure(std::string(f.target) + " does not read back: " + error);
        }
        write_file(out / f.target, bytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkdriver <fontsdir> <outdir>\n");
        return 2;
    }
    try {
        run(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdriver: %s\n", e.what());
        return 1;
    }
    return 0;
}
