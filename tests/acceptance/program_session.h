// A built program of the package started on a headless PC of its own: a drive folder, a key
// script, snapshots and a sound log, and nothing else of the host's environment.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rig/process.h"
#include "rig/temp_folder.h"

namespace acceptance {

namespace fs = std::filesystem;

// build/dist of the build under test.
fs::path dist_dir();
// tests/acceptance of the source tree, where the key scripts live.
fs::path script_dir();

using pc::testing::TempFolder;

// The headless PC a program runs on: which drive, which keys, where snapshots and sounds go.
struct Pc {
    fs::path drive;
    fs::path keys;
    fs::path shots;      // none when empty
    fs::path sound_log;  // none when empty
    bool real_clock = false;
    int lock_patience_ms = 0;  // DORVALEN_LOCK_PATIENCE; the PC's own when 0
};

using pc::testing::Process;
using pc::testing::ProgramRun;

// Starts `program` in `cwd` on `pc`, with only what a PC needs of the environment (and a
// sanitizer build's settings).
std::unique_ptr<Process> start(const fs::path& program, const fs::path& cwd, const Pc& pc);
// Starts `program` and waits for it.
ProgramRun run(const fs::path& program, const fs::path& cwd, const Pc& pc);

// Host paths of a standard installation on `drive`, as setup makes them.
fs::path program_dir(const fs::path& drive);  // Program Files/Dorvalen
fs::path install_dir(const fs::path& drive);  // WINDOWS/Dorvalen
// Places the installed files the game needs as setup places them (setup itself is proven by
// the whole day; copying its 11 MB programs byte by byte would slow a sanitizer build).
void install_game(const fs::path& drive);
// The record file that game writes, whatever case the installer gave its name; the installer's
// spelling when no file is there.
fs::path data_file(const fs::path& drive);

// A record of DATA.DAT as game stores it: each name, its 0 byte, zeros to the end of its
// 60-byte field.
std::string record(const std::string& win, const std::string& loss);

// All bytes of a host file; empty when it is missing.
std::string read_bytes(const fs::path& file);

}  // namespace acceptance
