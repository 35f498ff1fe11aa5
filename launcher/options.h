// The launcher's command line: one table of options, read by one loop.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace launcher {

enum class Action { Play, Setup, Uninstall, Help, Version };

struct Options {
    Action action = Action::Play;
    std::optional<std::filesystem::path> drive;  // --drive, as given
    // What the options set of the PC's settings, over the variables and the settings file.
    std::optional<bool> full_screen;               // --fullscreen, --window
    std::optional<int> volume;                     // --volume
    bool headless = false;                         // --headless
    std::optional<std::filesystem::path> record;   // --record, as given
    std::optional<std::filesystem::path> replay;   // --replay, as given
    bool keep_records = false;                     // --keep-records
    std::optional<std::filesystem::path> capture;  // --capture, as given
    std::optional<int> scale;                      // --scale, of a capture
};

// One option: its long name, the name of its value (empty for a switch), one line of help,
// and what it does to the options. A new option is one more row of the table.
struct LauncherOption {
    std::string_view name;
    std::string_view value;
    std::string_view help;
    // Returns an error line, or empty when the option was taken.
    std::string (*apply)(Options& options, const std::string& value);
};

std::span<const LauncherOption> option_table();

struct Parsed {
    Options options;
    std::string error;  // one line when the command line cannot be used
};

// Reads `args` (without the program name): "--name value" and "--name=value" alike; options
// that need another (--capture needs --replay) are checked once all are read.
Parsed parse_options(std::span<const std::string> args);

// The text of --help, built from the table.
std::string help_text();

}  // namespace launcher
