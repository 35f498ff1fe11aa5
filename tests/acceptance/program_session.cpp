#include "program_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace acceptance {

fs::path dist_dir() { return DORVALEN_DIST_DIR; }
fs::path script_dir() { return fs::path(DORVALEN_SOURCE_DIR) / "tests" / "acceptance"; }

Scratch::Scratch(const std::string& name) {
    root_ = fs::temp_directory_path() /
            ("dorvalen-acceptance-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(root_);
    fs::create_directories(root_);
}

Scratch::~Scratch() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

namespace {

// Only what a PC needs: the programs must not depend on anything else of the host's.
std::vector<std::string> environment(const Pc& pc) {
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "HOME=" + pc.drive.parent_path().string(),
        "DORVALEN_VIDEO=headless",
        "DORVALEN_DRIVE_C=" + pc.drive.string(),
        "DORVALEN_INPUT=" + pc.keys.string(),
        std::string("DORVALEN_CLOCK=") + (pc.real_clock ? "real" : "virtual"),
    };
    if (!pc.shots.empty()) env.push_back("DORVALEN_SHOTS=" + pc.shots.string());
    if (!pc.sound_log.empty()) env.push_back("DORVALEN_SOUND_LOG=" + pc.sound_log.string());
    // A sanitizer build keeps its settings.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

}  // namespace

pid_t start(const fs::path& program, const fs::path& cwd, const Pc& pc,
            const fs::path& error_file) {
    std::vector<std::string> env = environment(pc);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = fs::absolute(program).string();
    char* argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

Ended wait_for(pid_t pid, const fs::path& error_file) {
    Ended ended;
    int wstatus = 0;
    if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid) {
        if (WIFEXITED(wstatus)) ended.status = WEXITSTATUS(wstatus);
        if (WIFSIGNALED(wstatus)) ended.signal = WTERMSIG(wstatus);
    }
    ended.errors = read_bytes(error_file);
    std::error_code ec;
    fs::remove(error_file, ec);
    return ended;
}

Ended run(const fs::path& program, const fs::path& cwd, const Pc& pc) {
    fs::path errors = pc.drive.parent_path() / "stderr.txt";
    return wait_for(start(program, cwd, pc, errors), errors);
}

fs::path program_dir(const fs::path& drive) { return drive / "Program Files" / "Dorvalen"; }
fs::path install_dir(const fs::path& drive) { return drive / "WINDOWS" / "Dorvalen"; }

void install_game(const fs::path& drive) {
    const fs::path support = dist_dir() / "SUPPORT";
    fs::create_directories(install_dir(drive));
    fs::create_directories(program_dir(drive));
    fs::copy_file(support / "EGAVGA.bgi", install_dir(drive) / "EGAVGA.BGI");
    fs::copy_file(support / "TRIP.chr", install_dir(drive) / "TRIP.CHR");
    std::ofstream(install_dir(drive) / "data.dat", std::ios::binary);
    fs::copy_file(support / "GAME.EXE", program_dir(drive) / "GAME.EXE");
}

fs::path data_file(const fs::path& drive) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(install_dir(drive), ec)) {
        std::string name = entry.path().filename().string();
        std::ranges::transform(name, name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (name == "DATA.DAT") return entry.path();
    }
    return install_dir(drive) / "data.dat";
}

std::string record(const std::string& win, const std::string& loss) {
    std::string r(120, '\0');
    r.replace(0, win.size(), win);
    r.replace(60, loss.size(), loss);
    return r;
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace acceptance
