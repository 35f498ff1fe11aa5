// GAME.EXE of the built package, run as a user runs it on the headless PC.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "game_rig.h"
#include "rig/picture.h"
#include "rig/process.h"
#include "rig/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using game_test::record;
using pc::testing::Picture;
using pc::testing::shows_text;

// Runs the built program as a separate process against a C: drive in a temporary folder, so a test
// can judge it only by its exit status, its screenshots and the files it leaves behind. A test
// calls install() first, then run() with a key script, and reads the results under work_ and
// drive_ once the process has ended.
class GameProgram : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running without a program.
    void SetUp() override { ASSERT_TRUE(fs::exists(exe())) << exe(); }

    fs::path exe() const { return pc::testing::dist_dir() / "SUPPORT" / "GAME.EXE"; }
    // The driver and the triplex font where setup puts them.
    void install() const {
        fs::path dir = drive_ / "WINDOWS" / "Dorvalen";
        fs::create_directories(dir);
        // The copies get upper-case extensions, which are different names on a case-sensitive
        // host.
        fs::copy_file(pc::testing::dist_dir() / "SUPPORT" / "EGAVGA.bgi", dir / "EGAVGA.BGI");
        fs::copy_file(pc::testing::dist_dir() / "SUPPORT" / "TRIP.chr", dir / "TRIP.CHR");
    }
    pc::testing::ProgramRun run(const std::string& script) const {
        // The unnamed stream closes at the end of this statement, so the whole script is on disk
        // before the program starts.
        std::ofstream(work_ / "keys") << script;
        return pc::testing::run_exe(exe(), work_,
                                    {{"DORVALEN_VIDEO", "headless"},
                                     {"DORVALEN_DRIVE_C", drive_.string()},
                                     {"DORVALEN_INPUT", (work_ / "keys").string()},
                                     {"DORVALEN_SHOTS", (work_ / "shots").string()},
                                     {"DORVALEN_SOUND_LOG", ""},
                                     {"DORVALEN_CLOCK", ""}});
    }

    // Members initialise in this order: work_ refers into folder_, and drive_ is built from work_.
    pc::testing::TempFolder folder_{"dorvalen-game"};
    const fs::path& work_ = folder_.path();
    const fs::path drive_ = work_ / "drive_c";
};

TEST_F(GameProgram, PlaysARoundStoresTheNamesAndQuitsWithStatusZero) {
    install();
    // The 7 ends the intro and is the first move; a win, the names, a key, then 0 and YES.
    ASSERT_EQ(run("key 7\nwait 3000\nshot board\nkey 4 8 5 9\nwait 4000\nkey n y\ntext Ann\n"
                  "key Enter\ntext Bob\nkey Enter x\nwait 3000\nkey 0 Tab Enter\n")
                  .status,
              0);

    const Picture board = pc::testing::read_picture(work_ / "shots" / "board.png");
    // Stop here if the picture is unreadable, since each check below reads its pixels.
    ASSERT_TRUE(board.read()) << board.error;
    EXPECT_TRUE(shows_text(board, 30, 50, 3, 4, "DORVALEN GAME"));
    EXPECT_TRUE(
        shows_text(board, 25, 450, 1, 14,
                   "press `Esc' to Help.     press  `0'(zero) to exit.    press `R' to restart."));
    EXPECT_TRUE(shows_text(board, 25, 470, 1, 14, "Press `S' To Show the Winer List"));
    EXPECT_TRUE(shows_text(board, 50, 400, 1, 2, "ENTER  VALUE :"));
    for (int x = 225; x <= 400; ++x) EXPECT_EQ(board.at(x, 190), 15) << x;
    for (int y = 150; y <= 300; ++y) EXPECT_EQ(board.at(275, y), 15) << y;
    // Key 7 is the top-left cell: left of the line at x 275 and above the one at y 190.
    EXPECT_TRUE(shows_text(board, 240, 160, 2, 5, "X"));

    std::ifstream in(drive_ / "WINDOWS" / "Dorvalen" / "DATA.DAT", std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // install() puts no DATA.DAT on the drive, so equality means this run stored exactly one
    // record.
    EXPECT_EQ(stored, record("Ann", "Bob"));
}

}  // namespace
