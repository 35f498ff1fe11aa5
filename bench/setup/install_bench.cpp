// Setup's installation step (eight copies of the six package files, byte by byte through the
// PC's disk services, each flushed to the disk before it takes its name) beside the same eight
// copies made in-process by the host's own file copy, each then flushed to the disk (a sync).
// The package is the one players install, the default build's, when DORVALEN_BENCH_PACKAGE
// names its SUPPORT folder (bench/run.sh does), else this build's. Setup shares routine names
// with the game, so it has a benchmark program of its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rig/testing.h"
#include "setup.h"

namespace {

namespace fs = std::filesystem;
using pc::testing::HeadlessPc;

const char* const kSixFiles[] = {"GAME.EXE", "END.EXE",  "EGAVGA.bgi",
                                 "BOLD.chr", "SANS.chr", "TRIP.chr"};

// The SUPPORT folder of the package that is installed.
fs::path package_dir() {
    const char* named = std::getenv("DORVALEN_BENCH_PACKAGE");
    return named && *named ? fs::path(named) : pc::testing::support_dir();
}

// Bytes that one installation copies: the two programs go to two folders each.
std::uintmax_t installed_bytes() {
    std::uintmax_t total = 0;
    for (const char* name : kSixFiles) total += fs::file_size(package_dir() / name);
    return total + fs::file_size(package_dir() / "GAME.EXE") +
           fs::file_size(package_dir() / "END.EXE");
}

// A new drive each time (the installed driver would stop a second installation), started in
// the package folder, with an environment that names no start-menu folder.
std::unique_ptr<HeadlessPc> fresh_pc() {
    HeadlessPc::Options options;
    options.installed = false;
    options.environment = std::vector<std::string>{"PATH=C:\\", "COMSPEC=C:\\COMMAND.COM"};
    options.start_dir = package_dir();
    // install() waits for one key after it has made its folders.
    return std::make_unique<HeadlessPc>("key x\n", options);
}

void BM_SetupInstallStep(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto pc = fresh_pc();
        install_failures = 0;
        state.ResumeTiming();
        pc->run(install);
        state.PauseTiming();
        if (install_failures != 0) state.SkipWithError("a row of the installation failed");
        pc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * installed_bytes()));
}
BENCHMARK(BM_SetupInstallStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same eight copies into three new folders, by the host's file copy (copy_file_range where
// it can), with no process to start, then each copy synced to the disk, as setup's are.
void BM_CopySameFiles(benchmark::State& state) {
    const fs::path from = package_dir();
    const fs::path to = fs::temp_directory_path() / ("dorvalen-copy-" + std::to_string(getpid()));
    const std::pair<const char*, const char*> copies[] = {
        {"GAME.EXE", "program/GAME.EXE"},     {"END.EXE", "program/END.EXE"},
        {"GAME.EXE", "start_menu/GAME.EXE"},  {"END.EXE", "start_menu/UNINSTAL.EXE"},
        {"EGAVGA.bgi", "install/EGAVGA.BGI"}, {"BOLD.chr", "install/BOLD.CHR"},
        {"SANS.chr", "install/SANS.CHR"},     {"TRIP.chr", "install/TRIP.CHR"}};
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(to);
        for (const char* dir : {"program", "start_menu", "install"}) {
            fs::create_directories(to / dir);
        }
        state.ResumeTiming();
        std::error_code error;
        for (const auto& [file, target] : copies) {
            if (!fs::copy_file(from / file, to / target, error)) {
                state.SkipWithError("a copy failed");
                break;
            }
        }
        for (const auto& [file, target] : copies) {
            int fd = ::open((to / target).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0) state.SkipWithError("a sync failed");
            if (fd >= 0) ::close(fd);
        }
    }
    fs::remove_all(to);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * installed_bytes()));
}
BENCHMARK(BM_CopySameFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
