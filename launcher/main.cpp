// dorvalen: plays the game from drive C:, installing it there with setup the first time and
// bringing it up to date with the package beside the launcher later on.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backends/input/key_script.h"
#include "backends/window/message/player_message.h"
#include "installation.h"
#include "installed_version.h"
#include "options.h"
#include "package_check.h"
#include "recorded_drive.h"
#include "settings/message_line.h"
#include "settings/program_end.h"
#include "settings/settings.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

struct Failure {
    int status;
    std::string line;
};

pid_t child_pid = 0;
// Whether the run has no window, as the settings say once read.
bool headless = false;

constexpr const char* kTitle = "DORVALEN GAME";

// A failure, on standard error and, started from a desktop's menu, in a message box.
void tell(const std::string& line, std::FILE* stream = stderr) {
    pc::tell_player(kTitle, pc::printable(launcher::join({"dorvalen: ", line})), headless, stream);
}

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
    if (WIFSIGNALED(status)) {
        // A program that was ended by a signal could say nothing itself; one that was asked to
        // stop (SIGTERM, Ctrl+C) needs no word.
        const int signal = WTERMSIG(status);
        if (signal != SIGTERM && signal != SIGINT) {
            tell(launcher::join({program.filename().native(), " ended by signal ",
                                 std::to_string(signal), " (", strsignal(signal), ")"}));
        }
        return 128 + signal;
    }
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
    if (options.capture) {
        // Rendered headless on the virtual clock: as fast as it goes, exact to the millisecond.
        setenv("DORVALEN_VIDEO", "headless", 1);
        setenv("DORVALEN_CLOCK", "virtual", 1);
    }
}

// DORVALEN_SHOTS, or NAME-shots/ beside the recording NAME.keys.
fs::path shots_folder(const fs::path& replay) {
    const char* shots = std::getenv("DORVALEN_SHOTS");
    if (shots && *shots) return fs::absolute(shots);
    return replay.parent_path() / launcher::join({replay.stem().native(), "-shots"});
}

// The recording and the play-back are the game's: setup, run first, neither writes nor reads
// them. Files are made absolute here, as the game runs in a folder of its own.
void set_game_variables(const launcher::Options& options) {
    if (options.record) setenv("DORVALEN_RECORD", fs::absolute(*options.record).c_str(), 1);
    if (!options.replay) return;
    const fs::path replay = fs::absolute(*options.replay);
    setenv("DORVALEN_INPUT", replay.c_str(), 1);
    if (options.capture) {
        setenv("DORVALEN_CAPTURE", fs::absolute(*options.capture).c_str(), 1);
        setenv("DORVALEN_CAPTURE_SCALE", std::to_string(options.scale.value_or(1)).c_str(), 1);
        std::printf("dorvalen: rendering the recording into %s\n",
                    fs::absolute(*options.capture).c_str());
    }
    const char* shots = std::getenv("DORVALEN_SHOTS");
    if (options.headless && !(shots && *shots)) {
        fs::path folder = shots_folder(replay);
        setenv("DORVALEN_SHOTS", folder.c_str(), 1);
        std::printf("dorvalen: the replay's snapshots go to %s\n",
                    pc::printable(folder.native()).c_str());
    }
}

// What the recording of this session starts with: the drive as the game finds it.
void note_recorded_drive(const launcher::Options& options,
                         const launcher::Installation& installation, bool was_installed) {
    if (!options.record) return;
    try {
        const std::string line =
            launcher::note_drive(installation, was_installed, fs::absolute(*options.record));
        setenv("DORVALEN_RECORD_DRIVE", line.c_str(), 1);
    } catch (const std::runtime_error& error) {
        throw Failure{1,
                      launcher::join({"recording ", options.record->native(), ": ", error.what()})};
    }
}

// A replay plays on a drive of its own, built from what the recording carries, and removed
// after it: the player's drive and records are never written by it.
int replay(const launcher::Options& options, const pc::Settings& settings,
           const fs::path& package) {
    const fs::path recording = fs::absolute(*options.replay);
    std::optional<launcher::ReplayDrive> drive;
    try {
        drive.emplace(recording, package, settings.drive_c, settings.login);
    } catch (const pc::ScriptError& error) {
        throw Failure{2, launcher::join({recording.native(), ":", std::to_string(error.line), ": ",
                                         error.what})};
    } catch (const std::runtime_error& error) {
        throw Failure{1, error.what()};
    }
    setenv("DORVALEN_DRIVE_C", drive->root().c_str(), 1);
    std::printf(
        "dorvalen: replaying on a throw-away drive C:; yours and its records stay as "
        "they are\n");
    {
        pc::DosDrive dos(drive->root(), drive->root(), settings.login);
        note_recorded_drive(options, launcher::Installation(dos, package), true);
    }
    set_game_variables(options);
    const fs::path game = drive->game();
    const int status = run_and_wait(game, game.parent_path());
    if (options.keep_records) {
        fs::path kept;
        std::string error;
        if (drive->keep_records(shots_folder(recording), kept, error)) {
            std::printf("dorvalen: the replay's records are kept in %s\n", kept.c_str());
        } else if (!error.empty()) {
            throw Failure{1, error};
        }
    }
    return status;
}

