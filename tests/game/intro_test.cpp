// The intro: its timeline on the virtual clock, the trails of its circles, the banner in its
// band, and a key at any moment handed to the move loop as its first command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "game/game.h"
#include "game_rig.h"
#include "screen/graph.h"
#include "screen/machine.h"
#include "support/png_read.h"

namespace game_test {
namespace {

namespace fs = std::filesystem;
using pc::testing::PngImage;

// Moments of the intro without a key, in ms from its start.
constexpr std::uint64_t kPhase1 = 1000;  // the white screen has stood a second
constexpr std::uint64_t kBanner = 1000 + 375 * 9;
constexpr std::uint64_t kPhase2 = kBanner + 3 * 1200 + 500;
constexpr std::uint64_t kCredits = kPhase2 + 195 * 20;
constexpr std::uint64_t kBoard = kCredits + 1000;
static_assert(kBoard == 13375);

// A folder of snapshots, removed with its rig.
struct ShotsFolder {
    ShotsFolder() {
        std::string pattern = (fs::temp_directory_path() / "dorvalen-shots-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a shots folder");
        path = pattern;
    }
    ~ShotsFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// A rig whose snapshots go to a folder of its own.
struct ShotRig {
    explicit ShotRig(const std::string& script, bool with_font = true)
        : pc(script, options(dir.path, with_font)) {}
    static HeadlessPc::Options options(const fs::path& shots, bool with_font) {
        HeadlessPc::Options o;
        o.shots_dir = shots;
        o.installed = with_font;
        return o;
    }
    PngImage shot(const std::string& name) {
        PngImage image;
        std::string error;
        EXPECT_TRUE(pc::testing::read_png(dir.path / (name + ".png"), image, error))
            << name << ": " << error;
        return image;
    }
    ShotsFolder dir;  // outlives pc, which writes exit.png when it ends
    HeadlessPc pc;
};

// The intro, then the move loop, from a board as at program start.
int play_intro(HeadlessPc& pc) {
    zero_board();
    return pc.run([] { animation(); }).value_or(-1);
}

int count_in(const PngImage& image, int left, int top, int right, int bottom, int colour) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) n += image.index_at(x, y) == colour;
    }
    return n;
}

// Pixels of the radius-50 outline around (cx, cy) on the screen that are not `colour`.
int circle_misses(const PngImage& image, int cx, int cy, int colour) {
    pc::Framebuffer outline;
    outline.draw_circle(cx, cy, 50, 1);
    int misses = 0;
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        for (int x = 0; x < pc::kScreenWidth; ++x)
            misses += outline.at(x, y) == 1 && image.index_at(x, y) != colour;
    }
    return misses;
}

