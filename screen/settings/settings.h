// How the PC is configured: the settings file, overridden by the DORVALEN_* environment
// variables (which the launcher's options set).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pc {

struct Settings {
    enum class Video { Window, Headless };
    Video video = Video::Window;
    bool real_clock = true;
    std::filesystem::path drive_c;
    std::optional<std::filesystem::path> input_script;
    std::string script_text;  // used instead of a script file when set (in-process tests)
    std::optional<std::filesystem::path> shots_dir;
    std::optional<std::filesystem::path> sound_log;
    int volume = 30;
    bool full_screen = false;
    int scale = 0;  // the window's whole scale; 0: the largest that fits the desktop
    std::optional<std::filesystem::path> record_file;
    // Headless: the run's pictures or sound rendered into this file at its end, its pictures
    // at this whole scale.
    std::optional<std::filesystem::path> capture_file;
    int capture_scale = 1;
    // The recording's drive line (DORVALEN_RECORD_DRIVE, set by the launcher); empty: none.
    std::string record_drive;
    // Where the window keeps the player's choices (full screen, scale); empty: nowhere.
    std::filesystem::path settings_file;
    std::string title;                // window title
    std::string login;                // the host's login name
    std::filesystem::path start_dir;  // host folder current at start
    // The environment list the programs see; the host's own when unset (tests set it).
    std::optional<std::vector<std::string>> environment;
    // What the settings file holds that cannot be used, a line each, in line order.
    std::vector<std::string> warnings;
    // How long a file's open waits for another writer's lock before it fails
    // (DORVALEN_LOCK_PATIENCE, in ms: a test's writer that never lets go need not take 5 s).
    int lock_patience_ms = 5000;
};

// Reads the settings file and the environment; throws ProgramEnd (status 2) with one line for
// an unusable variable. What the file holds that cannot be used gets a warning line on
// standard error (unless `warn` is false: the caller leaves that to the programs it runs), and
// the default.
Settings settings_from_environment(const std::string& title, bool warn = true);

// The settings a player can give (file key, variable, default, what it is), for --help.
struct SettingInfo {
    const char* key;
    const char* variable;
    const char* default_value;
    const char* meaning;
};
const std::vector<SettingInfo>& setting_table();

}  // namespace pc
