// The intro: its timeline on the virtual clock, the trails of its circles, the banner in its
// band, and a key at any moment handed to the move loop as its first command.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "game.h"
#include "game_rig.h"
#include "pc/machine.h"
#include "screen/graph.h"

namespace game_test {
namespace {

namespace fs = std::filesystem;

// Moments of the intro without a key, in ms from its start.
constexpr std::uint64_t kPhase1 = 1000;  // the white screen has stood a second
constexpr std::uint64_t kBanner = 1000 + 375 * 9;
constexpr std::uint64_t kPhase2 = kBanner + 3 * 1200 + 500;
constexpr std::uint64_t kCredits = kPhase2 + 195 * 20;
constexpr std::uint64_t kBoard = kCredits + 1000;
static_assert(kBoard == 13375);

// The intro, then the move loop, from a board as at program start.
int play_intro(HeadlessPc& pc) {
    zero_board();
    return pc.run([] { animation(); }).value_or(-1);
}

// Pixels of the radius-50 outline around (cx, cy) on the screen that are not `colour`.
int circle_misses(const Picture& image, int cx, int cy, int colour) {
    pc::Framebuffer outline;
    outline.draw_circle(cx, cy, 50, 1);
    int misses = 0;
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        for (int x = 0; x < pc::kScreenWidth; ++x)
            misses += outline.at(x, y) == 1 && image.at(x, y) != colour;
    }
    return misses;
}

// Key-script lines that take snapshots at the given moments and type `key` at the end.
std::string shots_at(const std::vector<std::pair<std::uint64_t, const char*>>& moments,
                     std::uint64_t key_ms, const char* key) {
    std::string script;
    std::uint64_t now = 0;
    for (auto [at, name] : moments) {
        script += "wait " + std::to_string(at - now) + "\nshot " + name + "\n";
        now = at;
    }
    return script + "wait " + std::to_string(key_ms - now) + "\nkey " + key + "\n";
}

TEST(Intro, PlaysItsWholeTimelineWithoutAKey) {
    GamePc g(shots_at({{kPhase1 - 1, "white"},
                       {kBanner - 1, "phase1"},
                       {kBanner + 100, "wiped"},
                       {kBanner + 500, "banner"},
                       {kPhase2 - 1, "banner_last"},
                       {kCredits - 1, "phase2"},
                       {kBoard - 1, "credits"}},
                      kBoard, "7"));
    EXPECT_EQ(play_intro(g.pc()), 3);

    // The board comes at 13.375 s and takes the digit, typed after the intro, as its first move.
    EXPECT_EQ(g.now_ms(), kBoard);
    EXPECT_TRUE(shows_board_screen(g.pc()));
    EXPECT_EQ(marks(g.pc()), "X        ");
    EXPECT_TRUE(g.sounds().empty());

    Picture white = g.shot("white");
    EXPECT_EQ(count(white, 0, 0, 639, 479, 15), 640 * 480);

    // Phase 1: black trails from the first to the last position and not a frame beyond.
    Picture phase1 = g.shot("phase1");
    EXPECT_EQ(circle_misses(phase1, 120, 55, 0), 0);
    EXPECT_EQ(circle_misses(phase1, 500, 55, 0), 0);
    EXPECT_EQ(circle_misses(phase1, 494, 429, 0), 0);
    EXPECT_EQ(circle_misses(phase1, 126, 429, 0), 0);
    EXPECT_GT(circle_misses(phase1, 119, 54, 0), 0);
    EXPECT_GT(circle_misses(phase1, 495, 430, 0), 0);
    EXPECT_GT(circle_misses(phase1, 125, 430, 0), 0);
    EXPECT_EQ(count(phase1, 0, 0, 639, 479, 15) + count(phase1, 0, 0, 639, 479, 0), 640 * 480);

    // The banner: its band wiped white, trails outside it kept; the text inside the band.
    Picture wiped = g.shot("wiped");
    EXPECT_EQ(count(wiped, 90, 235, 639, 265, 15), 550 * 31);
    int changed_outside = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            bool in_band = x >= 90 && y >= 235 && y <= 265;
            changed_outside += !in_band && wiped.at(x, y) != phase1.at(x, y);
        }
    }
    EXPECT_EQ(changed_outside, 0);
    for (const char* name : {"banner", "banner_last"}) {
        Picture banner = g.shot(name);
        int inside = count(banner, 90, 235, 639, 265, 9);
        EXPECT_GT(inside, 200) << name;
        EXPECT_EQ(count(banner, 0, 0, 639, 479, 9), inside) << name;
        EXPECT_EQ(inside + count(banner, 90, 235, 639, 265, 15), 550 * 31) << name;
    }

    // Phase 2 on a white screen again: red trails from the first to the last position.
    Picture phase2 = g.shot("phase2");
    EXPECT_EQ(circle_misses(phase2, 320, 40, 4), 0);
    EXPECT_EQ(circle_misses(phase2, 130, 230, 4), 0);
    EXPECT_EQ(circle_misses(phase2, 320, 428, 4), 0);
    EXPECT_EQ(circle_misses(phase2, 518, 230, 4), 0);
    EXPECT_GT(circle_misses(phase2, 320, 430, 4), 0);
    EXPECT_GT(circle_misses(phase2, 520, 230, 4), 0);
    EXPECT_EQ(count(phase2, 0, 0, 639, 479, 15) + count(phase2, 0, 0, 639, 479, 4), 640 * 480);

    // The credits in black at the top right, each within the screen.
    Picture credits = g.shot("credits");
    EXPECT_EQ(count(phase2, 385, 6, 639, 27, 0), 0);
    EXPECT_TRUE(shows_text(credits, 385, 6, 1, 0, "Made with C++20, g++ and CMake"));
    EXPECT_TRUE(shows_text(credits, 385, 20, 1, 0, "Graphics and sound by SDL2"));
    EXPECT_EQ(count(credits, 0, 0, 639, 479, 0),
              count(credits, 385, 6, 639, 13, 0) + count(credits, 385, 20, 639, 27, 0));
    EXPECT_EQ(circle_misses(credits, 518, 230, 4), 0);
}