int launch(const launcher::Options& options, const char* argv0) {
    set_variables(options);
    // The programs' own rule (the variable, the settings file, the default), made absolute once,
    // here, against the folder the player started in: the programs run in folders of their own
    // and must all see the same drive.
    // What the file holds that cannot be used, the programs say.
    const pc::Settings settings = pc::settings_from_environment("dorvalen", false);
    headless = settings.video == pc::Settings::Video::Headless;
    // The programs write these lines to standard error; started from the menu, the player sees
    // them here, once.
    if (!settings.warnings.empty()) {
        std::string text;
        for (const std::string& warning : settings.warnings) {
            text += launcher::join({text.empty() ? "" : "\n", "warning: ", warning});
        }
        pc::show_player(kTitle, text, headless);
    }
    const fs::path drive_folder = settings.drive_c;
    setenv("DORVALEN_DRIVE_C", drive_folder.c_str(), 1);

    std::string looked;
    auto package = launcher::find_package(launcher_folder(argv0), DORVALEN_PACKAGE_DIR, looked);
    if (!package) {
        throw Failure{
            1, launcher::join({"the game's package is missing: no setup and SUPPORT in ", looked})};
    }
    if (options.replay && options.action == launcher::Action::Play) {
        return replay(options, settings, *package);
    }

    std::optional<pc::DosDrive> drive;
    try {
        drive.emplace(drive_folder, fs::current_path(), settings.login);
    } catch (const std::exception& error) {
        throw Failure{1, launcher::join({"drive C: at ", drive_folder.native(),
                                         " cannot be used: ", error.what()})};
    }
    launcher::Installation installation(*drive, *package);

    // Nothing of a damaged package is ever installed: setup is not run from it, and no file of
    // it replaces an installed one (bring_up_to_date checks it before it copies).
    if (options.action == launcher::Action::Setup) {
        if (std::string damage = launcher::check_package(*package); !damage.empty()) {
            throw Failure{1, damage};
        }
        return run_and_wait(*package / "setup", *package);
    }
    if (options.action == launcher::Action::Uninstall) {
        // The installed uninstaller, or the package's, which says there is nothing to remove.
        auto installed = installation.uninstaller();
        run_instead(installed ? *installed : *package / "SUPPORT" / "END.EXE");
    }

    // An installation that cannot be seen is not installed over.
    if (std::string unreadable = installation.unreadable_folder(); !unreadable.empty()) {
        throw Failure{1, unreadable};
    }
    const bool was_installed = installation.installed();
    if (!was_installed) {
        if (std::string damage = launcher::check_package(*package); !damage.empty()) {
            throw Failure{1, damage};
        }
        // Setup's thank-you screen waits for a key and says so nowhere.
        std::printf(
            "dorvalen: installing the game on drive C: (%s): in setup, answer YES (Tab, then "
            "Enter), and press a key after the thank-you screen\n",
            pc::printable(drive_folder.native()).c_str());
        int status = run_and_wait(*package / "setup", *package);
        if (status != 0) return status;
        if (!installation.installed()) {
            tell(
                "setup ended without installing the game; run dorvalen again and answer YES "
                "to install it",
                stdout);
            return 0;
        }
    }
    const std::optional<std::string> before = launcher::installed_version(drive->root());
    // A drive that cannot be brought up to date (damaged package, read-only, full) still
    // plays the game it holds, when that is whole: the launcher never makes it worse.
    launcher::SyncReport report = installation.bring_up_to_date();
    const std::string& problem = report.error;
    if (!report.replaced.empty() && !report.incomplete && before &&
        launcher::older(DORVALEN_VERSION, *before)) {
        // Two installations (the .deb and a build tree) may take turns: a step back is no update.
        std::printf(
            "dorvalen: the installed game of version %s on drive C: (%s) replaced by version "
            "%s (older) from %s: %zu files replaced, DATA.DAT kept\n",
            pc::printable(*before).c_str(), pc::printable(drive_folder.native()).c_str(),
            DORVALEN_VERSION, pc::printable(package->native()).c_str(), report.replaced.size());
    } else if (!report.replaced.empty()) {
        std::printf("dorvalen: %s on drive C: (%s) from %s: %zu files replaced, DATA.DAT kept\n",
                    report.incomplete ? "repaired the incomplete installation"
                                      : "updated the installed game",
                    pc::printable(drive_folder.native()).c_str(),
                    pc::printable(package->native()).c_str(), report.replaced.size());
    }
    if (!problem.empty()) {
        if (!installation.whole()) throw Failure{1, problem};
        std::fprintf(stderr,
                     "dorvalen: the game on drive C: is not brought up to date: %s; the "
                     "installed game starts as it is\n",
                     pc::printable(problem).c_str());
    }
    // A game that was not brought up to date is still the version it was.
    if (problem.empty()) launcher::note_installed_version(drive->root(), DORVALEN_VERSION);
    auto game = installation.game();
    if (!game) throw Failure{1, "drive C: holds no Program Files/Dorvalen/GAME.EXE"};
    note_recorded_drive(options, installation, was_installed);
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
    headless = pc::headless_asked() || parsed.options.headless || parsed.options.capture;
    try {
        return launch(parsed.options, argv[0]);
    } catch (const Failure& failure) {
        tell(failure.line);
        return failure.status;
    } catch (const pc::ProgramEnd& end) {
        tell(end.message);
        return end.status;
    } catch (const std::exception& error) {
        tell(error.what());
        return 1;
    }
}
