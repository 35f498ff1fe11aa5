// Setup killed at each change it makes to the disk, as a power cut would end it: no target is
// ever left cut short under its name, and each time the programs themselves lead back to a
// working installation, by the next setup or by END.EXE and then setup.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rig/disk_faults.h"
#include "rig/process.h"
#include "setup.h"
#include "setup_rig.h"

namespace setup_test {
namespace {

constexpr const char* kInstall = "key Tab Enter x\nwait 20000\nkey Space\n";

// Targets and their sources, rows 2 to 9.
const std::pair<std::string, const char*> kRows[] = {
    {std::string(kProgramDir) + "/GAME.EXE", "GAME.EXE"},
    {std::string(kProgramDir) + "/END.EXE", "END.EXE"},
    {std::string(kStartMenu) + "/GAME.EXE", "GAME.EXE"},
    {std::string(kStartMenu) + "/UNINSTAL.EXE", "END.EXE"},
    {std::string(kInstallDir) + "/EGAVGA.BGI", "EGAVGA.bgi"},
    {std::string(kInstallDir) + "/BOLD.CHR", "BOLD.chr"},
    {std::string(kInstallDir) + "/SANS.CHR", "SANS.chr"},
    {std::string(kInstallDir) + "/TRIP.CHR", "TRIP.chr"},
};

// Targets that are there but not whole; the names of files that are no target at all.
std::vector<std::string> half_files(const fs::path& drive) {
    std::vector<std::string> bad;
    for (const auto& [target, source] : kRows) {
        if (fs::exists(drive / target) && read_file(drive / target) != package_files().at(source))
            bad.push_back(target);
    }
    for (const auto& [name, bytes] : tree(drive)) {
        if (fs::path(name).filename().string().front() == '.') bad.push_back(name);
    }
    return bad;
}

bool complete(const fs::path& drive) {
    for (const auto& [target, source] : kRows) {
        if (read_file(drive / target) != package_files().at(source) ||
            !fs::is_regular_file(drive / target))
            return false;
    }
    return fs::is_regular_file(drive / kInstallDir / "data.dat");
}

// The real game on this drive: it draws with the installed driver and font and reaches its
// first key wait, with nothing to say about either.
void expect_game_runs(const fs::path& drive, const fs::path& scratch) {
    write_file(scratch / "none.keys", "");
    pc::testing::ProgramRun run =
        pc::testing::run_exe(pc::testing::dist_dir() / "SUPPORT" / "GAME.EXE", drive,
                             {{"DORVALEN_VIDEO", "headless"},
                              {"DORVALEN_DRIVE_C", drive.string()},
                              {"DORVALEN_INPUT", (scratch / "none.keys").string()},
                              {"DORVALEN_SHOTS", ""},
                              {"DORVALEN_SOUND_LOG", ""}});
    EXPECT_EQ(run.status, 3) << run.error_text;
    EXPECT_EQ(run.error_text, "input script ended\n");
}

std::optional<int> run_again(SetupRig& rig, std::string_view script, bool uninstall) {
    rig.pc().pc().keys().clear();
    rig.pc().type(script);
    if (!uninstall) return rig.run_setup();
    // The installed uninstaller when setup got it there, else the package's own.
    const fs::path installed = rig.drive() / kProgramDir / "END.EXE";
    return rig.run_uninstall(fs::exists(installed) ? installed.parent_path() : rig.support());
}

TEST(PowerCut, AtEachChangeOfSetupTheProgramsLeadBack) {
    int cuts = 0;
    for (long long change = 1; change < 200; ++change) {
        SCOPED_TRACE("killed at change " + std::to_string(change));
        SetupRig rig(kInstall);
        std::fflush(nullptr);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            pc::testing::kill_at_disk_change(change);
            rig.run_setup();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (WIFEXITED(status)) {
            // Past setup's last change: the installation ran to its end.
            EXPECT_TRUE(complete(rig.drive()));
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ++cuts;
        EXPECT_EQ(half_files(rig.drive()), std::vector<std::string>{});

        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run_again(rig, kInstall, false), 0);
        if (!complete(rig.drive())) {
            // Setup refused over what landed: END.EXE takes it away, then setup installs.
            EXPECT_TRUE(shows_text(screen(), 150, 150, 1, 2, "THIS SOFTWARE IS ALREADY INSTALLED"));
            EXPECT_EQ(run_again(rig, "key Tab Enter Space\n", true), 0);
            EXPECT_EQ(run_again(rig, kInstall, false), 0);
        }
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(complete(rig.drive()));
        EXPECT_EQ(half_files(rig.drive()), std::vector<std::string>{});
        expect_game_runs(rig.drive(), rig.package());
    }
    EXPECT_GT(cuts, 10);
}

}  // namespace
}  // namespace setup_test
