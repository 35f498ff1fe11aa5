// The PC's settings file, dorvalen.conf: `key = value` lines and `#` comments, as an emulator
// keeps its configuration. The environment overrides it; it is written only for what the player
// changes in the window.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pc {

struct SettingsFile {
    struct Value {
        int line;
        std::string text;
    };
    std::filesystem::path path;
    std::map<std::string, Value> values;  // by key; a key given twice keeps its last line
    // One line each for what cannot be used: the file (line 0), a line that is no
    // `key = value`, a key given again; in line order.
    struct Warning {
        int line;
        std::string text;
    };
    std::vector<Warning> warnings;
    bool readable = true;  // false: the file is there and cannot be read
};

// $XDG_CONFIG_HOME/dorvalen/dorvalen.conf, or ~/.config/dorvalen/dorvalen.conf; empty when
// neither variable gives a place.
std::filesystem::path settings_file_path();

// Reads `path`; a missing file is an empty one. Keys outside `known` get a warning.
SettingsFile read_settings_file(const std::filesystem::path& path,
                                const std::vector<std::string>& known);

// "file:line: what; the default is used" for a value that cannot be used.
std::string bad_value_warning(const SettingsFile& file, const SettingsFile::Value& value,
                              const std::string& what);

// Sets `key` to `value` in the file at `path`, keeping its other lines, by writing a new file
// beside it and renaming it over the old one. False, with `error`, when that cannot be done.
bool write_setting(const std::filesystem::path& path, const std::string& key,
                   const std::string& value, std::string& error);
// The same for a choice the player made in the window: one warning line when it cannot be
// kept; nothing at all without a file.
void keep_setting(const std::filesystem::path& path, const std::string& key,
                  const std::string& value);

}  // namespace pc
