// The nine cells, the eight winning lines and the order in which a move tests them.
#include "game.h"

std::int16_t matrix[4][4];
std::int16_t mat[4][4];

const int kBoardOrder[9] = {7, 8, 9, 4, 5, 6, 1, 2, 3};

namespace {

enum Line {
    kTopRow,
    kMiddleRow,
    kBottomRow,
    kLeftColumn,
    kMiddleColumn,
    kRightColumn,
    kFalling,
    kRising,
    kNone = -1
};

// The top row's strike is longer than the other two rows'; columns span the whole grid.
const WinLine kLines[8] = {
    {{7, 8, 9}, 220, 170, 410, 170},  // top row
    {{4, 5, 6}, 235, 215, 400, 215},  // middle row
    {{1, 2, 3}, 235, 275, 400, 275},  // bottom row
    {{7, 4, 1}, 245, 150, 245, 300},  // left column
    {{8, 5, 2}, 315, 150, 315, 300},  // middle column
    {{9, 6, 3}, 375, 150, 375, 300},  // right column
    {{7, 5, 3}, 235, 150, 410, 300},  // falling diagonal
    {{9, 5, 1}, 390, 150, 220, 300},  // rising diagonal
};

// Lines through each cell, by digit, in the order a move there tests them.
const int kTestOrder[10][4] = {
    {kNone, kNone, kNone, kNone},
    {kLeftColumn, kRising, kBottomRow, kNone},       // 1
    {kBottomRow, kMiddleColumn, kNone, kNone},       // 2
    {kBottomRow, kRightColumn, kFalling, kNone},     // 3
    {kLeftColumn, kMiddleRow, kNone, kNone},         // 4
    {kMiddleColumn, kMiddleRow, kFalling, kRising},  // 5
    {kRightColumn, kMiddleRow, kNone, kNone},        // 6
    {kTopRow, kLeftColumn, kFalling, kNone},         // 7
    {kTopRow, kMiddleColumn, kNone, kNone},          // 8
    {kTopRow, kRightColumn, kRising, kNone},         // 9
};

std::int16_t& mark_of(int d) { return matrix[cell_row(d)][cell_col(d)]; }

}  // namespace

int cell_row(int d) { return 3 - (d - 1) / 3; }
int cell_col(int d) { return (d - 1) % 3 + 1; }

bool cell_free(int d) { return mat[cell_row(d)][cell_col(d)] == 0; }

void place(int d, int mark) {
    mark_of(d) = static_cast<std::int16_t>(mark);
    mat[cell_row(d)][cell_col(d)] = 1;
}

// Cells are compared with one another, not with the mover's mark: every line tested holds the
// cell just marked, and an empty cell never holds 1 or 2.
const WinLine* line_test(int d) {
    for (int line : kTestOrder[d]) {
        if (line == kNone) break;
        const WinLine& l = kLines[line];
        if (mark_of(l.cells[0]) == mark_of(l.cells[1]) &&
            mark_of(l.cells[1]) == mark_of(l.cells[2]))
            return &l;
    }
    return nullptr;
}

bool full_test() {
    for (int d : kBoardOrder) {
        if (cell_free(d)) return false;
    }
    return true;
}

void refill() {
    for (int row = 1; row <= 3; ++row) {
        for (int col = 1; col <= 3; ++col)
            matrix[row][col] = static_cast<std::int16_t>(5 + 3 * (row - 1) + (col - 1));
    }
}

void clear_flags() {
    for (int row = 1; row <= 3; ++row) {
        for (int col = 1; col <= 3; ++col) mat[row][col] = 0;
    }
}
