// The user folder of the start-menu folder: the ninth environment entry from its 34th character
// on, with the login name ("player" on the rig) standing in where that names no safe folder.
#include <gtest/gtest.h>

#include "setup.h"
#include "setup_rig.h"

namespace setup_test {
namespace {

constexpr const char* kLoginFolder = "C:\\Docume~1/player/Startm~1/Programs/dorvalen";

struct FolderCase {
    const char* name;
    std::vector<std::string> env;
    const char* programs_folder;  // made on the drive beforehand (host path), or null
    const char* expected;
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class StartMenuFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(StartMenuFolder, FollowsTheNinthEntryOrTheLoginName) {
    const FolderCase& c = GetParam();
    SetupRig rig("", c.env);
    if (c.programs_folder) fs::create_directories(rig.drive() / c.programs_folder);
    char hom[100] = {};
    rig.pc().run([&] { start_menu_folder(hom); });
    EXPECT_STREQ(hom, c.expected);
}

const std::string k29(29, 'n');

INSTANTIATE_TEST_SUITE_P(
    Entries, StartMenuFolder,
    ::testing::Values(
        FolderCase{"NamedFolderThatExists", environment(entry_naming("Ann")),
                   "Documents and Settings/Ann/Start Menu/Programs",
                   "C:\\Docume~1/Ann/Startm~1/Programs/dorvalen"},
        FolderCase{"NamedFolderMissing", environment(entry_naming("Ann")), nullptr, kLoginFolder},
        // Exactly 33 characters: an empty name, two separators in a row, taken as written
        // where the drive has that folder.
        FolderCase{"Exactly33WithFolder", environment(entry_naming("")),
                   "Documents and Settings/Start Menu/Programs",
                   "C:\\Docume~1//Startm~1/Programs/dorvalen"},
        FolderCase{"Exactly33OnStandardDrive", environment(entry_naming("")), nullptr,
                   kLoginFolder},
        FolderCase{"ShortEntry", environment("SHORT=twenty chars.."), nullptr, kLoginFolder},
        FolderCase{"FewerThanNineEntries", environment("", 8), nullptr, kLoginFolder},
        FolderCase{"Longest62", environment(entry_naming(k29)),
                   "Documents and Settings/nnnnnnnnnnnnnnnnnnnnnnnnnnnnn/Start Menu/Programs",
                   "C:\\Docume~1/nnnnnnnnnnnnnnnnnnnnnnnnnnnnn/Startm~1/Programs/dorvalen"},
        FolderCase{"TooLong63", environment(entry_naming(k29 + "n")), nullptr, kLoginFolder},
        // Unsafe names stand aside even where the folder they would reach exists.
        FolderCase{"ParentFolder", environment(entry_naming("..")), "Start Menu/Programs",
                   kLoginFolder},
        FolderCase{"ThisFolder", environment(entry_naming(".")),
                   "Documents and Settings/Start Menu/Programs", kLoginFolder},
        FolderCase{"Separator", environment(entry_naming("a/b")),
                   "Documents and Settings/a/b/Start Menu/Programs", kLoginFolder},
        FolderCase{"Backslash", environment(entry_naming("a\\b")),
                   "Documents and Settings/a/b/Start Menu/Programs", kLoginFolder},
        FolderCase{"DriveColon", environment(entry_naming("c:")), nullptr, kLoginFolder},
        FolderCase{"ControlCharacter", environment(entry_naming("a\tb")),
                   "Documents and Settings/a\tb/Start Menu/Programs", kLoginFolder}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartMenuFolderInstall, NamedUserGetsTheStartMenuCopies) {
    SetupRig rig("key Tab Enter x\nwait 20000\nkey Space\n", environment(entry_naming("Ann")));
    fs::create_directories(rig.drive() / "Documents and Settings/Ann/Start Menu/Programs");
    EXPECT_EQ(rig.run_setup(), 0);
    fs::path folder = rig.drive() / "Documents and Settings/Ann/Start Menu/Programs/dorvalen";
    EXPECT_EQ(read_file(folder / "GAME.EXE"), package_files().at("GAME.EXE"));
    EXPECT_EQ(read_file(folder / "UNINSTAL.EXE"), package_files().at("END.EXE"));
    EXPECT_FALSE(fs::exists(rig.drive() / kStartMenu));
}

}  // namespace
}  // namespace setup_test
