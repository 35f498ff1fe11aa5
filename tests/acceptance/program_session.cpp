/*
 * Runs a package program against a drive folder and a key script, and prepares and reads the files
 * on that drive. start() turns a Pc into the child's environment, and run() adds the wait for its
 * end. install_game() must come before a game is started on a fresh drive; data_file(),
 * read_bytes() and record() then let a test compare the stored bytes with the expected ones.
 */
#include "program_session.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace acceptance {

fs::path dist_dir() { return DORVALEN_DIST_DIR; }
fs::path script_dir() { return fs::path(DORVALEN_SOURCE_DIR) / "tests" / "acceptance"; }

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
    // An unset option is left out altogether, not passed as an empty value.
    if (!pc.shots.empty()) env.push_back("DORVALEN_SHOTS=" + pc.shots.string());
    if (!pc.sound_log.empty()) env.push_back("DORVALEN_SOUND_LOG=" + pc.sound_log.string());
    if (pc.lock_patience_ms > 0) {
        env.push_back("DORVALEN_LOCK_PATIENCE=" + std::to_string(pc.lock_patience_ms));
    }
    // A sanitizer build keeps its settings.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

}  // namespace

std::unique_ptr<Process> start(const fs::path& program, const fs::path& cwd, const Pc& pc) {
    return std::make_unique<Process>(program, cwd, environment(pc));
}

ProgramRun run(const fs::path& program, const fs::path& cwd, const Pc& pc) {
    // The temporary Process lives to the end of this expression, so wait() has returned before it
    // is destroyed.
    return start(program, cwd, pc)->wait();
}

fs::path program_dir(const fs::path& drive) { return drive / "Program Files" / "Dorvalen"; }
fs::path install_dir(const fs::path& drive) { return drive / "WINDOWS" / "Dorvalen"; }

void install_game(const fs::path& drive) {
    const fs::path support = dist_dir() / "SUPPORT";
    fs::create_directories(install_dir(drive));
    fs::create_directories(program_dir(drive));
    // copy_file() throws when the target exists, so this works once per drive.
    fs::copy_file(support / "EGAVGA.bgi", install_dir(drive) / "EGAVGA.BGI");
    fs::copy_file(support / "TRIP.chr", install_dir(drive) / "TRIP.CHR");
    // Opening the stream and dropping it at once leaves an empty file.
    std::ofstream(install_dir(drive) / "data.dat", std::ios::binary);
    fs::copy_file(support / "GAME.EXE", program_dir(drive) / "GAME.EXE");
}

fs::path data_file(const fs::path& drive) {
    // With the error code, a missing folder gives an empty loop instead of an exception, and the
    // default name below is returned.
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
    // Names must stay within 59 characters: the zero fill then ends each one, and the second still
    // starts at byte 60.
    std::string r(120, '\0');
    r.replace(0, win.size(), win);
    r.replace(60, loss.size(), loss);
    return r;
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A stream that failed to open yields the end iterator at once, hence the empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace acceptance
