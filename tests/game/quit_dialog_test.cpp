// The quit confirmation: its picture, the YES/NO keys, and the round that goes on after NO.
#include <gtest/gtest.h>

#include "game_rig.h"

namespace {

using namespace game_test;

TEST(QuitDialog, AsksOverTheBoardWithNoSelected) {
    GamePc g("key 7 0\nwait 100\nshot dialog\nkey Enter\n");
    EXPECT_EQ(g.play(), 3);
    Picture s = g.shot("dialog");
    EXPECT_TRUE(shows_frame(s, 200, 350, "Meassage Box"));
    EXPECT_TRUE(shows_text(s, 180, 250, 1, 15, "Are You Want To Sure Quit Game?"));
    EXPECT_TRUE(shows_text(s, 210, 310, 1, 15, "Press TAB To Select Option."));
    EXPECT_TRUE(shows_text(s, 210, 325, 1, 15, "Press Enter To Select Choice."));
    EXPECT_TRUE(shows_text(s, 410, 278, 2, 2, "NO"));
    EXPECT_TRUE(shows_text(s, 340, 282, 1, 2, "YES"));
    // The board stays in view around the frame.
    EXPECT_TRUE(shows_text(s, 30, 50, 3, 4, "DORVALEN GAME"));
    EXPECT_TRUE(shows_text(s, 25, 470, 1, 14, "Press `S' To Show the Winer List"));
}

struct QuitCase {
    const char* name;
    const char* answer;
    bool quits;
};
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class QuitAnswer : public ::testing::TestWithParam<QuitCase> {};

// Asked while the second player is to move: NO brings the board back, marks and all, with the
// first player to move; YES closes graphics and ends with status 0.
TEST_P(QuitAnswer, YesEndsTheGameNoStartsTheLoopOver) {
    const QuitCase& c = GetParam();
    GamePc g(std::string("key 7 0 ") + c.answer + " 5\n");
    int status = g.play();
    if (c.quits) {
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(g.pc().pc().graphics_open());
        return;
    }
    EXPECT_EQ(status, 3);
    Picture s = g.screen();
    EXPECT_TRUE(shows_board_screen(s));
    EXPECT_EQ(marks(s), "X   X    ");
}

const QuitCase kQuitCases[] = {
    {"Enter", "Enter", false},
    {"TabEnter", "Tab Enter", true},
    {"TabTabEnter", "Tab Tab Enter", false},
    {"UppercaseK", "K Enter", true},
    {"LowercaseK", "k Enter", false},
    {"LeftArrow", "Left Enter", true},
    {"LeftArrowFromYes", "Tab Left Enter", true},
    {"RightArrow", "Right Enter", false},
    {"RightArrowFromYes", "Tab Right Enter", false},
    {"OtherKeyInYes", "Tab Space Enter", false},
    {"EscInYes", "Tab Esc Enter", false},
    {"DigitInNo", "5 Enter", false},
};

INSTANTIATE_TEST_SUITE_P(Keys, QuitAnswer, ::testing::ValuesIn(kQuitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
