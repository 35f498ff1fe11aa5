// The help screen: its layout, the banner blinking to a rising tone, and the key that ends it
// left for the move loop, which keeps the turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/window/sound/tone.h"
#include "game.h"
#include "game_rig.h"
#include "pc/machine.h"

namespace game_test {
namespace {

using pc::SoundEvent;

// Esc at once; snapshots with the banner on and off; a digit ends the third blink.
TEST(HelpScreen, ShowsItsInstructionsAndBlinksTheBannerToARisingTone) {
    GamePc g("key Esc\nwait 250\nshot help_on\nwait 500\nshot help_off\nwait 1500\nkey 5\n");
    EXPECT_EQ(g.play(), 3);

    Picture on = g.shot("help_on");
    struct Text {
        int x, y;
        const char* text;
        int colour, size;
    };
    const Text texts[] = {
        {50, 25, "THE INSTRUCTIONS TO PLAY THE GAME", 14, 2},
        {380, 100, "X", 5, 2},
        {387, 118, "O", 5, 2},
        {220, 185, "7   8   9", 1, 2},
        {220, 225, "4   5   6", 1, 2},
        {220, 275, "1   2   3", 1, 2},
        {50, 90, "[*]   Two players must need to play this game.", 0, 1},
        {50, 105, "[*]   First player holds the simbol of      .", 0, 1},
        {50, 120, "[*]   Second player holds the simbol of      .", 0, 1},
        {50, 320, "[*]   Which player creats a straight line into the box, he is the winer.", 0, 1},
        {50, 335, "[*]   To restart the game as fresh, press  `R'.", 0, 1},
        {50, 350, "[*]   press  `0' (zero)  to exit the game.", 0, 1},
        {330, 460, "press any key to return back into game", 0, 1},
        {150, 150, "The Keywords which contains the value of puzzle box", 4, 1},
    };
    for (const Text& t : texts)
        EXPECT_TRUE(shows_text(on, t.x, t.y, t.size, t.colour, t.text)) << t.text;
    // The keypad grid in black, on the light-grey screen.
    for (int y = 170; y <= 300; ++y) {
        EXPECT_EQ(on.at(250, y), 0) << y;
        EXPECT_EQ(on.at(320, y), 0) << y;
    }
    for (int x = 200; x <= 375; ++x) {
        EXPECT_EQ(on.at(x, 210), 0) << x;
        EXPECT_EQ(on.at(x, 260), 0) << x;
    }
    EXPECT_EQ(on.at(0, 0), 7);
    EXPECT_EQ(on.at(639, 479), 7);

    // The banner: light green from (125, 400), wholly inside the erase bar.
    int banner = count(on, 123, 398, 520, 435, 10);
    EXPECT_GT(banner, 0);
    EXPECT_EQ(count(on, 0, 0, 639, 479, 10), banner);
    EXPECT_EQ(on.at(125 + 16 * 24, 400), 7) << "banner longer than 24 characters";

    Picture off = g.shot("help_off");
    EXPECT_EQ(count(off, 123, 398, 520, 435, 7), (520 - 123 + 1) * (435 - 398 + 1));
    EXPECT_TRUE(shows_text(off, 50, 25, 2, 14, "THE INSTRUCTIONS TO PLAY THE GAME"));

    // One blink a second, 15 Hz higher each; the tone ends with the screen.
    EXPECT_EQ(g.sounds(), (std::vector<SoundEvent>{{0, 50}, {1000, 65}, {2000, 80}, {3000, 0}}));
    EXPECT_EQ(g.pc().pc().tone(), 0);
    EXPECT_EQ(g.now_ms(), 3000u);
    EXPECT_TRUE(shows_board_screen(g.pc()));
    EXPECT_EQ(marks(g.pc()), "    X    ");
}

// The tone has no upper limit: it keeps rising a step a second past the speaker's range, where
// the speaker is silent, and the screen's end still stops it.
TEST(HelpScreen, ToneRisesPastTheSpeakersRange) {
    HeadlessPc pc("key Esc\nwait 1400000\nkey 1\n");
    EXPECT_EQ(play(pc), 3);
    const std::vector<SoundEvent>& log = pc.sounds();
    ASSERT_EQ(log.size(), 1401u);
    for (std::size_t n = 0; n < 1400; ++n) {
        ASSERT_EQ(log[n], (SoundEvent{1000 * n, static_cast<int>(50 + 15 * n)})) << n;
    }
    EXPECT_EQ(log.back(), (SoundEvent{1400000, 0}));
    EXPECT_GT(log[1399].hz, pc::ToneGenerator::kHighestHz);
    EXPECT_EQ(marks(pc), "      X  ");
}

// A key already waiting when the screen is drawn ends it before the first blink, unread.
TEST(HelpScreen, AKeyAlreadyWaitingEndsItBeforeTheFirstBlink) {
    HeadlessPc pc("key 5\n");
    zero_board();
    auto status = pc.run([] { HELP(); });
    EXPECT_FALSE(status.has_value());
    EXPECT_TRUE(pc.sounds().empty());  // no banner, no tone
    EXPECT_EQ(pc.now_ms(), 0u);
    EXPECT_TRUE(shows_board_screen(pc));
    ASSERT_EQ(pc.pc().keys().size(), 1u);
    EXPECT_EQ(pc.pc().keys().front(), '5');
}

// The key that leaves the help screen is the move loop's next command, for the same player.
TEST(HelpScreen, TheClosingKeyIsTheNextCommandOfTheSamePlayer) {
    struct Case {
        const char* name;
        const char* script;
        const char* marks;
        std::uint64_t end_ms;
        std::vector<SoundEvent> sounds;
    };
    const Case cases[] = {
        {"first player's digit",
         "key Esc\nwait 500\nkey 5",
         "    X    ",
         1000,
         {{0, 50}, {1000, 0}}},
        {"second player's digit",
         "key 7 Esc\nwait 1500\nkey 5",
         "X   O    ",
         2000,
         {{0, 50}, {1000, 65}, {2000, 0}}},
        {"digit of a taken cell",
         "key 7 Esc\nwait 500\nkey 7",
         "X        ",
         1150,
         {{0, 50}, {1000, 0}, {1000, 2589}, {1150, 0}}},
        {"second player after a taken cell",
         "key 7 Esc\nwait 500\nkey 7 8",
         "XO       ",
         1150,
         {{0, 50}, {1000, 0}, {1000, 2589}, {1150, 0}}},
        {"Esc opens it again",
         "key Esc\nwait 500\nkey Esc\nwait 1000\nkey 1",
         "      X  ",
         2000,
         {{0, 50}, {1000, 0}, {1000, 50}, {2000, 0}}},
    };
    for (const Case& c : cases) {
        HeadlessPc pc(c.script);
        EXPECT_EQ(play(pc), 3) << c.name;
        EXPECT_EQ(marks(pc), c.marks) << c.name;
        EXPECT_EQ(pc.now_ms(), c.end_ms) << c.name;
        EXPECT_EQ(pc.sounds(), c.sounds) << c.name;
    }
}

TEST(HelpScreen, ZeroOnLeavingOpensTheQuitConfirmationOverTheBoard) {
    HeadlessPc pc("key Esc\nwait 500\nkey 0\n");
    EXPECT_EQ(play(pc), 3);
    EXPECT_TRUE(shows_frame(pc, 200, 350, "Meassage Box"));
    EXPECT_TRUE(shows_text(pc, 30, 50, 3, 4, "DORVALEN GAME"));
    EXPECT_EQ(pc.pc().tone(), 0);
}

}  // namespace
}  // namespace game_test