// True when every glyph pixel of the font-0 text at (x, y), size 1, is `colour`.
bool shows_small(const PngImage& image, HeadlessPc& pc, int x, int y, std::string_view text,
                 int colour) {
    const auto& font = pc.pc().driver().font8;
    for (unsigned char c : text) {
        for (int row = 0; row < 8; ++row) {
            for (int bit = 0; bit < 8; ++bit) {
                if ((font[c][row] & (0x80 >> bit)) && image.index_at(x + bit, y + row) != colour)
                    return false;
            }
        }
        x += 8;
    }
    return true;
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
    ShotRig rig(shots_at({{kPhase1 - 1, "white"},
                          {kBanner - 1, "phase1"},
                          {kBanner + 100, "wiped"},
                          {kBanner + 500, "banner"},
                          {kPhase2 - 1, "banner_last"},
                          {kCredits - 1, "phase2"},
                          {kBoard - 1, "credits"}},
                         kBoard, "7"));
    EXPECT_EQ(play_intro(rig.pc), 3);

    // The board comes at 13.375 s and takes the digit, typed after the intro, as its first move.
    EXPECT_EQ(rig.pc.now_ms(), kBoard);
    EXPECT_TRUE(shows_board_screen(rig.pc));
    EXPECT_EQ(marks(rig.pc), "X        ");
    EXPECT_TRUE(rig.pc.sounds().empty());

    PngImage white = rig.shot("white");
    EXPECT_EQ(count_in(white, 0, 0, 639, 479, 15), 640 * 480);

    // Phase 1: black trails from the first to the last position and not a frame beyond.
    PngImage phase1 = rig.shot("phase1");
    EXPECT_EQ(circle_misses(phase1, 120, 55, 0), 0);
    EXPECT_EQ(circle_misses(phase1, 500, 55, 0), 0);
    EXPECT_EQ(circle_misses(phase1, 494, 429, 0), 0);
    EXPECT_EQ(circle_misses(phase1, 126, 429, 0), 0);
    EXPECT_GT(circle_misses(phase1, 119, 54, 0), 0);
    EXPECT_GT(circle_misses(phase1, 495, 430, 0), 0);
    EXPECT_GT(circle_misses(phase1, 125, 430, 0), 0);
    EXPECT_EQ(count_in(phase1, 0, 0, 639, 479, 15) + count_in(phase1, 0, 0, 639, 479, 0),
              640 * 480);

    // The banner: its band wiped white, trails outside it kept; the text inside the band.
    PngImage wiped = rig.shot("wiped");
    EXPECT_EQ(count_in(wiped, 90, 235, 639, 265, 15), 550 * 31);
    int changed_outside = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            bool in_band = x >= 90 && y >= 235 && y <= 265;
            changed_outside += !in_band && wiped.index_at(x, y) != phase1.index_at(x, y);
        }
    }
    EXPECT_EQ(changed_outside, 0);
    for (const char* name : {"banner", "banner_last"}) {
        PngImage banner = rig.shot(name);
        int inside = count_in(banner, 90, 235, 639, 265, 9);
        EXPECT_GT(inside, 200) << name;
        EXPECT_EQ(count_in(banner, 0, 0, 639, 479, 9), inside) << name;
        EXPECT_EQ(inside + count_in(banner, 90, 235, 639, 265, 15), 550 * 31) << name;
    }

    // Phase 2 on a white screen again: red trails from the first to the last position.
    PngImage phase2 = rig.shot("phase2");
    EXPECT_EQ(circle_misses(phase2, 320, 40, 4), 0);
    EXPECT_EQ(circle_misses(phase2, 130, 230, 4), 0);
    EXPECT_EQ(circle_misses(phase2, 320, 428, 4), 0);
    EXPECT_EQ(circle_misses(phase2, 518, 230, 4), 0);
    EXPECT_GT(circle_misses(phase2, 320, 430, 4), 0);
    EXPECT_GT(circle_misses(phase2, 520, 230, 4), 0);
    EXPECT_EQ(count_in(phase2, 0, 0, 639, 479, 15) + count_in(phase2, 0, 0, 639, 479, 4),
              640 * 480);

    // The credits in black at the top right, each within the screen.
    PngImage credits = rig.shot("credits");
    EXPECT_EQ(count_in(phase2, 385, 6, 639, 27, 0), 0);
    EXPECT_TRUE(shows_small(credits, rig.pc, 385, 6, "Made with C++20, g++ and CMake", 0));
    EXPECT_TRUE(shows_small(credits, rig.pc, 385, 20, "Graphics and sound by SDL2", 0));
    EXPECT_EQ(count_in(credits, 0, 0, 639, 479, 0),
              count_in(credits, 385, 6, 639, 13, 0) + count_in(credits, 385, 20, 639, 27, 0));
    EXPECT_EQ(circle_misses(credits, 518, 230, 4), 0);
}

// Without the triplex font the bitmap font stands in, and the banner still keeps to its band.
TEST(Intro, BannerKeepsToItsBandWithoutTheStrokeFont) {
    ShotRig rig("wait " + std::to_string(kBanner + 500) + "\nshot banner\n", false);
    fs::path dir = rig.pc.host("WINDOWS/Dorvalen");
    fs::create_directories(dir);
    fs::copy_file(pc::testing::support_dir() / "EGAVGA.bgi", dir / "EGAVGA.BGI");
    zero_board();
    auto status = rig.pc.run([] {
        int driver = 0, mode = 0;
        initgraph(&driver, &mode, "c:\\WINDOWS/Dorvalen/");
        animation();
    });
    EXPECT_EQ(status, 3);  // the script ends at the first key test of phase 2
    EXPECT_EQ(rig.pc.now_ms(), kPhase2);
    PngImage banner = rig.shot("banner");
    int inside = count_in(banner, 90, 235, 639, 265, 9);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(count_in(banner, 0, 0, 639, 479, 9), inside);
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
                EXPECT_TRUE(shows_text(pc, 50, 25, "THE INSTRUCTIONS TO PLAY THE GAME", 2, 14))
                    << c.name;
                break;
            case Then::Quit:
                EXPECT_TRUE(shows_frame(pc, 200, 350, "Meassage Box")) << c.name;
                EXPECT_TRUE(shows_text(pc, 30, 50, "DORVALEN GAME", 3, 4)) << c.name;
                break;
        }
    }
}

}  // namespace
}  // namespace game_test
