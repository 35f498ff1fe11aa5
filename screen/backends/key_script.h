// The headless backend's key script: typed keys and snapshots, each at a script time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct ScriptEvent {
    enum class Kind { Key, Shot };
    Kind kind;
    std::uint64_t at_ms;
    std::uint8_t code = 0;  // Key
    std::string name;       // Shot
};

struct ScriptError {
    int line;
    std::string what;
};

// Codes of a key name of the script ("7", "Esc", "Left" gives 0 and 75); empty when unknown.
std::vector<std::uint8_t> key_codes(std::string_view name);

// Parses `text`; times start at `start_ms`. Appends to `out`, returns the script time after the
// last line. Throws ScriptError for a line that cannot be read.
std::uint64_t parse_key_script(std::string_view text, std::uint64_t start_ms,
                               std::vector<ScriptEvent>& out);

}  // namespace pc
