// Setup's installation step (eight copies of the six package files, byte by byte through the
// PC's disk services, each flushed to the disk before it takes its name) beside `cp` and `sync`
// of the same eight copies. Setup shares routine names with the game, so it has a benchmark
// program of its own.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rig/testing.h"
#include "setup.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using pc::testing::HeadlessPc;

const char* const kSixFiles[] = {"GAME.EXE", "END.EXE",  "EGAVGA.bgi",
                                 "BOLD.chr", "SANS.chr", "TRIP.chr"};

// Bytes that one installation copies: the two programs go to two folders each.
std::uintmax_t installed_bytes() {
    std::uintmax_t total = 0;
    for (const char* name : kSixFiles) total += fs::file_size(pc::testing::support_dir() / name);
    return total + fs::file_size(pc::testing::support_dir() / "GAME.EXE") +
           fs::file_size(pc::testing::support_dir() / "END.EXE");
}

// A new drive each time (the installed driver would stop a second installation), started in
// the package folder, with an environment that names no start-menu folder.
std::unique_ptr<HeadlessPc> fresh_pc() {
    HeadlessPc::Options options;
    options.installed = false;
    options.environment = std::vector<std::string>{"PATH=C:\\", "COMSPEC=C:\\COMMAND.COM"};
    options.start_dir = pc::testing::support_dir();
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

// Runs the host tool `tool` with these arguments and waits for it; false when it fails.
bool run_tool(const char* tool, std::vector<std::string> args) {
    args.insert(args.begin(), tool);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, tool, nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool run_cp(std::vector<std::string> args) { return run_tool("cp", std::move(args)); }

// The same eight copies into three new folders, in as few `cp` runs as the renames allow, then
// `sync` of the eight copies: setup puts each on the disk before it takes its name.
void BM_CpSameFiles(benchmark::State& state) {
    const fs::path from = pc::testing::support_dir();
    const fs::path to = fs::temp_directory_path() / ("dorvalen-cp-" + std::to_string(getpid()));
    auto at = [&](const char* name) { return (from / name).string(); };
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(to);
        for (const char* dir : {"program", "start_menu", "install"}) {
            fs::create_directories(to / dir);
        }
        state.ResumeTiming();
        bool ok = run_cp({at("GAME.EXE"), at("END.EXE"), (to / "program").string()}) &&
                  run_cp({at("GAME.EXE"), (to / "start_menu" / "GAME.EXE").string()}) &&
                  run_cp({at("END.EXE"), (to / "start_menu" / "UNINSTAL.EXE").string()}) &&
                  run_cp({at("EGAVGA.bgi"), at("BOLD.chr"), at("SANS.chr"), at("TRIP.chr"),
                          (to / "install").string()}) &&
                  run_tool("sync", {(to / "program" / "GAME.EXE").string(),
                                    (to / "program" / "END.EXE").string(),
                                    (to / "start_menu" / "GAME.EXE").string(),
                                    (to / "start_menu" / "UNINSTAL.EXE").string(),
                                    (to / "install" / "EGAVGA.bgi").string(),
                                    (to / "install" / "BOLD.chr").string(),
                                    (to / "install" / "SANS.chr").string(),
                                    (to / "install" / "TRIP.chr").string()});
        if (!ok) state.SkipWithError("cp or sync failed");
    }
    fs::remove_all(to);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * installed_bytes()));
}
BENCHMARK(BM_CpSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
