// The build-time generator: the support files from the committed font data, and one clear
// line and a failing status for damaged data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/driver_file.h"
#include "formats/stroke_font.h"
#include "rig/process.h"
#include "rig/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs the mkdriver tool as a process of its own on a scratch copy of the font data, and judges it
// by its exit status, its stderr and the files it writes. fresh() resets the scratch folder,
// rewrite() damages one font file in it, and run() starts the tool; a damage case needs them in
// that order. The output of a good run is read back through the same parsers that the formats code
// offers.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MkdriverTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }

    // A scratch folder with a copy of the committed font data.
    void fresh() {
        // Empties the folder but keeps the folder itself, which root_ names. Output of an earlier
        // run goes too, so one case cannot pass on the files or damage of another.
        for (const fs::directory_entry& entry : fs::directory_iterator(root_))
            fs::remove_all(entry.path());
        fs::copy(fs::path(DORVALEN_SOURCE_DIR) / "tools" / "fonts", root_ / "fonts");
    }

    // Runs mkdriver on root/fonts into root/out; the exit status, stderr in `errors`.
    int run(std::string& errors) {
        // The tool is expected beside the dist folder, not inside it.
        const fs::path tool = fs::path(DORVALEN_DIST_DIR).parent_path() / "mkdriver";
        pc::testing::Process mkdriver(tool, root_, pc::testing::host_environment(),
                                      {(root_ / "fonts").string(), (root_ / "out").string()});
        const pc::testing::ProgramRun& ended = mkdriver.wait();
        errors = ended.error_text;
        return ended.status;
    }

    // Replaces the first match only. A pattern that is not found fails the test, since the case
    // would otherwise run on undamaged data.
    void rewrite(const char* file, const std::string& from, const std::string& to) {
        std::string text = slurp(root_ / "fonts" / file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(root_ / "fonts" / file, std::ios::binary) << text;
    }

    // Must stay above root_, which refers to the path held in here; members are initialised in
    // this order.
    pc::testing::TempFolder folder_{"dorvalen-mkdriver"};
    const fs::path& root_ = folder_.path();
};

TEST_F(MkdriverTest, WritesTheDriverAndTheThreeFonts) {
    std::string errors;
    ASSERT_EQ(run(errors), 0) << errors;
    EXPECT_EQ(errors, "");
    const std::string driver = slurp(root_ / "out" / "EGAVGA.bgi");
    pc::DriverData data;
    std::string error;
    EXPECT_TRUE(pc::parse_driver(
        std::span(reinterpret_cast<const std::uint8_t*>(driver.data()), driver.size()), data,
        error))
        << error;
    for (const char* name : {"BOLD", "SANS", "TRIP"}) {
        const std::string bytes = slurp(root_ / "out" / (std::string(name) + ".chr"));
        pc::StrokeFont font;
        EXPECT_TRUE(pc::StrokeFont::parse(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), font,
            error))
            << name << ": " << error;
        EXPECT_EQ(font.name, name);
    }
}

TEST_F(MkdriverTest, DamagedDataFailsWithOneLineNamingTheFile) {
    struct Case {
        const char* file;
        const char* from;
        const char* to;
        const char* says;
    };
    const Case cases[] = {
        {"vga8.hex", "\n41 ", "\n#41 ", "vga8.hex: no glyph for code 65"},
        {"vga16.hex", "\n42 ", "\n42 0", "vga16.hex:"},
        {"vga16.hex", "\n43 ", "\n42 ", "again"},
        {"trip.jhf", "\n41 ", "\n41 \x01\x01", "printable"},
        {"sans.jhf", "\n42 ", "\nB2 ", "sans.jhf: no glyph for code 66"},
        {"bold.jhf", "\n43 ", "\n42 ", "bold.jhf:"},
    };
    for (const Case& c : cases) {
        fresh();
        rewrite(c.file, c.from, c.to);
        std::string errors;
        EXPECT_NE(run(errors), 0) << c.file;
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
        // The first line break must also be the last character, which rules out a second line.
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
    }
}

}  // namespace
