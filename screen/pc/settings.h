// How the PC is configured: the DORVALEN_* environment variables.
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
    std::string title;       // window title
    std::string login;       // the host's login name
    std::filesystem::path start_dir;  // host folder current at start
    // The environment list the programs see; the host's own when unset (tests set it).
    std::optional<std::vector<std::string>> environment;
};

// Reads the environment; throws ProgramEnd (status 2) with one line for an unusable value.
Settings settings_from_environment(const std::string& title);

// The host folder of drive C: from DORVALEN_DRIVE_C (a relative one taken against the working
// directory) or the default under XDG_DATA_HOME or HOME, always absolute; the one rule the
// programs and the launcher share. Throws ProgramEnd (status 2) when there is no place for it.
std::filesystem::path drive_c_from_environment();
// The host's login name: a new drive's "Documents and Settings" folder is named after it.
std::string host_login_name();

}  // namespace pc