// Without the triplex font the bitmap font stands in, and the banner still keeps to its band.
TEST(Intro, BannerKeepsToItsBandWithoutTheStrokeFont) {
    GamePc g("wait " + std::to_string(kBanner + 500) + "\nshot banner\n", false);
    fs::path dir = g.host("WINDOWS/Dorvalen");
    fs::create_directories(dir);
    fs::copy_file(pc::testing::support_dir() / "EGAVGA.bgi", dir / "EGAVGA.BGI");
    zero_board();
    auto status = g.pc().run([] {
        int driver = 0, mode = 0;
        initgraph(&driver, &mode, "c:\\WINDOWS/Dorvalen/");
        animation();
    });
    EXPECT_EQ(status, 3);  // the script ends at the first key test of phase 2
    EXPECT_EQ(g.now_ms(), kPhase2);
    Picture banner = g.shot("banner");
    int inside = count(banner, 90, 235, 639, 265, 9);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(count(banner, 0, 0, 639, 479, 9), inside);
}

// A key at any moment of the intro: the intro moves on to the move loop at its next key test,
// and the move loop reads the key as its first command.
TEST(Intro, AKeyHandsOverToTheMoveLoopAtTheNextKeyTest) {
    enum class Then { Move, Help, Quit };
    struct Case {
        const char* name;
        std::uint64_t key_ms;
        const char* key;
        std::uint64_t board_ms;
        Then then;
        const char* marks;
    };
    const Case cases[] = {
        {"before the white screen", 0, "7", kPhase1, Then::Move, "X        "},
        {"in the white second", 400, "9", kPhase1, Then::Move, "  X      "},
        {"in phase 1", 2000, "5", 2008, Then::Move, "    X    "},  // frames every 9 ms
        {"Esc in phase 1", 3000, "Esc", 3007, Then::Help, ""},
        {"in the banner", 5000, "1", kPhase2, Then::Move, "      X  "},
        {"0 in the banner", 7000, "0", kPhase2, Then::Quit, ""},
        {"in phase 2", 10000, "3", 10015, Then::Move, "        X"},  // frames every 20 ms
        {"Esc in phase 2", 9000, "Esc", 9015, Then::Help, ""},
        {"in the credits", kCredits + 500, "6", kBoard, Then::Move, "     X   "},
    };
    for (const Case& c : cases) {
        HeadlessPc pc("wait " + std::to_string(c.key_ms) + "\nkey " + c.key + "\n");
        EXPECT_EQ(play_intro(pc), 3) << c.name;
        EXPECT_EQ(pc.now_ms(), c.board_ms) << c.name;
        switch (c.then) {
            case Then::Move:
                EXPECT_TRUE(shows_board_screen(pc)) << c.name;
                EXPECT_EQ(marks(pc), c.marks) << c.name;
                break;
            case Then::Help:
                // The help screen is up and waits for a key to end its first blink.
                EXPECT_EQ(pc.pixel(0, 0), 7) << c.name;
                EXPECT_TRUE(shows_text(pc, 50, 25, 2, 14, "THE INSTRUCTIONS TO PLAY THE GAME"))
                    << c.name;
                break;
            case Then::Quit:
                EXPECT_TRUE(shows_frame(pc, 200, 350, "Meassage Box")) << c.name;
                EXPECT_TRUE(shows_text(pc, 30, 50, 3, 4, "DORVALEN GAME")) << c.name;
                break;
        }
    }
}

}  // namespace
}  // namespace game_test
