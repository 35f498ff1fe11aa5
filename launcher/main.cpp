// dorvalen: plays the game from drive C:, installing it there with setup the first time and
// bringing it up to date with the package beside the launcher later on.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/program_end.h"
#include "installation.h"
#include "options.h"
#include "settings/settings.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

struct Failure {
    int status;
    std::string line;
};

pid_t child_pid = 0;

void pass_signal(int signal) {
    if (child_pid > 0) kill(child_pid, signal);
}

// Starts `program` in `folder` and waits for it; its exit status, or 128 + the signal that
// ended it. Ctrl+C reaches the program from the terminal; a signal sent to the launcher alone
// is handed on, so the program ends the way it chooses.
int run_and_wait(const fs::path& program, const fs::path& folder) {
    std::fflush(nullptr);
    child_pid = fork();
    if (child_pid < 0) throw Failure{1, launcher::join({"cannot start ", program.native()})};
    if (child_pid == 0) {
        if (chdir(folder.c_str()) != 0) {
            std::fprintf(stderr, "dorvalen: cannot enter %s\n", folder.c_str());
            _exit(127);
        }
        const std::string name = program.filename().string();
        execl(program.c_str(), name.c_str(), static_cast<char*>(nullptr));
        std::fprintf(stderr, "dorvalen: cannot run %s\n", program.c_str());
        _exit(126);
    }
    struct sigaction ignore {};
    struct sigaction forward {};
    struct sigaction old_int {};
    struct sigaction old_term {};
    ignore.sa_handler = SIG_IGN;
    forward.sa_handler = pass_signal;
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGTERM, &forward, &old_term);
    int status = 0;
    while (waitpid(child_pid, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    child_pid = 0;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

// Becomes `program`, started in its own folder, so that its exit status is the launcher's.
[[noreturn]] void run_instead(const fs::path& program) {
    std::fflush(nullptr);
    if (chdir(program.parent_path().c_str()) != 0) {
        throw Failure{1, launcher::join({"cannot enter ", program.parent_path().native()})};
    }
    const std::string name = program.filename().string();
    execl(program.c_str(), name.c_str(), static_cast<char*>(nullptr));
    throw Failure{1, launcher::join({"cannot run ", program.native()})};
}

fs::path launcher_folder(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv0);
    return fs::weakly_canonical(self).parent_path();
}

// The options' settings, as the variables the programs read: over the variables and the file.
void set_variables(const launcher::Options& options) {
    if (options.drive) setenv("DORVALEN_DRIVE_C", options.drive->c_str(), 1);
    if (options.full_screen) setenv("DORVALEN_FULLSCREEN", *options.full_screen ? "yes" : "no", 1);
    if (options.volume) setenv("DORVALEN_VOLUME", std::to_string(*options.volume).c_str(), 1);
    if (options.headless) setenv("DORVALEN_VIDEO", "headless", 1);
}

// The recording and the play-back are the game's: setup, run first, neither writes nor reads
// them. Files are made absolute here, as the game runs in a folder of its own.
void set_game_variables(const launcher::Options& options) {
    if (options.record) setenv("DORVALEN_RECORD", fs::absolute(*options.record).c_str(), 1);
    if (!options.replay) return;
    const fs::path replay = fs::absolute(*options.replay);
    setenv("DORVALEN_INPUT", replay.c_str(), 1);
    const char* shots = std::getenv("DORVALEN_SHOTS");
    if (options.headless && !(shots && *shots)) {
        fs::path folder = replay.parent_path() / launcher::join({replay.stem().native(), "-shots"});
        setenv("DORVALEN_SHOTS", folder.c_str(), 1);
        std::printf("dorvalen: the replay's snapshots go to %s\n", folder.c_str());
    }
}

int launch(const launcher::Options& options, const char* argv0) {
    set_variables(options);
    // The programs' own rule (the variable, the settings file, the default), made absolute once,
    // here, against the folder the player started in: the programs run in folders of their own
    // and must all see the same drive.
    // What the file holds that cannot be used, the programs say.
    const pc::Settings settings = pc::settings_from_environment("dorvalen", false);
    const fs::path drive_folder = settings.drive_c;
    setenv("DORVALEN_DRIVE_C", drive_folder.c_str(), 1);

    std::string looked;
    auto package = launcher::find_package(launcher_folder(argv0), DORVALEN_PACKAGE_DIR, looked);
    if (!package) {
        throw Failure{
            1, launcher::join({"the game's package is missing: no setup and SUPPORT in ", looked})};
    }

    std::optional<pc::DosDrive> drive;
    try {
        drive.emplace(drive_folder, fs::current_path(), settings.login);
    } catch (const std::exception& error) {
        throw Failure{1, launcher::join({"drive C: at ", drive_folder.native(),
                                         " cannot be used: ", error.what()})};
    }
    launcher::Installation installation(*drive, *package);

    if (options.action == launcher::Action::Setup)
        return run_and_wait(*package / "setup", *package);
    if (options.action == launcher::Action::Uninstall) {
        // The installed uninstaller, or the package's, which says there is nothing to remove.
        auto installed = installation.uninstaller();
        run_instead(installed ? *installed : *package / "SUPPORT" / "END.EXE");
    }

    if (!installation.installed()) {
        std::printf("dorvalen: installing the game on drive C: (%s)\n", drive_folder.c_str());
        int status = run_and_wait(*package / "setup", *package);
        if (status != 0) return status;
        if (!installation.installed()) {
            std::printf(
                "dorvalen: setup ended without installing the game; run dorvalen again "
                "and answer YES to install it\n");
            return 0;
        }
    }
    launcher::SyncReport report = installation.bring_up_to_date();
    if (!report.error.empty()) throw Failure{1, report.error};
    if (!report.replaced.empty()) {
        std::printf("dorvalen: %s on drive C: (%s) from %s: %zu files replaced, DATA.DAT kept\n",
                    report.incomplete ? "repaired the incomplete installation"
                                      : "updated the installed game",
                    drive_folder.c_str(), package->c_str(), report.replaced.size());
    }
    auto game = installation.game();
    if (!game) throw Failure{1, "drive C: holds no Program Files/Dorvalen/GAME.EXE"};
    set_game_variables(options);
    run_instead(*game);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    launcher::Parsed parsed = launcher::parse_options(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "dorvalen: %s (see dorvalen --help)\n", parsed.error.c_str());
        return 2;
    }
    switch (parsed.options.action) {
        case launcher::Action::Help:
            std::fputs(launcher::help_text().c_str(), stdout);
            return 0;
        case launcher::Action::Version:
            std::printf("dorvalen %s\n", DORVALEN_VERSION);
            return 0;
        default:
            break;
    }
    try {
        return launch(parsed.options, argv[0]);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "dorvalen: %s\n", failure.line.c_str());
        return failure.status;
    } catch (const pc::ProgramEnd& end) {
        std::fprintf(stderr, "dorvalen: %s\n", end.message.c_str());
        return end.status;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dorvalen: %s\n", error.what());
        return 1;
    }
}
