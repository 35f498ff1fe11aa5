// Runs a built program of the package as a user would, with its own environment.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace pc::testing {

struct ProgramRun {
    int status = -1;         // exit status, or -1 when it did not exit normally
    std::string error_text;  // what it wrote to standard error
};

// Starts `program` in `cwd` with the host environment plus `env` (an empty value unsets) and
// waits for it.
ProgramRun run_exe(const std::filesystem::path& program, const std::filesystem::path& cwd,
                   const std::map<std::string, std::string>& env);

// Host folder of the built package (build/dist).
std::filesystem::path dist_dir();

}  // namespace pc::testing
