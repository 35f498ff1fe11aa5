// The one way tests start a built program of the package: as a user starts it, with standard
// input empty and standard error kept in a file of its own, unique to the run.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pc::testing {

struct ProgramRun {
    int status = -1;         // exit status, or -1 when a signal ended it (or it did not start)
    int signal = 0;          // the signal that ended it, or 0
    std::string error_text;  // what it wrote to standard error
};

// The host's environment with `changes` applied: a name with an empty value is taken away.
std::vector<std::string> host_environment(const std::map<std::string, std::string>& changes = {});

// A started program. Its end is waited for by wait(), or by the destructor, which kills it
// first when it still runs.
class Process {
  public:
    // Starts `program` with `arguments` in `cwd` with exactly `environment` ("NAME=value" texts).
    Process(const std::filesystem::path& program, const std::filesystem::path& cwd,
            const std::vector<std::string>& environment,
            const std::vector<std::string>& arguments = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The process id, or -1 when it could not start.
    pid_t pid() const { return pid_; }
    // Waits for its end (once; later calls give the same result).
    const ProgramRun& wait();

  private:
    std::filesystem::path error_file_;
    pid_t pid_ = -1;
    bool ended_ = false;
    ProgramRun run_;
};

// Starts `program` in `cwd` with the host environment plus `changes`, and waits for it.
ProgramRun run_exe(const std::filesystem::path& program, const std::filesystem::path& cwd,
                   const std::map<std::string, std::string>& changes);

// Host folder of the built package (build/dist).
std::filesystem::path dist_dir();

}  // namespace pc::testing
