// The built GAME.EXE as a user runs it: headless, from a key script, on its own drive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "rig/picture.h"
#include "rig/process.h"
#include "rig/temp_folder.h"
#include "rig/testing.h"

namespace {

namespace fs = std::filesystem;
using pc::testing::count;
using pc::testing::Picture;

class GameExe : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(root_ / "shots"); }

    void install() {
        fs::path dir = root_ / "drive" / "WINDOWS" / "Dorvalen";
        fs::create_directories(dir);
        fs::copy_file(pc::testing::support_dir() / "EGAVGA.bgi", dir / "EGAVGA.BGI");
        fs::copy_file(pc::testing::support_dir() / "TRIP.chr", dir / "TRIP.CHR");
    }

    pc::testing::ProgramRun play(const std::string& script,
                                 std::map<std::string, std::string> extra = {}) {
        std::ofstream(root_ / "moves.txt") << script;
        std::map<std::string, std::string> env = {
            {"DORVALEN_VIDEO", "headless"},
            {"DORVALEN_DRIVE_C", (root_ / "drive").string()},
            {"DORVALEN_INPUT", "moves.txt"},
            {"DORVALEN_SHOTS", (root_ / "shots").string()},
            {"DORVALEN_SOUND_LOG", (root_ / "sound.log").string()},
            {"DORVALEN_CLOCK", ""},
        };
        for (auto& [k, v] : extra) env[k] = v;
        return pc::testing::run_exe(pc::testing::support_dir() / "GAME.EXE", root_, env);
    }

    Picture shot(const std::string& name) {
        Picture picture = pc::testing::read_picture(root_ / "shots" / (name + ".png"));
        EXPECT_TRUE(picture.read()) << name << ": " << picture.error;
        return picture;
    }

    pc::testing::TempFolder folder_{"dorvalen-exe"};
    const fs::path& root_ = folder_.path();
};

TEST_F(GameExe, ScriptedMovesShowTheBoardAndTheMarks) {
    install();
    // The digit typed during the intro's first second ends it and is the first move; then 5 is
    // taken by O, and 5 again is an invalid key.
    auto run = play("key 7\nwait 1100\nshot x7\nkey 5 5\nwait 500\nshot invalid\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.error_text.find("input script ended"), std::string::npos);

    Picture board = shot("x7");
    ASSERT_TRUE(board.read());
    EXPECT_GT(count(board, 30, 50, 341, 73, 4), 100) << "red title";
    for (int x = 225; x <= 400; ++x) ASSERT_EQ(board.at(x, 190), 15) << "grid at x " << x;
    for (int y = 150; y <= 300; ++y) ASSERT_EQ(board.at(275, y), 15) << "grid at y " << y;
    EXPECT_GT(count(board, 25, 450, 624, 457, 14), 200) << "yellow key help";
    EXPECT_GT(count(board, 25, 470, 288, 477, 14), 100) << "yellow list help";
    EXPECT_GT(count(board, 50, 400, 161, 407, 2), 50) << "green input label";
    EXPECT_GT(count(board, 240, 160, 255, 175, 5), 30) << "magenta X in cell 7";
    EXPECT_EQ(count(board, 305, 215, 320, 230, 5), 0) << "cell 5 still empty";

    Picture invalid = shot("invalid");
    EXPECT_GT(count(invalid, 305, 215, 320, 230, 5), 30) << "O in cell 5";
    EXPECT_GT(count(invalid, 300, 400, 435, 407, 2), 50) << "Invalid key press";

    std::ifstream log(root_ / "sound.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "1100 2589\n1250 0\n");
}

TEST_F(GameExe, StartUpFailuresSayWhatAndWhere) {
    struct Case {
        const char* name;
        bool installed;
        const char* script;
        std::map<std::string, std::string> env;
        int status;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"no driver", false, "key 7\n", {}, 1, {"EGAVGA.BGI", "missing", "setup", "WINDOWS"}},
        {"bad script line", true, "key 7\nwait soon\n", {}, 2, {"moves.txt:2:", "wait"}},
        {"unknown backend", true, "key 7\n", {{"DORVALEN_VIDEO", "tty"}}, 2, {"DORVALEN_VIDEO"}},
        {"bad volume", true, "key 7\n", {{"DORVALEN_VOLUME", "loud"}}, 2, {"DORVALEN_VOLUME"}},
        // A key script that is no regular file would hang the PC or fill its memory.
        {"script from a device",
         true,
         "",
         {{"DORVALEN_INPUT", "/dev/zero"}},
         2,
         {"/dev/zero", "a device, not a file"}},
        {"script from a pipe",
         true,
         "",
         {{"DORVALEN_INPUT", "pipe"}},
         2,
         {"pipe: is a pipe, not a file"}},
    };
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "drive");
        fs::remove_all(root_ / "shots");
        if (c.installed) install();
        auto run = play(c.script, c.env);
        EXPECT_EQ(run.status, c.status);
        for (const std::string& word : c.says) {
            EXPECT_NE(run.error_text.find(word), std::string::npos) << run.error_text;
        }
        EXPECT_EQ(std::count(run.error_text.begin(), run.error_text.end(), '\n'), 1)
            << "one line: " << run.error_text;
        EXPECT_FALSE(fs::exists(root_ / "shots" / "exit.png")) << "nothing drawn";
    }
}

TEST_F(GameExe, DamagedDriverEndsBeforeDrawingAndAMissingFontFallsBack) {
    install();
    fs::path dir = root_ / "drive" / "WINDOWS" / "Dorvalen";
    fs::remove(dir / "TRIP.CHR");
    // A run that never asks for the stroke font reads none; the intro's banner asks for it.
    auto run = play("key 7\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.error_text.find("TRIP.CHR"), std::string::npos) << run.error_text;
    run = play("wait 5000\nkey 7\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.error_text.find("TRIP.CHR"), std::string::npos) << run.error_text;
    EXPECT_NE(run.error_text.find("font 0 stands in"), std::string::npos) << run.error_text;

    fs::resize_file(dir / "EGAVGA.BGI", 100);
    run = play("key 7\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.error_text.find("damaged"), std::string::npos) << run.error_text;
    // A damaged driver still marks the installation, so setup would refuse: the way back.
    EXPECT_NE(run.error_text.find("run END.EXE, then setup"), std::string::npos) << run.error_text;
    EXPECT_EQ(run.error_text.find("setup installs it"), std::string::npos) << run.error_text;
}

// A sound log that cannot be written ends the run at the first tone, with one line that says
// which and why, as an unwritable snapshot folder does.
TEST_F(GameExe, AnUnwritableSoundLogEndsTheRun) {
    install();
    // 5 again is an invalid key, and its beep the first tone.
    auto run = play("key 7\nwait 1100\nkey 5 5\n", {{"DORVALEN_SOUND_LOG", "/dev/full"}});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error_text, "DORVALEN_SOUND_LOG: /dev/full cannot be written: " +
                                  std::string(std::strerror(ENOSPC)) + "\n");
}

}  // namespace
