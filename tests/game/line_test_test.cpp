// The line test after a move: which line a move strikes, in its cell's order.
#include <gtest/gtest.h>

#include "game_rig.h"

namespace {

using namespace game_test;

struct Strike {
    int x1, y1, x2, y2;
};
constexpr Strike kTopRow{220, 170, 410, 170};
constexpr Strike kMiddleRow{235, 215, 400, 215};
constexpr Strike kBottomRow{235, 275, 400, 275};
constexpr Strike kLeftColumn{245, 150, 245, 300};
constexpr Strike kMiddleColumn{315, 150, 315, 300};
constexpr Strike kRightColumn{375, 150, 375, 300};
constexpr Strike kFalling{235, 150, 410, 300};
constexpr Strike kRising{390, 150, 220, 300};
const Strike kAll[] = {kTopRow,       kMiddleRow,   kBottomRow, kLeftColumn,
                       kMiddleColumn, kRightColumn, kFalling,   kRising};

bool same(const Strike& a, const Strike& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

struct LineCase {
    const char* name;
    const char* moves;  // keys, X first
    Strike struck;
    const char* marks;  // board order 7 8 9 4 5 6 1 2 3
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTest, StrikesTheFirstCompleteLineInTheCellsOrder) {
    const LineCase& c = GetParam();
    GamePc g(std::string("key ") + c.moves + "\n");
    // The script runs out in the win sequence, before any key comes: the strike is on screen.
    EXPECT_EQ(g.play(), 3);
    Picture s = g.screen();
    EXPECT_EQ(marks(s), c.marks);
    EXPECT_TRUE(shows_line(s, c.struck.x1, c.struck.y1, c.struck.x2, c.struck.y2, 3));
    // Only that line is struck: no other strike segment is cyan from end to end.
    for (const Strike& other : kAll) {
        if (same(other, c.struck)) continue;
        EXPECT_FALSE(shows_line(s, other.x1, other.y1, other.x2, other.y2, 3))
            << other.x1 << "," << other.y1;
    }
    // A win, never the unfinished round, even on the ninth move: no error beep.
    EXPECT_TRUE(g.tone_starts(2589).empty());
}

const LineCase kLineCases[] = {
    {"TopRow", "7 4 8 5 9", kTopRow, "XXXOO    "},
    {"MiddleRow", "4 7 5 8 6", kMiddleRow, "OO XXX   "},
    {"BottomRow", "1 7 2 8 3", kBottomRow, "OO    XXX"},
    {"LeftColumn", "7 8 4 5 1", kLeftColumn, "XO XO X  "},
    {"MiddleColumn", "8 7 5 4 2", kMiddleColumn, "OX OX  X "},
    {"RightColumn", "9 8 6 5 3", kRightColumn, " OX OX  X"},
    {"FallingDiagonal", "7 8 5 6 3", kFalling, "XO  XO  X"},
    {"RisingDiagonal", "9 8 5 6 1", kRising, " OX XOX  "},
    {"SecondPlayerWins", "7 4 8 5 1 6", kMiddleRow, "XX OOOX  "},
    // Two lines completed at once: the cell's order decides, on the ninth move.
    {"Cell7TopRowBeforeLeftColumn", "8 2 9 3 4 5 1 6 7", kTopRow, "XXXXOOXOO"},
    {"Cell5MiddleColumnBeforeMiddleRow", "8 1 2 3 4 7 6 9 5", kMiddleColumn, "OXOXXXOXO"},
    {"Cell1LeftColumnBeforeRisingDiagonal", "7 2 4 3 9 6 5 8 1", kLeftColumn, "XOXXXOXOO"},
};

INSTANTIATE_TEST_SUITE_P(Lines, LineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
