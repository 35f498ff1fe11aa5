// Text at the cursor over the graphics screen, and line input.
#include "screen/console.h"

#include <gtest/gtest.h>

#include <cstring>

#include "rig/testing.h"
#include "screen/graph.h"

namespace {

using pc::SoundEvent;
using pc::testing::count_colour;
using pc::testing::HeadlessPc;

// Cell (c, r) spans x 8(c-1)..8c-1 and y 16(r-1)..16r-1.
int cell_left(int column) { return 8 * (column - 1); }
int cell_top(int row) { return 16 * (row - 1); }

int lit_in_cell(HeadlessPc& pc, int column, int row, int colour) {
    return count_colour(pc.pc().fb(), cell_left(column), cell_top(row), cell_left(column) + 7,
                        cell_top(row) + 15, colour);
}

TEST(ConsoleText, PaintsWholeCellsAtTheCursor) {
    HeadlessPc pc;
    setfillstyle(1, 4);
    bar(0, 0, 639, 479);  // red everywhere
    gotoxy(50, 24);
    con_printf("%s", "A ");
    // Both cells are painted whole: glyph in light grey, the rest black; nothing red is left.
    for (int column : {50, 51}) EXPECT_EQ(lit_in_cell(pc, column, 24, 4), 0) << column;
    EXPECT_GT(lit_in_cell(pc, 50, 24, 7), 0);
    EXPECT_EQ(lit_in_cell(pc, 51, 24, 7), 0);       // a blank erases
    EXPECT_EQ(lit_in_cell(pc, 52, 24, 4), 8 * 16);  // the next cell is untouched
    EXPECT_EQ(lit_in_cell(pc, 49, 24, 4), 8 * 16);

    // puts ends the line: the next text starts at column 1 of the next row.
    gotoxy(10, 3);
    con_puts("x");
    con_printf("y");
    EXPECT_GT(lit_in_cell(pc, 1, 4, 7), 0);
    EXPECT_EQ(lit_in_cell(pc, 11, 3, 4), 8 * 16);
}

TEST(ConsoleText, RunsOnPastTheLastColumnToTheNextRow) {
    HeadlessPc pc;
    gotoxy(80, 5);
    con_printf("ab");
    EXPECT_GT(lit_in_cell(pc, 80, 5, 7), 0);
    EXPECT_GT(lit_in_cell(pc, 1, 6, 7), 0);
}

struct LineCase {
    const char* name;
    const char* script;
    std::size_t size;
    const char* line;
    int beeps;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineInput : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineInput, DeliversTheLineWithoutItsEnd) {
    const LineCase& c = GetParam();
    HeadlessPc pc(c.script);
    char buffer[80];
    std::memset(buffer, 'Z', sizeof buffer);
    gotoxy(41, 16);
    auto status = pc.run([&] { con_gets(buffer, c.size); });
    EXPECT_EQ(status, std::nullopt);
    EXPECT_STREQ(buffer, c.line);
    // Nothing is stored beyond the buffer's end.
    for (std::size_t i = c.size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'Z') << i;
    int beeps = 0;
    for (const SoundEvent& e : pc.sounds()) beeps += e.hz == 2589 ? 1 : 0;
    EXPECT_EQ(beeps, c.beeps);
    // The echo shows the stored characters, and only those.
    std::size_t shown = std::strlen(c.line);
    for (std::size_t i = 0; i < shown; ++i) {
        EXPECT_EQ(lit_in_cell(pc, 41 + static_cast<int>(i), 16, 4), 0);
    }
    for (int column = 41 + static_cast<int>(shown); column < 80; ++column) {
        ASSERT_EQ(lit_in_cell(pc, column, 16, 7), 0) << c.name << " column " << column;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineInput,
    ::testing::Values(
        LineCase{"plain", "text Ann\nkey Enter\n", 60, "Ann", 0},
        LineCase{"empty", "key Enter\n", 60, "", 0},
        LineCase{"backspace", "text Anx\nkey Backspace\ntext n\nkey Enter\n", 60, "Ann", 0},
        LineCase{"backspace at start", "key Backspace Backspace\ntext B\nkey Enter\n", 60, "B", 0},
        LineCase{"two-code keys ignored", "key Left\ntext B\nkey F12 Enter\n", 60, "B", 0},
        LineCase{"bounded", "text abcdef\nkey Enter\n", 4, "abc", 3},
        LineCase{"bounded, then erased", "text abcd\nkey Backspace\ntext x\nkey Enter\n", 4, "abx",
                 1}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(LineInputBeep, IsTheErrorBeepOnTheClock) {
    HeadlessPc pc("text abc\nkey Enter\n");
    char buffer[3];
    pc.run([&] { con_gets(buffer, sizeof buffer); });
    EXPECT_EQ(pc.sounds(), (std::vector<SoundEvent>{{0, 2589}, {150, 0}}));
}

}  // namespace
