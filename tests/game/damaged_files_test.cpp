// GAME.EXE over damaged files on its drive, as a user meets them: a driver that is foreign,
// not a file or far too large ends the run before anything is drawn with one line naming it;
// a stroke font with bad offsets, cut short or foreign gives one warning line and font 0 stands
// in; a record file of random bytes lists its whole records and is left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>

#include "game_rig.h"
#include "rig/process.h"
#include "rig/temp_folder.h"
#include "rig/testing.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

Bytes slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spit(const fs::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void put_u32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// Rewrites the trailing checksum of a driver or font file, so that only the damage under test
// remains.
void reseal(Bytes& b) {
    const auto* body = reinterpret_cast<const Bytef*>(b.data() + 16);
    put_u32(b, b.size() - 4,
            static_cast<std::uint32_t>(crc32(0L, body, static_cast<uInt>(b.size() - 20))));
}

// Where the glyph table of a stroke font file starts: after the name, the notice, top,
// bottom and the glyph count.
std::size_t glyph_table(const Bytes& font) {
    std::size_t name = static_cast<unsigned char>(font[16]);
    std::size_t at = 17 + name;
    std::size_t notice = static_cast<unsigned char>(font[at]) |
                         static_cast<std::size_t>(static_cast<unsigned char>(font[at + 1])) << 8;
    return at + 2 + notice + 2 + 2;
}

class DamagedFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // A folder of its own: the same test of another build may run at the same moment.
        scratch_ = std::make_unique<pc::testing::TempFolder>("dorvalen-damaged");
        root_ = scratch_->path();
        fs::create_directories(dir());
        fs::create_directories(root_ / "shots");
        fs::copy_file(pc::testing::support_dir() / "EGAVGA.bgi", dir() / "EGAVGA.BGI");
        fs::copy_file(pc::testing::support_dir() / "TRIP.chr", dir() / "TRIP.CHR");
    }
    void TearDown() override { scratch_.reset(); }

    fs::path dir() const { return root_ / "drive" / "WINDOWS" / "Dorvalen"; }

    pc::testing::ProgramRun play(const std::string& script) {
        fs::remove_all(root_ / "shots");
        fs::create_directories(root_ / "shots");
        spit(root_ / "keys.txt", script);
        return pc::testing::run_exe(pc::testing::support_dir() / "GAME.EXE", root_,
                                    {{"DORVALEN_VIDEO", "headless"},
                                     {"DORVALEN_DRIVE_C", (root_ / "drive").string()},
                                     {"DORVALEN_INPUT", "keys.txt"},
                                     {"DORVALEN_SHOTS", (root_ / "shots").string()},
                                     {"DORVALEN_SOUND_LOG", ""},
                                     {"DORVALEN_CLOCK", ""}});
    }

    game_test::Picture shot(const std::string& name) {
        return pc::testing::read_picture(root_ / "shots" / (name + ".png"));
    }

    std::unique_ptr<pc::testing::TempFolder> scratch_;
    fs::path root_;
};

std::size_t lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct Damage {
    const char* name;
    std::function<void(const fs::path&)> spoil;  // given the file's host path
    const char* says;                            // what the line must hold besides the name
};

TEST_F(DamagedFiles, ADriverThatIsNoDriverEndsTheRunWithOneLineBeforeDrawing) {
    const Damage cases[] = {
        {"ForeignFile",
         [](const fs::path& f) { spit(f, Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)); },
         "not a graphics driver"},
        {"TextFile", [](const fs::path& f) { spit(f, "EGA/VGA driver, version 2\r\n"); },
         "not a graphics driver"},
        {"CutInItsPayload", [](const fs::path& f) { fs::resize_file(f, 3000); }, "cut short"},
        {"ChangedByte",
         [](const fs::path& f) {
             Bytes b = slurp(f);
             b[2000] ^= 0x55;
             spit(f, b);
         },
         "checksum"},
        {"AFolder",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         "not a plain file"},
        {"APipe",
         [](const fs::path& f) {
             fs::remove(f);
             ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
         },
         "not a plain file"},
        {"FourGigabytes", [](const fs::path& f) { fs::resize_file(f, 4ull << 30); }, "larger"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir() / "EGAVGA.BGI");
        fs::copy_file(pc::testing::support_dir() / "EGAVGA.bgi", dir() / "EGAVGA.BGI");
        c.spoil(dir() / "EGAVGA.BGI");
        auto run = play("key 7\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(lines(run.error_text), 1u) << run.error_text;
        EXPECT_NE(run.error_text.find("EGAVGA.BGI"), std::string::npos) << run.error_text;
        EXPECT_NE(run.error_text.find("damaged"), std::string::npos) << run.error_text;
        EXPECT_NE(run.error_text.find(c.says), std::string::npos) << run.error_text;
        EXPECT_FALSE(fs::exists(root_ / "shots" / "exit.png")) << "nothing drawn";
    }
}

