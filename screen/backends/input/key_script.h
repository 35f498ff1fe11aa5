// The headless backend's key script: typed keys and snapshots, each at a script time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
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

// What a recording says of the drive C: its session started from (its `drive` line): whether
// the game was installed, and the file beside the script that holds the record file as it was
// then (empty: there was none). The PC itself plays on whatever drive it is given; the
// launcher's replay builds a throw-away drive from this.
struct RecordedDrive {
    bool installed = false;
    std::string records;
    bool operator==(const RecordedDrive&) const = default;
};

// The first drive line of `text`, nothing when it has none; throws ScriptError for a line that
// cannot be read.
std::optional<RecordedDrive> recorded_drive(std::string_view text);

// A script holds at most this many bytes, and a line at most this many.
constexpr std::size_t kMaxScriptBytes = 16 << 20;
constexpr std::size_t kMaxLineBytes = 4096;

// The text of the key script file `file`; throws ProgramEnd (status 2) with one line when it is
// no regular file (a pipe nobody writes to would hang the PC, a device fill its memory), is
// larger than kMaxScriptBytes, or cannot be read.
std::string read_key_script_file(const std::filesystem::path& file);

// What the lines read so far said besides events: the end of a recording, its drive.
struct ScriptLineState {
    bool ended = false;
    std::optional<RecordedDrive> drive;
};

// A key script played a line at a time: besides its text, only the events of the line at hand
// are held, however many keys the script types.
class KeyScript {
  public:
    // Appends the lines of `text`, timed from `start_ms`; throws ScriptError for the first
    // line that cannot be read, leaving the script as it was.
    void add(std::string text, std::uint64_t start_ms);
    // The next event in script order, or null when none is left; valid until pop().
    const ScriptEvent* next();
    void pop() { ++next_; }
    // The script time after the last line added.
    std::uint64_t end_ms() const { return end_ms_; }
    // Every line has been played and the last one added was `end`: the recording's session
    // ended there, so running out of keys is the end it had, not a script that ran short.
    bool reached_end() const { return parts_.empty() && ended_; }

  private:
    struct Part {
        std::string text;
        std::size_t at;  // the next line starts here
        int line;        // lines read so far
        std::uint64_t now;
        ScriptLineState state;
    };
    std::deque<Part> parts_;
    std::vector<ScriptEvent> events_;  // of the line at hand
    std::size_t next_ = 0;
    std::uint64_t end_ms_ = 0;
    bool ended_ = false;
};

}  // namespace pc
