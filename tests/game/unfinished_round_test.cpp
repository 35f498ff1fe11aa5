// A board filled without a win, and the restart keys.
#include <gtest/gtest.h>

#include "game_rig.h"

namespace {

using namespace game_test;
using pc::SoundEvent;

// X on 5 9 2 4 7 and O on 1 3 8 6: nine marks, no line.
constexpr const char* kFullBoard = "key 5 1 9 3 2 8 4 6 7\n";

TEST(UnfinishedRound, BeepsThenBlinksItsMessageUntilAKey) {
    // Blink passes start at 150 ms and last 600: 500 shown, 100 gone. The key at 2000 comes in
    // the fourth pass, which runs to its end at 2550; the strip then takes 1.7 s.
    GamePc g(std::string(kFullBoard) +
             "wait 400\nshot shown\nwait 300\nshot gone\nwait 1300\nkey 3\n");
    EXPECT_EQ(g.play(), 3);
    EXPECT_EQ(g.sounds(), (std::vector<SoundEvent>{{0, 2589}, {150, 0}}));
    EXPECT_EQ(g.now_ms(), 2550u + 1700u);

    Picture shown = g.shot("shown");
    EXPECT_TRUE(
        shows_text(shown, 250, 400, 1, 2, "Incomplite game press any key to reset the game"));
    EXPECT_EQ(marks(shown), "XOXXXOOXO");  // the full board stays in view
    Picture gone = g.shot("gone");
    // The erase bar reaches the screen's right edge and spares the label on its left.
    EXPECT_EQ(count(gone, 240, 390, 639, 410, 2), 0);
    EXPECT_EQ(count(gone, 240, 390, 639, 410, 0), 400 * 21);
    EXPECT_TRUE(shows_text(gone, 50, 400, 1, 2, "ENTER  VALUE :"));

    // The key that ended the blinking is the first move of the new round.
    Picture s = g.screen();
    EXPECT_TRUE(shows_board_screen(s));
    EXPECT_EQ(marks(s), "        X");
}

TEST(UnfinishedRound, EscEndingTheBlinkingOpensTheHelpScreenOnTheFreshBoard) {
    GamePc g(std::string(kFullBoard) + "wait 1000\nkey Esc\n");
    EXPECT_EQ(g.play(), 3);
    // The help screen's grey background, over the board drawn a moment before.
    EXPECT_EQ(g.screen().at(0, 0), 7);
}

TEST(UnfinishedRound, AWinOnTheLastCellIsAWin) {
    GamePc g("key 8 2 9 3 4 5 1 6 7\n");
    EXPECT_EQ(g.play(), 3);
    EXPECT_TRUE(g.tone_starts(2589).empty());
    EXPECT_FALSE(
        shows_text(g.screen(), 250, 400, 1, 2, "Incomplite game press any key to reset the game"));
}

TEST(Restart, InTheSecondPlayersTurnGivesAnEmptyBoardAndTheFirstPlayer) {
    // X 7, O 4, X 8, then R while O is to move. Afterwards X 9 does not complete the old top
    // row, and O 1 follows.
    GamePc g("key 7 4 8 R\nwait 100\nshot strip\nwait 1700\nkey 9 1\n");
    EXPECT_EQ(g.play(), 3);
    Picture strip = g.shot("strip");
    EXPECT_FALSE(shows_text(strip, 30, 50, 3, 4, "DORVALEN GAME"));
    EXPECT_EQ(strip.at(155, 215), 10);
    Picture s = g.screen();
    EXPECT_TRUE(shows_board_screen(s));
    EXPECT_EQ(marks(s), "  X   O  ");
    EXPECT_FALSE(shows_line(s, 220, 170, 410, 170, 3));
    EXPECT_TRUE(g.tone_starts(200).empty());
    EXPECT_TRUE(g.tone_starts(2589).empty());
    EXPECT_EQ(g.now_ms(), 1800u);
}

}  // namespace