TEST_F(DamagedFiles, AFontThatIsNoFontGivesOneWarningAndFontZeroStandsIn) {
    const Damage cases[] = {
        {"GlyphOffsetBeyondThePoints",
         [](const fs::path& f) {
             Bytes b = slurp(f);
             put_u32(b, glyph_table(b) + 7 * 'T', 0xFFFFFF00u);
             reseal(b);
             spit(f, b);
         },
         "glyph 84 points"},
        {"PointCountBeyondTheFile",
         [](const fs::path& f) {
             Bytes b = slurp(f);
             put_u32(b, glyph_table(b) + 7 * 256, 0x7FFFFFFFu);
             reseal(b);
             spit(f, b);
         },
         "point area"},
        {"CutShort", [](const fs::path& f) { fs::resize_file(f, 500); }, "body size"},
        {"TheDriverInstead",
         [](const fs::path& f) {
             fs::remove(f);
             fs::copy_file(pc::testing::support_dir() / "EGAVGA.bgi", f);
         },
         "not a stroke font"},
        {"AFolder",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         "not a plain file"},
        {"FourGigabytes", [](const fs::path& f) { fs::resize_file(f, 4ull << 30); }, "larger"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir() / "TRIP.CHR");
        fs::copy_file(pc::testing::support_dir() / "TRIP.chr", dir() / "TRIP.CHR");
        c.spoil(dir() / "TRIP.CHR");
        // The font is read when the intro's banner first asks for it.
        auto run = play("wait 5000\nkey 7\n");
        EXPECT_EQ(run.status, 3) << run.error_text;
        EXPECT_EQ(lines(run.error_text), 2u) << run.error_text;  // and "input script ended"
        EXPECT_NE(run.error_text.find("TRIP.CHR"), std::string::npos) << run.error_text;
        EXPECT_NE(run.error_text.find("damaged"), std::string::npos) << run.error_text;
        EXPECT_NE(run.error_text.find(c.says), std::string::npos) << run.error_text;
        EXPECT_NE(run.error_text.find("font 0 stands in"), std::string::npos) << run.error_text;
        EXPECT_TRUE(fs::exists(root_ / "shots" / "exit.png")) << "the game runs on";
    }
}

TEST_F(DamagedFiles, ARecordFileOfRandomBytesListsItsWholeRecordsAndStaysAsItWas) {
    // 1000 bytes: eight whole records and a torn tail. No control codes, which would move the
    // cursor as they do in any text, and one 0 byte: every other field has no end.
    std::mt19937 random(1234);
    Bytes bytes(1000, '\0');
    for (char& c : bytes) c = static_cast<char>(32 + random() % 224);
    bytes[130] = '\0';  // the second winner's name is 10 bytes
    spit(dir() / "DATA.DAT", bytes);

    auto run = play("key s\nwait 20000\nshot list\nkey x\n");
    EXPECT_EQ(run.status, 3) << run.error_text;
    EXPECT_EQ(lines(run.error_text), 1u) << run.error_text;
    game_test::Picture list = shot("list");
    pc::testing::HeadlessPc reference;  // the console font that the checks compare with
    for (int n = 1; n <= 8; ++n) {
        EXPECT_TRUE(game_test::shows_cells(list, 19, 10 + n, std::to_string(n) + ".)")) << n;
        EXPECT_TRUE(game_test::shows_cells(list, 40, 10 + n, "Vs")) << n;
    }
    EXPECT_TRUE(game_test::shows_cells(list, 24, 12, bytes.substr(120, 10)));
    EXPECT_FALSE(game_test::shows_cells(list, 19, 19, "9.)")) << "the torn tail is no record";
    EXPECT_EQ(slurp(dir() / "DATA.DAT"), bytes);
}

}  // namespace
