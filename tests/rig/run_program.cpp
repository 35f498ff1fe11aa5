/*
 * Runs a program to its end in one call and returns its exit status and standard error text.
 * run_exe() builds the environment, spawns the child with standard input from /dev/null and
 * standard error sent to a file, waits, then reads and removes that file.
 */
#include "rig/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace pc::testing {

std::filesystem::path dist_dir() { return std::filesystem::path(DORVALEN_SUPPORT_DIR).parent_path(); }

ProgramRun run_exe(const std::filesystem::path& program, const std::filesystem::path& cwd,
                   const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // Only the first '=' splits, so a value may hold more of them.
        if (eq) all[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            all.erase(name);
        } else {
            all[name] = value;
        }
    }
    std::vector<std::string> texts;
    for (const auto& [name, value] : all) texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& t : texts) envp.push_back(t.data());
    envp.push_back(nullptr);

    // The process id in the name keeps test binaries running at the same moment apart; a later run
    // in this process opens the same name, emptied by O_TRUNC.
    std::filesystem::path err_file = std::filesystem::temp_directory_path() /
                                     ("dorvalen-stderr-" + std::to_string(getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // Resolved before the spawn, as the child is in cwd by the time the path is used.
    std::string path = std::filesystem::absolute(program).string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    ProgramRun result;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) == 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        // A program ended by a signal leaves status at -1, as does one that did not start.
        if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(err_file);
    std::ostringstream text;
    text << in.rdbuf();
    result.error_text = text.str();
    std::filesystem::remove(err_file);
    return result;
}

}  // namespace pc::testing
