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

}  // namespace pc
