// A built program of the package started on a headless PC of its own: a drive folder, a key
// script, snapshots and a sound log, and nothing else of the host's environment.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace acceptance {

namespace fs = std::filesystem;

// build/dist of the build under test.
fs::path dist_dir();
// tests/acceptance of the source tree, where the key scripts live.
fs::path script_dir();

// A scratch folder for one test, removed with it.
class Scratch {
  public:
    explicit Scratch(const std::string& name);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

// The headless PC a program runs on: which drive, which keys, where snapshots and sounds go.
struct Pc {
    fs::path drive;
    fs::path keys;
    fs::path shots;      // none when empty
    fs::path sound_log;  // none when empty
    bool real_clock = false;
};

struct Ended {
    int status = -1;     // exit status, or -1 when a signal ended it
    int signal = 0;      // the signal that ended it, or 0
    std::string errors;  // standard error
};

// Starts `program` in `cwd` on `pc`, with standard input empty and standard error kept in
// `error_file`; the process id, or -1 when it could not start.
pid_t start(const fs::path& program, const fs::path& cwd, const Pc& pc, const fs::path& error_file);
// Waits for a started program to end.
Ended wait_for(pid_t pid, const fs::path& error_file);
// Starts `program` and waits for it.
Ended run(const fs::path& program, const fs::path& cwd, const Pc& pc);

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
