// The uninstaller END.EXE: it takes away what setup installed and keeps the players' records.
#include <gtest/gtest.h>

#include "setup.h"
#include "setup_rig.h"

namespace setup_test {
namespace {

constexpr const char* kInstall = "key Tab Enter x\nwait 20000\nkey Space\n";

// Installs, then starts the installed END.EXE in the program directory with `script`; keys
// left from setup are dropped.
std::optional<int> install_then_uninstall(SetupRig& rig, std::string_view script) {
    EXPECT_EQ(rig.run_setup(), 0);
    rig.pc().pc().keys().clear();
    rig.pc().type(script);
    return rig.run_uninstall(rig.drive() / kProgramDir);
}

TEST(Uninstall, RemovesTheInstallationAndKeepsTheRecords) {
    SetupRig rig(kInstall);
    std::string records(120, 'w');
    write_file(rig.drive() / kInstallDir / "DATA.DAT", records);
    EXPECT_EQ(install_then_uninstall(rig, "key Tab Enter Space\n"), 0);
    EXPECT_FALSE(fs::exists(rig.drive() / kProgramDir));
    EXPECT_FALSE(fs::exists(rig.drive() / kStartMenu));
    EXPECT_TRUE(
        fs::is_directory(rig.drive() / "Documents and Settings/player/Start Menu/Programs"));
    EXPECT_TRUE(fs::is_directory(rig.drive() / "Program Files"));
    // Only the record file is left in the install directory.
    auto left = tree(rig.drive() / "WINDOWS");
    EXPECT_EQ(left.size(), 2u);
    EXPECT_EQ(left["Dorvalen/DATA.DAT"], records);
    EXPECT_TRUE(shows_text(screen(), 150, 150, 2, 1, "UNINSTALL  COMPLETE"));
    EXPECT_TRUE(shows_text(screen(), 150, 220, 1, 0, "the players' records are kept in"));
    EXPECT_FALSE(rig.pc().pc().graphics_open());
}

// Started as UNINSTAL.EXE from the start-menu folder, which goes as well.
TEST(Uninstall, EmptyFoldersAllGoWithoutARecordFile) {
    SetupRig rig(kInstall);
    ASSERT_EQ(rig.run_setup(), 0);
    fs::remove(rig.drive() / kInstallDir / "data.dat");
    rig.pc().type("key Tab Enter Space\n");
    EXPECT_EQ(rig.run_uninstall(rig.drive() / kStartMenu), 0);
    EXPECT_FALSE(fs::exists(rig.drive() / "WINDOWS"));
    EXPECT_FALSE(fs::exists(rig.drive() / kProgramDir));
    EXPECT_FALSE(fs::exists(rig.drive() / kStartMenu));
}

TEST(Uninstall, NoChangesNothing) {
    SetupRig rig(kInstall);
    ASSERT_EQ(rig.run_setup(), 0);
    auto before = tree(rig.drive());
    rig.pc().pc().keys().clear();
    rig.pc().type("key Enter\n");
    EXPECT_EQ(rig.run_uninstall(rig.drive() / kProgramDir), 0);
    EXPECT_EQ(tree(rig.drive()), before);
}

TEST(Uninstall, NothingInstalledSaysSo) {
    SetupRig rig("key Tab Enter Space\n");
    auto before = tree(rig.drive());
    // Without an installed driver the uninstaller draws with the one in the current folder.
    EXPECT_EQ(rig.run_uninstall(rig.support()), 0);
    EXPECT_TRUE(shows_text(screen(), 150, 150, 1, 2, "THIS SOFTWARE IS NOT INSTALLED"));
    EXPECT_EQ(tree(rig.drive()), before);
}

TEST(Uninstall, ThenSetupInstallsAgainOverTheKeptRecords) {
    SetupRig rig(kInstall);
    ASSERT_EQ(install_then_uninstall(rig, "key Tab Enter Space\n"), 0);
    write_file(rig.drive() / kInstallDir / "data.dat", std::string(120, 'z'));
    rig.pc().type(kInstall);
    EXPECT_EQ(rig.run_setup(), 0);
    EXPECT_EQ(read_file(rig.drive() / kInstallDir / "data.dat"), std::string(120, 'z'));
    EXPECT_EQ(read_file(rig.drive() / kProgramDir / "GAME.EXE"), package_files().at("GAME.EXE"));
    EXPECT_EQ(read_file(rig.drive() / kStartMenu / "UNINSTAL.EXE"), package_files().at("END.EXE"));
    EXPECT_EQ(read_file(rig.drive() / kInstallDir / "EGAVGA.BGI"),
              package_files().at("EGAVGA.bgi"));
}

struct BrokenDriver {
    const char* name;
    void (*harm)(const fs::path& driver);
};

void PrintTo(const BrokenDriver& c, std::ostream* os) { *os << c.name; }

class BrokenInstalledDriver : public ::testing::TestWithParam<BrokenDriver> {};

// The installed copies have no driver beside them: with the installed one gone or damaged they
// cannot show their question, and remove the installation all the same, saying so, for that is
// the way back; started from the package, END.EXE asks with the driver beside it.
TEST_P(BrokenInstalledDriver, TheUninstallerStillRemovesTheInstallation) {
    for (bool from_package : {false, true}) {
        SCOPED_TRACE(from_package ? "from the package" : "from the program directory");
        SetupRig rig(kInstall);
        ASSERT_EQ(rig.run_setup(), 0);
        write_file(rig.drive() / kInstallDir / "data.dat", std::string(120, 'r'));
        GetParam().harm(rig.drive() / kInstallDir / "EGAVGA.BGI");
        rig.pc().pc().keys().clear();
        rig.pc().type("key Tab Enter Space\n");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(rig.run_uninstall(from_package ? rig.support() : rig.drive() / kProgramDir), 0);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fs::exists(rig.drive() / kProgramDir));
        EXPECT_FALSE(fs::exists(rig.drive() / kStartMenu));
        auto left = tree(rig.drive() / "WINDOWS");
        EXPECT_EQ(left.size(), 2u);
        EXPECT_EQ(left["Dorvalen/data.dat"], std::string(120, 'r'));
        if (from_package) {
            EXPECT_EQ(errors, "");
            EXPECT_TRUE(shows_text(screen(), 150, 150, 2, 1, "UNINSTALL  COMPLETE"));
        } else {
            EXPECT_EQ(errors,
                      "END.EXE: no whole graphics driver to draw with "
                      "(c:\\WINDOWS/Dorvalen/EGAVGA.BGI is missing or damaged); removing the "
                      "installation without asking\n"
                      "END.EXE: UNINSTALL  COMPLETE\n"
                      "END.EXE: the players' records are kept in "
                      "c:\\WINDOWS\\Dorvalen\\DATA.DAT\n");
        }
        // And setup installs again.
        rig.pc().pc().keys().clear();
        rig.pc().type(kInstall);
        EXPECT_EQ(rig.run_setup(), 0);
        EXPECT_EQ(read_file(rig.drive() / kInstallDir / "EGAVGA.BGI"),
                  package_files().at("EGAVGA.bgi"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Driver, BrokenInstalledDriver,
    ::testing::Values(BrokenDriver{"CutShort", [](const fs::path& d) { fs::resize_file(d, 4096); }},
                      BrokenDriver{"Missing", [](const fs::path& d) { fs::remove(d); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace setup_test
