#include "backends/input/recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "backends/backend.h"
#include "backends/input/key_script.h"
#include "settings/message_line.h"

namespace pc {
namespace {

// The script's name of a key with one code, or nothing when it is written as a byte.
std::optional<std::string> single_key_name(std::uint8_t code) {
    switch (code) {
        case 32:
            return "Space";
        case 27:
            return "Esc";
        case 13:
            return "Enter";
        case 9:
            return "Tab";
        case 8:
            return "Backspace";
        default:
            break;
    }
    if (code > 32 && code < 127) return std::string(1, static_cast<char>(code));
    return std::nullopt;
}

// The script's name of the two-code key 0, `scan`, or nothing.
std::optional<std::string> two_code_key_name(std::uint8_t scan) {
    static constexpr std::string_view kNames[] = {
        "Up", "Left", "Right", "Down", "Home", "End", "PgUp", "PgDn", "Ins", "Del", "F1",
        "F2", "F3",   "F4",    "F5",   "F6",   "F7",  "F8",   "F9",   "F10", "F11", "F12"};
    for (std::string_view name : kNames) {
        std::vector<std::uint8_t> codes = key_codes(name);
        if (codes.size() == 2 && codes[1] == scan) return std::string(name);
    }
    return std::nullopt;
}

// One script line for `codes`: key names where every code has one, else the bytes.
std::string key_line(std::span<const std::uint8_t> codes) {
    std::string names;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        std::optional<std::string> name;
        if (codes[i] == 0 && i + 1 < codes.size()) {
            name = two_code_key_name(codes[i + 1]);
            if (name) ++i;
        } else {
            name = single_key_name(codes[i]);
        }
        if (!name) {
            std::string bytes = "byte";
            for (std::uint8_t code : codes) {
                bytes += ' ';  // appended: GCC 12 warns falsely (-Wrestrict) at " " + string
                bytes += std::to_string(code);
            }
            return bytes;
        }
        names += " " + *name;
    }
    return "key" + names;
}

}  // namespace

Recorder::Recorder(const std::optional<std::filesystem::path>& file, const std::string& title,
                   const std::string& drive) {
    if (!file) return;
    const std::string drive_line = drive.empty() ? "" : "drive " + drive + "\n";
    try {
        if (!drive.empty() && !recorded_drive(drive_line)) throw ScriptError{1, "no drive line"};
    } catch (const ScriptError& error) {
        throw ProgramEnd{2, "DORVALEN_RECORD_DRIVE is '" + drive + "': " + error.what};
    }
    file_ = *file;
    out_.reset(std::fopen(file_.c_str(), "w"));
    if (!out_) {
        throw ProgramEnd{
            1, "recording " + file_.string() + " cannot be written: " + std::strerror(errno)};
    }
    // Replayed as a key script: the heading is a comment.
    if (std::fprintf(out_.get(), "# %s, keys on the program's clock (ms)\n%s", title.c_str(),
                     drive_line.c_str()) < 0 ||
        std::fflush(out_.get()) != 0) {
        throw ProgramEnd{
            1, "recording " + file_.string() + " cannot be written: " + std::strerror(errno)};
    }
}

Recorder::~Recorder() {
    if (out_ && !failed_) {
        std::fputs("end\n", out_.get());
        std::fflush(out_.get());
    }
}

void Recorder::begin(Call call, std::uint64_t host_ms, std::uint64_t delay_ms) {
    call_ = call;
    call_host_ms_ = host_ms;
    call_end_ = now_ + delay_ms;
    keys_at_.reset();
    stopped_ = false;
}

std::uint64_t Recorder::reach(std::uint64_t host_ms) const {
    switch (call_) {
        case Call::KeyTest:
            return now_;
        case Call::Delay:
            return call_end_ > now_ ? call_end_ - 1 : now_;
        case Call::KeyWait:
            if (keys_at_) return *keys_at_;
            return now_ + (host_ms > call_host_ms_ ? host_ms - call_host_ms_ : 0);
    }
    return now_;
}

std::optional<std::uint64_t> Recorder::stamp(bool shot, std::uint64_t host_ms,
                                             std::optional<std::uint64_t> wanted) {
    const std::uint64_t elapsed = host_ms > call_host_ms_ ? host_ms - call_host_ms_ : 0;
    const std::uint64_t moment = wanted ? *wanted : now_ + elapsed;
    const std::uint64_t lowest = std::max({floor_, now_, last_});
    // A replay takes a shot that follows keys of the same call only at the program's next
    // call, after it has acted on them; so does the session.
    if (shot && keys_at_ && call_ != Call::Delay) {
        stopped_ = true;
        return std::nullopt;
    }
    switch (call_) {
        case Call::KeyTest:
            // A replay's key test takes what is due by now; a test before this one at the same
            // moment already looked.
            if (floor_ > now_) return std::nullopt;
            return now_;
        case Call::Delay: {
            // Anything before the delay's end is handed over by the replay's delay.
            const std::uint64_t last_inside = call_end_ > now_ ? call_end_ - 1 : now_;
            std::uint64_t at = std::min(std::max(lowest, moment), last_inside);
            if (at < lowest) return std::nullopt;
            return at;
        }
        case Call::KeyWait:
            // The wait ends with its first keys; what came with them shares their moment.
            if (keys_at_) {
                if (wanted && *wanted > *keys_at_) return std::nullopt;
                return *keys_at_;
            }
            return std::max(lowest, moment);
    }
    return std::nullopt;
}

void Recorder::keys(std::uint64_t stamp, std::span<const std::uint8_t> codes) {
    if (codes.empty()) return;
    write_line(stamp, key_line(codes));
    keys_at_ = stamp;
}

void Recorder::shot(std::uint64_t stamp, const std::string& name) {
    write_line(stamp, "shot " + name);
}

void Recorder::end() {
    switch (call_) {
        case Call::KeyTest:
            break;
        case Call::Delay:
            // A delay of 0 leaves the clock where it was, and a replay's next call there has
            // nothing new to take.
            floor_ = std::max({floor_, call_end_, now_ + 1});
            now_ = call_end_;
            return;
        case Call::KeyWait:
            now_ = std::max(now_, keys_at_ ? *keys_at_ : last_);
            break;
    }
    if (!stopped_) floor_ = std::max(floor_, now_ + 1);
}

void Recorder::write_line(std::uint64_t stamp, const std::string& text) {
    std::string line;
    if (stamp > last_) {
        line = "wait ";
        line += std::to_string(stamp - last_);
        line += '\n';
    }
    line += text + "\n";
    last_ = std::max(last_, stamp);
    if (failed_ || !out_) return;
    // Line by line, so that a session that is killed leaves all it did but the last moment.
    if (std::fputs(line.c_str(), out_.get()) < 0 || std::fflush(out_.get()) != 0) {
        failed_ = true;
        std::fprintf(stderr, "warning: recording %s: %s; the rest of the session is not recorded\n",
                     printable(file_.string()).c_str(), std::strerror(errno));
    }
}

}  // namespace pc
