// A disk that fills up while setup copies: every target that did not receive its whole
// source is named on standard error and left absent rather than half-written, none that did
// is named, the progress screen says "INSTALL  FAILED", and setup ends with status 1.
#include <gtest/gtest.h>

#include "rig/disk_faults.h"
#include "setup_rig.h"

namespace setup_test {
namespace {

// YES, the key that install waits for, the outcome line late in the progress screen, and a
// key on the summary screen.
constexpr const char* kInstall =
    "key Tab Enter x\nwait 11600\nshot outcome\nwait 8400\nkey Space\n";

// Rows 2 to 9 in the order setup copies them: DOS target, host target, package source.
struct Row {
    const char* dos;
    std::string host;
    const char* source;
};
std::vector<Row> rows() {
    const std::string program = kProgramDir;
    const std::string menu = kStartMenu;
    const std::string install = kInstallDir;
    return {
        {"c:\\PROGRA~1/Dorvalen/GAME.EXE", program + "/GAME.EXE", "GAME.EXE"},
        {"c:\\PROGRA~1/Dorvalen/END.EXE", program + "/END.EXE", "END.EXE"},
        {"C:\\Docume~1/player/Startm~1/Programs/dorvalen/GAME.EXE", menu + "/GAME.EXE", "GAME.EXE"},
        {"C:\\Docume~1/player/Startm~1/Programs/dorvalen/UNINSTAL.EXE", menu + "/UNINSTAL.EXE",
         "END.EXE"},
        {"c:\\WINDOWS/Dorvalen/EGAVGA.BGI", install + "/EGAVGA.BGI", "EGAVGA.bgi"},
        {"c:\\WINDOWS/Dorvalen/BOLD.CHR", install + "/BOLD.CHR", "BOLD.chr"},
        {"c:\\WINDOWS/Dorvalen/SANS.CHR", install + "/SANS.CHR", "SANS.chr"},
        {"c:\\WINDOWS/Dorvalen/TRIP.CHR", install + "/TRIP.CHR", "TRIP.chr"},
    };
}

// The line of standard error that names `row`, or empty.
std::string line_naming(const std::string& errors, const Row& row) {
    const std::string start = std::string("setup: ") + row.dos + ": ";
    std::size_t at = errors.find(start);
    if (at == std::string::npos) return {};
    return errors.substr(at, errors.find('\n', at) - at);
}

struct RoomCase {
    const char* name;
    long long room;  // bytes the disk takes in all
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class FullDiskInstall : public ::testing::TestWithParam<RoomCase> {};

TEST_P(FullDiskInstall, NamesEveryTargetLeftShortAndFails) {
    const RoomCase& c = GetParam();
    SetupRig rig(kInstall, environment("", 3), true, /*shots=*/true);
    ::testing::internal::CaptureStderr();
    std::optional<int> status;
    {
        pc::testing::FullDisk disk(c.room);
        status = rig.run_setup();
    }
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);

    int short_rows = 0;
    for (const Row& row : rows()) {
        const fs::path target = rig.drive() / row.host;
        const bool whole =
            fs::is_regular_file(target) && read_file(target) == package_files().at(row.source);
        const std::string line = line_naming(errors, row);
        if (whole) {
            EXPECT_EQ(line, "") << row.host << " was copied whole";
        } else {
            ++short_rows;
            EXPECT_NE(line, "") << row.host << " is not whole and not named:\n" << errors;
            EXPECT_NE(line.find("writing failed; run END.EXE, then setup"), std::string::npos)
                << line;
            EXPECT_FALSE(fs::exists(target)) << row.host << " is left half-written";
        }
    }
    EXPECT_GT(short_rows, 0);
    EXPECT_TRUE(shows_text(rig.shot("outcome"), 150, 250, 2, 1, "INSTALL  FAILED"));
    EXPECT_FALSE(shows_text(rig.shot("outcome"), 150, 250, 2, 1, "INSTALL  SUCCESSFULL"));
    EXPECT_TRUE(shows_text(rig.shot("outcome"), 150, 275, 1, 1, "run END.EXE, then setup"));
    // The record file needs no room and is made whatever the disk holds.
    EXPECT_TRUE(fs::is_regular_file(rig.drive() / kInstallDir / "data.dat"));
}

INSTANTIATE_TEST_SUITE_P(Room, FullDiskInstall,
                         ::testing::Values(RoomCase{"NoRoomAtAll", 0},
                                           RoomCase{"FullInTheFirstCopy", 400},
                                           RoomCase{"FullInTheDriver", 1558 + 3000},
                                           RoomCase{"OneByteShortOfTheLastFont", 20654}),
                         [](const auto& info) { return std::string(info.param.name); });

// The driver is the mark of an installation: one cut short by a full disk must not make the
// next run, with room again, refuse as "ALREADY INSTALLED".
TEST(FullDiskInstall, TheNextRunWithRoomInstallsEverything) {
    SetupRig rig(kInstall, environment("", 3), true, /*shots=*/true);
    ::testing::internal::CaptureStderr();
    {
        pc::testing::FullDisk disk(1558 + 3000);
        EXPECT_EQ(rig.run_setup(), 1);
    }
    ::testing::internal::GetCapturedStderr();
    rig.pc().pc().keys().clear();
    rig.pc().type(kInstall);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(rig.run_setup(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(shows_text(screen(), 150, 150, 1, 2, "THIS SOFTWARE IS ALREADY INSTALLED"));
    for (const Row& row : rows())
        EXPECT_EQ(read_file(rig.drive() / row.host), package_files().at(row.source)) << row.host;
}

TEST(FullDiskInstall, WithRoomForEveryByteSucceeds) {
    SetupRig rig(kInstall, environment("", 3), true, /*shots=*/true);
    std::size_t all = 0;
    for (const Row& row : rows()) all += package_files().at(row.source).size();
    ::testing::internal::CaptureStderr();
    std::optional<int> status;
    {
        pc::testing::FullDisk disk(static_cast<long long>(all));
        status = rig.run_setup();
    }
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(shows_text(rig.shot("outcome"), 150, 250, 2, 1, "INSTALL  SUCCESSFULL"));
    EXPECT_FALSE(shows_text(rig.shot("outcome"), 150, 275, 1, 1, "run END.EXE, then setup"));
}

}  // namespace
}  // namespace setup_test
