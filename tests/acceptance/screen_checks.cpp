/*
 * Describes expected screens as lists of checks that are built first and run later against a
 * snapshot. A check pairs a description with a function that returns an empty string on a match,
 * or else the first fault found. The simple ones walk a rectangle through scan() or hand over to
 * the shared text and cell helpers; the larger ones, such as frame(), selector() and marks(), only
 * assemble these, and operator+ joins the lists. Since the functions outlive the calls that build
 * them, they capture copies of their arguments.
 */
#include "screen_checks.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "formats/driver_file.h"
#include "raster/framebuffer.h"

namespace acceptance {

namespace {

// The glyphs and patterns the programs draw with: those of the driver file the package ships.
const pc::DriverData& driver() { return pc::testing::package_driver(); }

// `want` goes straight before the expected colour: empty for a colour that must be there, "not "
// for one that must not, as in "(10, 20) shows colour 3, want not 3".
std::string fault(int x, int y, int got, const char* want, int colour) {
    char text[96];
    std::snprintf(text, sizeof text, "(%d, %d) shows colour %d, want %s%d", x, y, got, want,
                  colour);
    return text;
}

// Checks every pixel of the rectangle with `wanted(x, y, got)`; "" when all pass.
template <typename Wanted>
std::string scan(const Picture& shot, int left, int top, int right, int bottom, Wanted wanted) {
    // Both edges are inclusive and the walk goes row by row, so the fault reported is the topmost,
    // then leftmost. A rectangle with right < left or bottom < top has no pixels and passes.
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            std::string why = wanted(x, y, shot.at(x, y));
            if (!why.empty()) return why;
        }
    }
    return {};
}

// Texts here are built by appending: GCC 12 warns falsely (-Wrestrict) at "..." + string.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    out += s;
    out += '"';
    return out;
}

// The pixels of a segment as the screen layer rasterises it, as a 640x480 mask.
std::vector<bool> segment_mask(const Segment& s) {
    // Drawing on a private framebuffer with the same line routine gives the same pixels for
    // slanted lines, with no second rasteriser to keep in step. Pixel (x, y) lands at y * 640 + x.
    pc::Framebuffer fb;
    fb.draw_line(s.x1, s.y1, s.x2, s.y2, 1);
    std::vector<bool> mask(640 * 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) mask[y * 640 + x] = fb.at(x, y) == 1;
    }
    return mask;
}

// An empty mask stands for no segment and covers nothing. The range tests must come before the
// index, since a negative x would otherwise read a pixel of another row.
bool on(const std::vector<bool>& mask, int x, int y) {
    return !mask.empty() && x >= 0 && y >= 0 && x < 640 && y < 480 && mask[y * 640 + x];
}

std::string segment_name(const Segment& s) {
    std::string name = "(";
    name += std::to_string(s.x1) + ", " + std::to_string(s.y1);
    name += ")-(";
    name += std::to_string(s.x2) + ", " + std::to_string(s.y2);
    name += ')';
    return name;
}

// A font-0 mark, as text() checks it, but with the pixels of `strike` left out.
Check mark(int x, int y, char m, const Segment* strike) {
    // The segment is copied because the check may run after the caller's object is gone; a null
    // pointer leaves nothing to skip.
    std::optional<Segment> s;
    if (strike) s = *strike;
    return {std::string("mark ") + m + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")",
            [=](const Picture& shot) {
                const auto& glyph = driver().font8[static_cast<unsigned char>(m)];
                std::vector<bool> skip = s ? segment_mask(*s) : std::vector<bool>();
                // The 8x8 glyph is drawn at double size, so halving the offset finds its bit:
                // pixel (x + 5, y + 3) belongs to glyph row 1, bit 0x80 >> 2.
                return scan(shot, x, y, x + 15, y + 15, [&](int px, int py, int got) {
                    // Pixels under the strike pass in whatever colour they have.
                    if (on(skip, px, py)) return std::string();
                    bool set = glyph[(py - y) / 2] & (0x80 >> ((px - x) / 2));
                    if (set && got != 5) return fault(px, py, got, "", 5);
                    // A clear glyph bit only rules out the mark's own colour; the background may
                    // be anything else.
                    if (!set && got == 5) return fault(px, py, got, "not ", 5);
                    return std::string();
                });
            }};
}

}  // namespace

