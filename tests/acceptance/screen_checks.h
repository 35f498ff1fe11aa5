// What a snapshot must show, checked at exact pixels: texts in their colours at their places,
// console text cells, lines, filled areas, the dialog frame, the YES/NO selector, the marks.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rig/picture.h"

namespace acceptance {

using pc::testing::Picture;

// A line segment, such as the strike line through a winning line.
struct Segment {
    int x1, y1, x2, y2;
};

// One expectation; `first_fault` names the first pixel that breaks it, or is empty.
struct Check {
    std::string what;
    std::function<std::string(const Picture&)> first_fault;
};
using Checks = std::vector<Check>;
Checks operator+(Checks a, const Checks& b);

// Font-0 text drawn with outtextxy: every glyph bit that is set shows `colour`, no clear bit
// inside the text's cells does.
Check text(int x, int y, int size, int colour, std::string_view s);
// Text written at the text cursor from cell (column, row): 8x16 cells, light grey on black.
Check cells(int column, int row, std::string_view s);
// Every pixel of the line from (x1, y1) to (x2, y2) shows `colour`, except those of `over`, a
// segment drawn over it later.
Check line(int x1, int y1, int x2, int y2, int colour, const Segment* over = nullptr);
// Every pixel of the rectangle (corners included) shows `colour`.
Check solid(int left, int top, int right, int bottom, int colour);
// The rectangle shows the interleaved fill (pattern 9) of `colour` over black.
Check hatched(int left, int top, int right, int bottom, int colour);
// At least one pixel of the rectangle shows `colour`.
Check some(int left, int top, int right, int bottom, int colour);
// No pixel of the rectangle shows `colour`.
Check none(int left, int top, int right, int bottom, int colour);

// The dialog frame between `top` and `bottom`: hatched brown rim, dark-grey panel edges,
// light-cyan title bar with the title and "_ [] X" in black.
Checks frame(int top, int bottom, std::string_view title);
// The YES/NO selector with YES (or NO) chosen: black shadow and large label on that button.
Checks selector(bool yes);
// The texts of game's board screen: title, key help, list help, input label.
Checks board_texts();
// The whole board screen: its texts and the grid (whose pixels under `strike` are left out).
Checks board_screen(const Segment* strike = nullptr);
// The marks of the nine cells in board order (7 8 9 4 5 6 1 2 3): 'X', 'O' or ' ' each, in
// magenta at the mark positions, or '?' for a cell not to check (covered by a dialog); pixels of
// `strike`, drawn over them, are left to its own check.
Checks marks(std::string_view nine, const Segment* strike = nullptr);
// A progress strip with `blocks` red blocks drawn: game's (blue shadow, light-green face) or
// setup's (black shadow, yellow face).
Checks strip(bool game_variant, int blocks);
// setup's wizard window: light-grey screen, black drop shadow, frame "Setup Wizard".
Checks wizard_window();

}  // namespace acceptance
