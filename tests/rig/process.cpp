/*
 * Starts a program with posix_spawn and gathers how it ended and what it wrote to standard error.
 * The constructor makes the error file and starts the child, wait() reaps it and reads the file,
 * and the destructor removes the file. ended_ guards the process id: once it is set, neither
 * wait() nor the destructor uses the id again.
 */
#include "rig/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace pc::testing {

namespace fs = std::filesystem;

fs::path dist_dir() { return fs::path(DORVALEN_SUPPORT_DIR).parent_path(); }

std::vector<std::string> host_environment(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // Splits at the first '=', so "A=b=c" gives A the value "b=c"; an entry without one is
        // dropped.
        if (eq) all[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [name, value] : changes) {
        if (value.empty()) {
            all.erase(name);
        } else {
            all[name] = value;
        }
    }
    std::vector<std::string> texts;
    for (const auto& [name, value] : all) texts.push_back(name + "=" + value);
    return texts;
}

namespace {

// A new empty file for one run's standard error, made so that no two runs share a name.
fs::path new_error_file() {
    std::string pattern = (fs::temp_directory_path() / "dorvalen-stderr-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("cannot make a file for standard error in " + pattern);
    close(fd);
    return pattern;
}

}  // namespace

Process::Process(const fs::path& program, const fs::path& cwd,
                 const std::vector<std::string>& environment,
                 const std::vector<std::string>& arguments)
    : error_file_(new_error_file()) {
    // Copies, since the pointer arrays need writable char*; they must outlive the spawn and not
    // change once pointed into.
    std::vector<std::string> texts = environment;
    std::vector<char*> envp;
    for (std::string& t : texts) envp.push_back(t.data());
    envp.push_back(nullptr);
    // Made absolute here because the child changes to cwd before it runs the program; a relative
    // path would then be looked up from there.
    std::string path = fs::absolute(program).string();
    std::vector<std::string> words = arguments;
    std::vector<char*> argv = {path.data()};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, error_file_.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With ended_ set, the destructor does not reach kill() with -1, which would signal every
    // process the tests may signal.
    if (pid_ < 0) {
        run_.error_text = "cannot start " + path;
        ended_ = true;
    }
}

Process::~Process() {
    if (!ended_) {
        kill(pid_, SIGKILL);
        wait();
    }
    std::error_code ec;
    fs::remove(error_file_, ec);
}

const ProgramRun& Process::wait() {
    if (ended_) return run_;
    ended_ = true;
    int wstatus = 0;
    pid_t got;
    // A signal handler may interrupt the wait; only then is it tried again.
    do {
        got = waitpid(pid_, &wstatus, 0);
    } while (got < 0 && errno == EINTR);
    if (got == pid_) {
        if (WIFEXITED(wstatus)) run_.status = WEXITSTATUS(wstatus);
        if (WIFSIGNALED(wstatus)) run_.signal = WTERMSIG(wstatus);
    }
    std::ifstream in(error_file_, std::ios::binary);
    run_.error_text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run_;
}

ProgramRun run_exe(const fs::path& program, const fs::path& cwd,
                   const std::map<std::string, std::string>& changes) {
    Process process(program, cwd, host_environment(changes));
    // The result is copied out before process is destroyed, as wait() returns a reference into it.
    return process.wait();
}

}  // namespace pc::testing
