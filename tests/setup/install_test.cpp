// Whole runs of setup on a headless PC: the question, a fresh install, an earlier installation,
// failed rows and the players' records.
#include <gtest/gtest.h>

#include "screen/disk.h"
#include "setup.h"
#include "setup_rig.h"

namespace setup_test {
namespace {

// YES, the key that install waits for, and a key on the summary screen.
constexpr const char* kInstall = "key Tab Enter x\nwait 20000\nkey Space\n";
// The same, with a snapshot in the last 2000 ms of the progress screen (10600 to 12600 ms).
constexpr const char* kInstallWithOutcome =
    "key Tab Enter x\nwait 11000\nshot outcome\nwait 9000\nkey Space\n";

// Target (host path on the drive) and the package file it must equal, for rows 2 to 9.
struct Row {
    std::string target;
    std::string source;
};
std::vector<Row> copied_rows(const std::string& start_menu = kStartMenu) {
    return {
        {std::string(kProgramDir) + "/GAME.EXE", "GAME.EXE"},
        {std::string(kProgramDir) + "/END.EXE", "END.EXE"},
        {start_menu + "/GAME.EXE", "GAME.EXE"},
        {start_menu + "/UNINSTAL.EXE", "END.EXE"},
        {std::string(kInstallDir) + "/EGAVGA.BGI", "EGAVGA.bgi"},
        {std::string(kInstallDir) + "/BOLD.CHR", "BOLD.chr"},
        {std::string(kInstallDir) + "/SANS.CHR", "SANS.chr"},
        {std::string(kInstallDir) + "/TRIP.CHR", "TRIP.chr"},
    };
}

void expect_installed(SetupRig& rig, const std::string& start_menu = kStartMenu) {
    for (const Row& row : copied_rows(start_menu)) {
        fs::path target = rig.drive() / row.target;
        ASSERT_TRUE(fs::is_regular_file(target)) << row.target;
        EXPECT_EQ(read_file(target), package_files().at(row.source)) << row.target;
    }
}

TEST(SetupRun, EnterAtOnceIsNoAndChangesNothing) {
    SetupRig rig("key Enter\n");
    auto before = tree(rig.drive());
    EXPECT_EQ(rig.run_setup(), 0);
    EXPECT_EQ(tree(rig.drive()), before);
    EXPECT_FALSE(rig.pc().pc().graphics_open());
}

TEST(SetupRun, FreshInstallCopiesEveryRowExactly) {
    SetupRig rig(kInstallWithOutcome, environment("", 3), true, /*shots=*/true);
    EXPECT_EQ(rig.run_setup(), 0);
    EXPECT_TRUE(shows_text(rig.shot("outcome"), 150, 250, 2, 1, "INSTALL  SUCCESSFULL"));
    for (const char* dir : {"WINDOWS", kInstallDir, kProgramDir, kStartMenu}) {
        EXPECT_TRUE(fs::is_directory(rig.drive() / dir)) << dir;
    }
    expect_installed(rig);
    EXPECT_TRUE(fs::is_regular_file(rig.drive() / kInstallDir / "data.dat"));
    EXPECT_EQ(fs::file_size(rig.drive() / kInstallDir / "data.dat"), 0u);
    // The installed programs can be started on the host.
    auto perms = fs::status(rig.drive() / kProgramDir / "GAME.EXE").permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    // The key that ended the summary is left for whatever reads the keyboard next.
    ASSERT_FALSE(rig.pc().pc().keys().empty());
    EXPECT_EQ(rig.pc().pc().keys().front(), ' ');
    EXPECT_FALSE(rig.pc().pc().graphics_open());
}

TEST(SetupRun, SupportFolderIsFoundWhateverItsCase) {
    SetupRig rig(kInstall);
    fs::rename(rig.package() / "SUPPORT", rig.package() / "Support");
    EXPECT_EQ(rig.run_setup(), 0);
    expect_installed(rig);
}

TEST(SetupRun, WithoutSupportFolderTheStartFolderServes) {
    SetupRig rig(kInstall, environment("", 3), /*with_support=*/false);
    EXPECT_EQ(rig.run_setup(), 0);
    expect_installed(rig);
}

TEST(SetupRun, SecondRunShowsAlreadyInstalledAndChangesNothing) {
    SetupRig rig(kInstall);
    ASSERT_EQ(rig.run_setup(), 0);
    auto before = tree(rig.drive());
    rig.pc().pc().keys().clear();
    rig.pc().type("key Tab Enter\n");
    std::uint64_t start = rig.pc().now_ms();
    EXPECT_EQ(rig.run_setup(), 0);
    EXPECT_EQ(rig.pc().now_ms() - start, 8000u);
    EXPECT_TRUE(shows_text(screen(), 150, 150, 1, 2, "THIS SOFTWARE IS ALREADY INSTALLED"));
    EXPECT_TRUE(shows_text(screen(), 180, 220, 1, 0, "kindly uninstall that first"));
    EXPECT_EQ(tree(rig.drive()), before);
    EXPECT_FALSE(rig.pc().pc().graphics_open());
}

TEST(SetupRun, ReinstallKeepsThePlayersRecords) {
    SetupRig rig(kInstall);
    std::string records(240, 'r');
    records[3] = '\xFF';
    records[119] = '\x1A';
    write_file(rig.drive() / kInstallDir / "DATA.DAT", records);
    EXPECT_EQ(rig.run_setup(), 0);
    EXPECT_EQ(read_file(rig.drive() / kInstallDir / "DATA.DAT"), records);
    EXPECT_FALSE(fs::exists(rig.drive() / kInstallDir / "data.dat"));
    expect_installed(rig);
}

// A row that fails is named on standard error, the other rows are still installed, and the
// run ends with status 1.
struct FailureCase {
    const char* name;
    void (*prepare)(SetupRig&);
    std::vector<std::string> failed;  // targets (host paths) that are not installed
    std::vector<std::string> lines;   // texts standard error must hold
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SetupFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SetupFailure, OtherRowsInstallAndStatusIsOne) {
    const FailureCase& c = GetParam();
    SetupRig rig(kInstallWithOutcome, environment("", 3), true, /*shots=*/true);
    c.prepare(rig);
    ::testing::internal::CaptureStderr();
    auto status = rig.run_setup();
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    Picture outcome = rig.shot("outcome");
    EXPECT_TRUE(shows_text(outcome, 150, 250, 2, 1, "INSTALL  FAILED"));
    EXPECT_FALSE(shows_text(outcome, 150, 250, 2, 1, "INSTALL  SUCCESSFULL"));
    for (const std::string& line : c.lines)
        EXPECT_NE(errors.find(line), std::string::npos) << errors;
    for (const Row& row : copied_rows()) {
        bool failed = std::find(c.failed.begin(), c.failed.end(), row.target) != c.failed.end();
        fs::path target = rig.drive() / row.target;
        if (failed) {
            EXPECT_FALSE(fs::is_regular_file(target)) << row.target;
        } else {
            EXPECT_EQ(read_file(target), package_files().at(row.source)) << row.target;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SetupFailure,
    ::testing::Values(
        FailureCase{"PlainFileWhereProgramDirectoryMustBe",
                    [](SetupRig& rig) { write_file(rig.drive() / kProgramDir, "not a folder"); },
                    {std::string(kProgramDir) + "/GAME.EXE", std::string(kProgramDir) + "/END.EXE"},
                    {"setup: c:\\PROGRA~1/Dorvalen/GAME.EXE: its folder does not exist",
                     "setup: c:\\PROGRA~1/Dorvalen/END.EXE: its folder does not exist"}},
        FailureCase{"MissingSourceLeavesItsTargetUncreated",
                    [](SetupRig& rig) { fs::remove(rig.support() / "SANS.chr"); },
                    {std::string(kInstallDir) + "/SANS.CHR"},
                    {"setup: c:\\WINDOWS/Dorvalen/SANS.CHR: source SANS.chr cannot be read"}},
        FailureCase{"NoProgramFilesFolder",
                    [](SetupRig& rig) { fs::remove_all(rig.drive() / "Program Files"); },
                    {std::string(kProgramDir) + "/GAME.EXE", std::string(kProgramDir) + "/END.EXE"},
                    {"c:\\PROGRA~1/Dorvalen/GAME.EXE: its folder does not exist",
                     "c:\\PROGRA~1/Dorvalen/END.EXE: its folder does not exist"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetupRun, RecordFileThatCannotBeMadeFailsTheInstall) {
    SetupRig rig(kInstall);
    fs::create_directories(rig.drive() / kInstallDir / "data.dat");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(rig.run_setup(), 1);
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("setup: c:\\WINDOWS/Dorvalen/data.dat: cannot be created"),
              std::string::npos)
        << errors;
    expect_installed(rig);
}

// Spellings planted on the host that differ in case only: setup and the game reach one install
// directory and one record file, the first in byte order, and no third spelling is made.
TEST(SetupRun, PlantedCaseCollisionsLeadSetupAndTheGameToOneFile) {
    SetupRig rig(kInstall);
    const fs::path windows = rig.drive() / "WINDOWS";
    write_file(windows / "Dorvalen" / "data.dat", "");
    write_file(windows / "DORVALEN" / "DATA.DAT", std::string(120, 'u'));
    write_file(windows / "DORVALEN" / "data.dat", std::string(120, 'l'));
    EXPECT_EQ(rig.run_setup(), 0);
    EXPECT_EQ(read_file(windows / "DORVALEN" / "EGAVGA.BGI"), package_files().at("EGAVGA.bgi"));
    EXPECT_FALSE(fs::exists(windows / "Dorvalen" / "EGAVGA.BGI"));

    // The game's spelling of the record file, appending as it stores.
    rig.pc().run([] {
        DosFile* f = dos_fopen("c:\\WINDOWS/DORVALEN/DATA.DAT", "ab");
        ASSERT_NE(f, nullptr);
        dos_fputc('g', f);
        dos_fclose(f);
    });
    EXPECT_EQ(read_file(windows / "DORVALEN" / "DATA.DAT"), std::string(120, 'u') + "g");
    EXPECT_EQ(read_file(windows / "DORVALEN" / "data.dat"), std::string(120, 'l'));
    EXPECT_EQ(read_file(windows / "Dorvalen" / "data.dat"), "");
    auto names = tree(windows);
    EXPECT_EQ(names.size(), 9u);  // two folders, three record files, the driver, three fonts
}

}  // namespace
}  // namespace setup_test
