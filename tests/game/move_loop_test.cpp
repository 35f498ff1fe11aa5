// The board screen and the move loop's dispatch of keys.
#include <gtest/gtest.h>

#include "game_rig.h"

namespace {

using namespace game_test;
using pc::SoundEvent;

TEST(BoardScreen, DrawsTitleGridHelpAndLabelButNoMarks) {
    GamePc g;
    EXPECT_EQ(g.play(), 3);
    Picture s = g.screen();
    EXPECT_TRUE(shows_board_screen(s));
    EXPECT_EQ(marks(s), "         ");
    // No outer border: just outside the grid's corners stays black.
    for (auto [x, y] : {std::pair{224, 190}, {401, 250}, {275, 149}, {350, 301}})
        EXPECT_EQ(s.at(x, y), 0) << x << "," << y;
    // Nothing waits in the input area.
    EXPECT_EQ(count(s, 300, 400, 600, 430, 2), 0);
}

TEST(MoveLoop, DigitsPlaceXAndOInTurnAtTheKeypadCells) {
    GamePc g("key 7 3 9 1 5\n");
    EXPECT_EQ(g.play(), 3);
    EXPECT_EQ(marks(g.screen()), "X X X O O");
}

TEST(MoveLoop, AKeyTypedBeforeTheLoopStartsIsItsFirstMove) {
    GamePc g("key 5\n");
    EXPECT_EQ(g.play(), 3);
    EXPECT_EQ(marks(g.screen()), "    X    ");
}

struct InvalidCase {
    const char* name;
    const char* script;
    int beeps;          // error beeps, 150 ms each
    bool text_left;     // "Invalid key press" still showing at the end
    const char* marks;  // board order 7 8 9 4 5 6 1 2 3
};
void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }

class InvalidKey : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidKey, BeepsSaysSoAndKeepsTheTurn) {
    const InvalidCase& c = GetParam();
    GamePc g(c.script);
    EXPECT_EQ(g.play(), 3);
    Picture s = g.screen();
    EXPECT_EQ(marks(s), c.marks);
    std::vector<SoundEvent> expected;
    for (int i = 0; i < c.beeps; ++i) {
        std::uint64_t at = 150u * static_cast<std::uint64_t>(i);
        expected.push_back({at, 2589});
        expected.push_back({at + 150, 0});
    }
    EXPECT_EQ(g.sounds(), expected);
    EXPECT_EQ(g.now_ms(), 150u * static_cast<std::uint64_t>(c.beeps));
    EXPECT_EQ(shows_text(s, 300, 400, 1, 2, "Invalid key press"), c.text_left);
    if (!c.text_left) {
        EXPECT_EQ(count(s, 300, 400, 600, 430, 2), 0);
    }
}

const InvalidCase kInvalidCases[] = {
    {"TakenCell", "key 7 7\n", 1, true, "X        "},
    {"CellTakenByTheOther", "key 7 5 7 5\n", 2, true, "X   O    "},
    {"TurnStaysAfterAnInvalidKey", "key 7 a 5\n", 1, false, "X   O    "},
    {"OtherLettersAndKeys", "key a k K x Space Enter Tab Backspace #\n", 9, true, "         "},
    {"LeftArrowIsTwoInvalidKeys", "key Left\n", 2, true, "         "},
    {"F1IsTwoInvalidKeys", "key F1 7\n", 2, false, "X        "},
};

INSTANTIATE_TEST_SUITE_P(Keys, InvalidKey, ::testing::ValuesIn(kInvalidCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MoveLoop, TheInvalidTextStaysUntilTheNextKeysErase) {
    // The text is drawn after the beep and erased only when the next key comes.
    GamePc g("key q\nwait 1000\nshot before\nwait 4000\nkey 5\n");
    EXPECT_EQ(g.play(), 3);
    EXPECT_EQ(g.now_ms(), 5000u);
    EXPECT_TRUE(shows_text(g.shot("before"), 300, 400, 1, 2, "Invalid key press"));
    Picture s = g.screen();
    EXPECT_EQ(count(s, 300, 400, 600, 430, 2), 0);
    EXPECT_EQ(marks(s), "    X    ");
}

TEST(MoveLoop, BothCasesOfSAndROpenTheirScreens) {
    struct Case {
        const char* key;
        bool list;  // the winner list window; otherwise the restart's fresh board
        std::size_t beeps;
    };
    // Del and Ins give 0 (an invalid key) and then 83 ('S') or 82 ('R').
    for (Case c : {Case{"s", true, 0}, Case{"S", true, 0}, Case{"Del", true, 1},
                   Case{"r", false, 0}, Case{"R", false, 0}, Case{"Ins", false, 1}}) {
        GamePc g(std::string("key 7 ") + c.key + "\n");
        EXPECT_EQ(g.play(), 3) << c.key;
        EXPECT_EQ(g.tone_starts(2589).size(), c.beeps) << c.key;
        Picture s = g.screen();
        if (c.list) {
            EXPECT_TRUE(shows_frame(s, 100, 380, "WINER LIST BOX")) << c.key;
        } else {
            EXPECT_TRUE(shows_board_screen(s)) << c.key;
            EXPECT_EQ(marks(s), "         ") << c.key;
        }
    }
}

}  // namespace
