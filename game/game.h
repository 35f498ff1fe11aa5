// The game's routines and globals: the board, the screens of a round and the winner records.
#pragma once

#include <cstdint>

#include "screen/disk.h"

// --- the board ------------------------------------------------------------------------------
// Marks by [row][column], rows and columns 1..3 (index 0 unused): 1 "X", 2 "O", else empty
// (0 before the first refill, the cell's sentinel 5..13 after it).
extern std::int16_t matrix[4][4];
// Occupied flags by [row][column], 1..3: 0 free, 1 taken.
extern std::int16_t mat[4][4];

// Row (1..3) and column (1..3) of the cell of keypad digit `d` (1..9).
int cell_row(int d);
int cell_col(int d);
// The nine keypad digits in board order: 7 8 9 4 5 6 1 2 3.
extern const int kBoardOrder[9];
// True when the cell of digit `d` may take a move.
bool cell_free(int d);
// Stores `mark` (1 or 2) in the cell of digit `d` and marks it taken.
void place(int d, int mark);
// One winning line: its three cells by digit and its strike segment.
struct WinLine {
    int cells[3];
    int x1, y1, x2, y2;
};
// The first complete line through the cell of digit `d`, in that cell's test order, or null.
const WinLine* line_test(int d);
// True when all nine cells are taken (examined in board order, stops at the first free one).
bool full_test();
// Writes each cell's sentinel into `matrix`; leaves `mat` alone.
void refill();
// Sets all nine occupied flags to 0.
void clear_flags();

// --- board screen and move loop -------------------------------------------------------------
// Top-left corner of the mark of the cell of digit `d`.
int mark_x(int d);
int mark_y(int d);
// Draws the board screen: title, grid, key help, list help, input label. Leaves colour 2, font 0
// size 1.
void Swindow();
// Draws the marks from `matrix` in board order, magenta, font 0 size 2.
void subshow();
// The move loop; ends only when the program ends. Every start-over re-enters it at its start.
[[noreturn]] void submain();
// Beep, then green "Invalid key press" at (300, 400), font 0 size 1.
void invalid_key();

// "Control returns to the move loop, which starts over": abandons whatever runs (the stack
// unwinds to the move loop's outer level) and enters the move loop afresh. Never grows the stack.
[[noreturn]] void start_over();
// What start_over() throws; only submain catches it.
struct StartOver {};

// --- screens of other routines --------------------------------------------------------------
// Help screen; returns after redrawing the board and the marks, the closing key left waiting.
void HELP();
// Intro animation; ends by entering the move loop.
void animation();

// --- round end ------------------------------------------------------------------------------
// Win sequence after the strike line: `flag` 1 when the first player won, 0 when the second did.
// Returns the next turn, 0 (or hands over to the quit confirmation after the key 0).
std::int16_t Refresh(std::int16_t flag);
// The key read after the winner entry: R/r new board, 0 quit confirmation, else invalid key.
void sub_REFRESH(char ch);
// Full test after a move without a win; on a full board the unfinished-round sequence, which
// starts the move loop over. Returns only while a cell is free.
void result();
// Refill, then the board screen; returns 0, the next turn. Ignores `flag`.
std::int16_t Clear(std::int16_t flag);

// --- progress strip -------------------------------------------------------------------------
// The progress strip between rounds, at the game's pace (fill style left solid 8).
void graf();

// --- quit confirmation ----------------------------------------------------------------------
// "Meassage Box" with the YES/NO selector: YES ends the program (status 0), NO starts over.
[[noreturn]] void msgbox();

// --- winner records -------------------------------------------------------------------------
// One record of DATA.DAT: the winner's and the loser's name, each ending in a 0 byte.
struct winlist {
    char win[60];
    char loss[60];
};
typedef struct winlist wk;
// Size of one record; every read and write moves exactly one.
constexpr long SIZE = 120;
static_assert(sizeof(wk) == SIZE);
// The fixed path of the record file.
extern const char* const kRecordFile;
// The stream of the record file; open only within one operation of winbox or winlist.
extern DosFile* fs;
// Appends `w` as one record at a record boundary (a torn tail is cut first) and flushes it;
// false, with the whole records as they were, when it cannot be opened or written. Closes fs.
bool store_record(const wk* w);
// Reads the next whole record of fs into `w`; false at the end or on a short record.
bool read_record(wk* w);

// Winner entry dialog over the board screen; appends one record when the answer is Y.
void winbox();
// The winner list window: frame, heads and rule; leaves colour 4.
void winbox1();
// Lists the records ten to a page, then starts the move loop over.
[[noreturn]] void winlist();
