// The win sequence: the announcement, the winner entry dialog and the key after it.
#include <gtest/gtest.h>

#include "game_rig.h"

namespace {

using namespace game_test;
using pc::SoundEvent;

constexpr const char* kXWinsTopRow = "key 7 4 8 5 9\n";
constexpr const char* kOWinsMiddleRow = "key 7 4 8 5 1 6\n";

TEST(WinSequence, AnnouncesTheWinnerInPassesOfOneAndAHalfSecondsUntilAKey) {
    struct Case {
        const char* moves;
        const char* text;
        const char* marks;
    };
    for (Case c : {Case{kXWinsTopRow, "FIRST  PLAYER  IS  WINER", "XXXOO    "},
                   Case{kOWinsMiddleRow, "SECOND  PLAYER  IS  WINER", "XX OOOX  "}}) {
        // The key at 3700 falls into the third pass, which still runs to its end.
        GamePc g(std::string(c.moves) +
                 "wait 500\nshot shown\nwait 700\nshot blank\nwait 2500\nkey n\n");
        EXPECT_EQ(g.play(), 3);
        EXPECT_EQ(g.sounds(),
                  (std::vector<SoundEvent>{
                      {0, 200}, {1000, 0}, {1500, 200}, {2500, 0}, {3000, 200}, {4000, 0}}))
            << c.text;
        // The script ran out at the dialog's answer, taken after the last pass.
        EXPECT_EQ(g.now_ms(), 4500u);
        Picture shown = g.shot("shown");
        EXPECT_TRUE(shows_cells(shown, 50, 24, c.text)) << c.text;
        // The marks and the strike line stay on screen while the winner is announced.
        EXPECT_EQ(marks(shown), c.marks);
        EXPECT_TRUE(shows_text(shown, 30, 50, 3, 4, "DORVALEN GAME"));
        EXPECT_GT(count(shown, 220, 150, 410, 300, 3), 0);
        EXPECT_TRUE(shows_cells(g.shot("blank"), 50, 24, std::string(29, ' '))) << c.text;
        EXPECT_TRUE(shows_frame(g.screen(), 200, 350, "Meassage Box"));
    }
}

TEST(WinSequence, AKeyTypedAheadSkipsTheAnnouncementAndIsTakenByTheDialog) {
    // "y" ends the announcement before it starts and is discarded; "n" is the answer.
    GamePc g(std::string(kXWinsTopRow) + "key y n\nwait 100\nshot answered\nkey x\n");
    EXPECT_EQ(g.play(), 3);
    EXPECT_TRUE(g.tone_starts(200).empty());
    Picture answered = g.shot("answered");
    EXPECT_TRUE(shows_frame(answered, 200, 350, "Meassage Box"));
    EXPECT_TRUE(shows_text(answered, 210, 325, 1, 15, "The record is not save.."));
    EXPECT_FALSE(std::filesystem::exists(g.host(kDataFile)));
}

struct AnswerCase {
    const char* name;
    const char* keys;     // after the winning move, all typed ahead
    bool asks_for_names;  // the answer was Y
    bool waits_after;     // the dialog's caller still waits for its key at the end
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class DialogAnswer : public ::testing::TestWithParam<AnswerCase> {};

// The first key only ends the announcement; the second is the answer; a two-code key gives
// its 0 to the first read or to the answer, and its second code to the next read.
TEST_P(DialogAnswer, TheSecondCodeReadIsTheAnswer) {
    const AnswerCase& c = GetParam();
    GamePc g(std::string(kXWinsTopRow) + "key " + c.keys + "\n");
    EXPECT_EQ(g.play(), 3);
    Picture s = g.screen();
    if (c.waits_after) {
        EXPECT_TRUE(shows_frame(s, 200, 350, "Meassage Box"));
        EXPECT_EQ(shows_text(s, 210, 325, 1, 15, "The record is not save.."), !c.asks_for_names);
        EXPECT_EQ(shows_text(s, 210, 325, 1, 15, "Press Enter To Save This Record."),
                  c.asks_for_names);
    } else {
        // The code left waiting went to sub_REFRESH at once: invalid, strip, fresh board.
        EXPECT_EQ(g.tone_starts(2589), (std::vector<std::uint64_t>{0}));
        EXPECT_EQ(g.now_ms(), 150u + 1700u);
        EXPECT_TRUE(shows_board_screen(s));
    }
    EXPECT_FALSE(std::filesystem::exists(g.host(kDataFile)));
}

const AnswerCase kAnswerCases[] = {
    {"N", "n N", false, true},
    {"Esc", "n Esc", false, true},
    {"Enter", "n Enter", false, true},
    {"LowercaseYAsksForNames", "n y", true, true},
    {"UppercaseYAsksForNames", "Y Y", true, true},
    {"ArrowEndsTheAnnouncementItsScanCodeAnswers", "Up", false, true},
    {"ArrowAnswerLeavesItsScanCodeForTheNextRead", "n Left", false, false},
};

INSTANTIATE_TEST_SUITE_P(Answers, DialogAnswer, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WinSequence, TheDialogShowsItsTextsAndTheTypedNames) {
    GamePc g(std::string(kXWinsTopRow) + "key n y\ntext Ann\nkey Enter\ntext Bob\nkey Enter\n");
    EXPECT_EQ(g.play(), 3);
    Picture s = g.screen();
    EXPECT_TRUE(shows_frame(s, 200, 350, "Meassage Box"));
    EXPECT_TRUE(shows_text(s, 140, 230, 1, 15, " Press 'Y'to enter winer and losser name.."));
    EXPECT_TRUE(shows_text(s, 160, 250, 1, 15, "ENTER WINER NAME  :-"));
    EXPECT_TRUE(shows_text(s, 160, 280, 1, 15, "ENTER LOOSER NAME :-"));
    EXPECT_TRUE(shows_text(s, 210, 325, 1, 15, "Press Enter To Save This Record."));
    EXPECT_TRUE(shows_cells(s, 41, 16, "Ann"));
    EXPECT_TRUE(shows_cells(s, 41, 18, "Bob"));
    // Outside the frame the board and the strike stay.
    EXPECT_TRUE(shows_text(s, 30, 50, 3, 4, "DORVALEN GAME"));
    EXPECT_TRUE(shows_line(s, 220, 170, 410, 170, 3));
    EXPECT_EQ(g.read_file(kDataFile), record("Ann", "Bob"));
}

struct AfterCase {
    const char* name;
    const char* script;  // the key after the dialog, with "shot early" 400 ms in
    std::optional<int> exit_status;
    bool strip;  // the progress strip runs before the fresh board
    std::size_t beeps;
};
void PrintTo(const AfterCase& c, std::ostream* os) { *os << c.name; }

class KeyAfterEntry : public ::testing::TestWithParam<AfterCase> {};

// Every key gives a new round with the first player to move; only 0 first asks to quit.
TEST_P(KeyAfterEntry, LeadsToAFreshBoardWithTheFirstPlayerToMove) {
    const AfterCase& c = GetParam();
    GamePc g(std::string(kXWinsTopRow) + "key n n\n" + c.script +
             "wait 50\nshot after\nwait 9550\nkey 5\n");
    int status = g.play();
    EXPECT_EQ(g.tone_starts(2589).size(), c.beeps);
    Picture early = g.shot("early");
    Picture after = g.shot("after");
    if (c.strip) {
        // The strip has begun on a cleared screen (after the beep, when there is one).
        EXPECT_FALSE(shows_text(early, 30, 50, 3, 4, "DORVALEN GAME"));
        EXPECT_EQ(early.at(156, 216), 10);
        EXPECT_FALSE(shows_board_screen(after));
    } else {
        // The quit confirmation over the winner dialog and the struck board...
        EXPECT_TRUE(shows_text(early, 180, 250, 1, 15, "Are You Want To Sure Quit Game?"));
        EXPECT_TRUE(shows_line(early, 220, 170, 410, 170, 3));
        // ...and on NO the fresh board at once, without the strip.
        if (!c.exit_status) {
            EXPECT_TRUE(shows_board_screen(after));
            EXPECT_EQ(marks(after), "         ");
        }
    }
    if (c.exit_status) {
        EXPECT_EQ(status, *c.exit_status);
        return;
    }
    EXPECT_EQ(status, 3);
    EXPECT_EQ(g.now_ms(), 10000u);
    Picture s = g.screen();
    EXPECT_TRUE(shows_board_screen(s));
    EXPECT_EQ(marks(s), "    X    ");
}

const AfterCase kAfterCases[] = {
    {"UppercaseR", "key R\nwait 400\nshot early\n", std::nullopt, true, 0},
    {"LowercaseR", "key r\nwait 400\nshot early\n", std::nullopt, true, 0},
    {"OtherKeyIsInvalid", "key q\nwait 400\nshot early\n", std::nullopt, true, 1},
    {"ZeroAnsweredNo", "key 0\nwait 400\nshot early\nkey Enter\n", std::nullopt, false, 0},
    {"ZeroAnsweredYes", "key 0\nwait 400\nshot early\nkey Tab Enter\n", 0, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyAfterEntry, ::testing::ValuesIn(kAfterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WinSequence, RGivesTheStripThenAnEmptyBoard) {
    GamePc g(std::string(kXWinsTopRow) +
             "key n n R\nwait 1690\nshot strip\nwait 110\nshot board\n");
    EXPECT_EQ(g.play(), 3);
    EXPECT_TRUE(shows_strip(g.shot("strip")));
    Picture board = g.shot("board");
    EXPECT_TRUE(shows_board_screen(board));
    EXPECT_EQ(marks(board), "         ");
    EXPECT_EQ(g.now_ms(), 1800u);
}

}  // namespace