Checks operator+(Checks a, const Checks& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Check text(int x, int y, int size, int colour, std::string_view s) {
    // A string_view may point at text that is gone by the time the check runs, so the function
    // captures this string instead.
    std::string str(s);
    return {quoted(s) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ") size " +
                std::to_string(size) + " colour " + std::to_string(colour),
            [=](const Picture& shot) {
                return pc::testing::text_fault(shot, x, y, size, colour, str);
            }};
}

Check cells(int column, int row, std::string_view s) {
    std::string str(s);
    return {"cells " + quoted(s) + " from (" + std::to_string(column) + ", " + std::to_string(row) +
                ")",
            [=](const Picture& shot) { return pc::testing::cells_fault(shot, column, row, str); }};
}

Check line(int x1, int y1, int x2, int y2, int colour, const Segment* over) {
    Segment s{x1, y1, x2, y2};
    std::optional<Segment> later;
    if (over) later = *over;
    return {"line " + segment_name(s) + " colour " + std::to_string(colour),
            [=](const Picture& shot) {
                std::vector<bool> mask = segment_mask(s);
                std::vector<bool> skip = later ? segment_mask(*later) : std::vector<bool>();
                // The end points may come in either order and may lie off the screen, so the box
                // is sorted and clamped before it is scanned.
                return scan(shot, std::max(0, std::min(x1, x2)), std::max(0, std::min(y1, y2)),
                            std::min(639, std::max(x1, x2)), std::min(479, std::max(y1, y2)),
                            [&](int x, int y, int got) {
                                // Only pixels on this line and not under the later one are judged;
                                // the rest of the box passes, so a slanted line says nothing about
                                // its surroundings.
                                if (!on(mask, x, y) || on(skip, x, y) || got == colour)
                                    return std::string();
                                return fault(x, y, got, "", colour);
                            });
            }};
}

namespace {

std::string rect_name(const char* kind, int l, int t, int r, int b, int colour) {
    return std::string(kind) + " (" + std::to_string(l) + ", " + std::to_string(t) + ")-(" +
           std::to_string(r) + ", " + std::to_string(b) + ") colour " + std::to_string(colour);
}

}  // namespace

Check solid(int left, int top, int right, int bottom, int colour) {
    return {rect_name("solid", left, top, right, bottom, colour), [=](const Picture& shot) {
                return scan(shot, left, top, right, bottom, [&](int x, int y, int got) {
                    return got == colour ? std::string() : fault(x, y, got, "", colour);
                });
            }};
}

Check hatched(int left, int top, int right, int bottom, int colour) {
    return {rect_name("hatched", left, top, right, bottom, colour), [=](const Picture& shot) {
                const pc::FillPattern& pattern = driver().patterns[9];
                return scan(shot, left, top, right, bottom, [&](int x, int y, int got) {
                    // The pattern is anchored to the screen, not to the rectangle, so neighbouring
                    // areas join without a seam: pixel (130, 100) uses row 4 and bit 0x80 >> 2.
                    // Clear bits must show colour 0.
                    bool set = pattern[y % 8] & (0x80 >> (x % 8));
                    int want = set ? colour : 0;
                    return got == want ? std::string() : fault(x, y, got, "", want);
                });
            }};
}

Check some(int left, int top, int right, int bottom, int colour) {
    return {rect_name("some of", left, top, right, bottom, colour), [=](const Picture& shot) {
                // Here scan() is used the other way round: a match is returned as if it were a
                // fault, which stops the walk at the first pixel of the colour.
                bool seen = scan(shot, left, top, right, bottom, [&](int, int, int got) {
                                return got == colour ? std::string("seen") : std::string();
                            }) == "seen";
                return seen ? std::string() : std::string("no pixel of that colour");
            }};
}

Check none(int left, int top, int right, int bottom, int colour) {
    return {rect_name("none of", left, top, right, bottom, colour), [=](const Picture& shot) {
                return scan(shot, left, top, right, bottom, [&](int x, int y, int got) {
                    return got != colour ? std::string() : fault(x, y, got, "not ", colour);
                });
            }};
}

// The hatched border is 10 pixels thick and the side strips start below the top band, so
// frame(100, 350, ...) checks rows 100-109, 341-350 and the sides from 110 to 340. Of the title
// bar only the rim is checked as solid, because the title and the button signs are drawn inside
// it.
Checks frame(int top, int bottom, std::string_view title) {
    return {
        hatched(130, top, 495, top + 9, 6),
        hatched(130, bottom - 9, 495, bottom, 6),
        hatched(130, top + 10, 139, bottom - 10, 6),
        hatched(486, top + 10, 495, bottom - 10, 6),
        solid(140, top + 10, 485, top + 11, 8),
        solid(140, top + 10, 141, bottom - 10, 8),
        solid(484, top + 10, 485, bottom - 10, 8),
        solid(140, bottom - 10, 485, bottom - 10, 8),
        solid(142, top + 12, 483, top + 13, 11),
        solid(142, top + 22, 483, top + 23, 11),
        solid(142, top + 12, 144, top + 23, 11),
        text(433, top + 14, 1, 0, "_ [] X"),
        text(145, top + 14, 1, 0, title),
    };
}

Checks selector(bool yes) {
    // The faces are checked only above and below the labels: a label of size 2 starts at row 278
    // and is 16 pixels high, so it fills rows 278 to 293.
    Checks faces = {
        solid(325, 275, 375, 277, 15),
        solid(325, 294, 375, 295, 15),
        solid(400, 275, 450, 277, 15),
        solid(400, 294, 450, 295, 15),
    };
    // The shadow shows as a strip 5 pixels wide left of the face and below it.
    int chosen_left = yes ? 320 : 395;
    // The choice shows in two ways: the chosen button has a shadow of colour 0 and a label of size
    // 2, the other a shadow of colour 8 and a label of size 1.
    int other_left = yes ? 395 : 320;
    Checks shadows = {
        solid(chosen_left, 280, chosen_left + 4, 300, 0),
        solid(chosen_left, 296, chosen_left + 50, 300, 0),
        solid(other_left, 280, other_left + 4, 300, 8),
        solid(other_left, 296, other_left + 50, 300, 8),
    };
    Checks labels = yes ? Checks{text(328, 278, 2, 2, "YES"), text(420, 282, 1, 2, "NO")}
                        : Checks{text(340, 282, 1, 2, "YES"), text(410, 278, 2, 2, "NO")};
    return faces + shadows + labels;
}

Checks board_texts() {
    return {
        text(30, 50, 3, 4, "DORVALEN GAME"),
        text(25, 450, 1, 14,
             "press `Esc' to Help.     press  `0'(zero) to exit.    press `R' to restart."),
        text(25, 470, 1, 14, "Press `S' To Show the Winer List"),
        text(50, 400, 1, 2, "ENTER  VALUE :"),
    };
}

// `strike` is a line drawn over the grid, or null; grid pixels under it are not judged.
Checks board_screen(const Segment* strike) {
    return board_texts() + Checks{
                               line(225, 190, 400, 190, 15, strike),
                               line(225, 250, 400, 250, 15, strike),
                               line(275, 150, 275, 300, 15, strike),
                               line(350, 150, 350, 300, 15, strike),
                           };
}

// `nine` lists the cells in keypad order, top row 7 8 9 first, and must hold at least nine
// characters. A '?' leaves its cell unchecked, a blank demands that no pixel of colour 5 is there,
// and another character must appear as that glyph.
Checks marks(std::string_view nine, const Segment* strike) {
    static constexpr std::array<int, 9> kX = {240, 305, 370, 240, 305, 370, 240, 305, 370};
    static constexpr std::array<int, 9> kY = {160, 160, 160, 215, 215, 215, 270, 270, 270};
    static constexpr std::array<char, 9> kDigit = {'7', '8', '9', '4', '5', '6', '1', '2', '3'};
    Checks checks;
    for (std::size_t i = 0; i < 9; ++i) {
        if (nine[i] == '?') continue;
        if (nine[i] == ' ') {
            Check empty = none(kX[i], kY[i], kX[i] + 15, kY[i] + 15, 5);
            // The cell's digit goes in front of the description, so a failure names the key and
            // not just coordinates.
            empty.what = std::string("cell ") + kDigit[i] + " empty: " + empty.what;
            checks.push_back(empty);
        } else {
            checks.push_back(mark(kX[i], kY[i], nine[i], strike));
        }
    }
    return checks;
}

// A bar of 24 steps, of which the first `blocks` must be hatched and the rest plain face; 0
// expects an empty bar, 24 a full one.
Checks strip(bool game_variant, int blocks) {
    int shadow = game_variant ? 1 : 0;
    int face = game_variant ? 10 : 14;
    Checks checks = {
        solid(150, 220, 154, 235, shadow), solid(150, 231, 465, 235, shadow),
        solid(155, 215, 470, 217, face),   solid(155, 229, 470, 230, face),
        solid(155, 215, 159, 230, face),
    };
    for (int k = 0; k < 24; ++k) {
        // A step is 13 pixels: a block of 11 and a gap of 2. The last one starts at 459 and its
        // gap would reach 471, so it is cut at 470, the right edge of the face.
        int x = 160 + 13 * k;
        checks.push_back(k < blocks ? hatched(x, 218, x + 10, 228, 4)
                                    : solid(x, 218, x + 10, 228, face));
        checks.push_back(solid(x + 11, 218, std::min(x + 12, 470), 228, face));
    }
    return checks;
}

// Expects what Swindow() leaves: colour 7 around the box, and of the shadow only the 10 pixels
// that stick out to the left of the frame and below it.
Checks wizard_window() {
    return Checks{
               solid(0, 0, 639, 99, 7),      solid(0, 361, 639, 479, 7),
               solid(0, 0, 119, 479, 7),     solid(496, 0, 639, 479, 7),
               solid(120, 110, 129, 360, 0), solid(120, 351, 485, 360, 0),
           } +
           frame(100, 350, "Setup Wizard");
}

}  // namespace acceptance
