#include "backends/input/key_script.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "backends/backend.h"

namespace pc {
namespace {

struct NamedKey {
    const char* name;
    std::uint8_t first;
    std::uint8_t second;  // 0: a one-code key
};

// Keys without a character give 0 and then their scan code.
constexpr std::array<NamedKey, 27> kNamedKeys{{
    {"Space", 32, 0}, {"Esc", 27, 0},  {"Enter", 13, 0}, {"Tab", 9, 0},   {"Backspace", 8, 0},
    {"Up", 0, 72},    {"Left", 0, 75}, {"Right", 0, 77}, {"Down", 0, 80}, {"Home", 0, 71},
    {"End", 0, 79},   {"PgUp", 0, 73}, {"PgDn", 0, 81},  {"Ins", 0, 82},  {"Del", 0, 83},
    {"F1", 0, 59},    {"F2", 0, 60},   {"F3", 0, 61},    {"F4", 0, 62},   {"F5", 0, 63},
    {"F6", 0, 64},    {"F7", 0, 65},   {"F8", 0, 66},    {"F9", 0, 67},   {"F10", 0, 68},
    {"F11", 0, 133},  {"F12", 0, 134},
}};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim_left(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view next_token(std::string_view& rest) {
    rest = trim_left(rest);
    std::size_t n = 0;
    while (n < rest.size() && !is_blank(rest[n])) ++n;
    std::string_view token = rest.substr(0, n);
    rest.remove_prefix(n);
    return token;
}

// Cuts a trailing comment: a '#' after a blank.
std::string_view without_comment(std::string_view s) {
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '#' && is_blank(s[i - 1])) return s.substr(0, i);
    }
    return s;
}

bool parse_number(std::string_view token, std::uint64_t max, std::uint64_t& value) {
    if (token.empty()) return false;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    return ec == std::errc() && end == token.data() + token.size() && value <= max;
}

// `text` for a message line: bytes outside printable ASCII as \xNN, so that a stray control
// byte or a 0 neither cuts nor garbles the line.
std::string shown(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// The kind of a file that is no regular file, for the message that refuses it.
const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "no regular file";
}

bool valid_shot_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) return false;
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> key_codes(std::string_view name) {
    if (name.size() == 1 && name[0] > 32 && name[0] < 127) {
        return {static_cast<std::uint8_t>(name[0])};
    }
    for (const NamedKey& key : kNamedKeys) {
        if (name.size() == std::char_traits<char>::length(key.name) &&
            strncasecmp(name.data(), key.name, name.size()) == 0) {
            if (key.second == 0) return {key.first};
            return {key.first, key.second};
        }
    }
    return {};
}

namespace {

// One line, without its line end, at script time `now`: its events go to `out`; the script time
// after it.
std::uint64_t parse_line(std::string_view line, int line_no, std::uint64_t now,
                         std::vector<ScriptEvent>& out, ScriptLineState& state) {
    if (line.size() > kMaxLineBytes) {
        throw ScriptError{line_no,
                          "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes"};
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::string_view rest = trim_left(line);
    if (rest.empty() || rest.front() == '#') return now;
    std::string_view command = next_token(rest);
    if (state.ended) throw ScriptError{line_no, "nothing can follow end"};

    if (command == "text") {
        // One blank separates the command from the typed characters, which are all kept.
        if (!rest.empty()) rest.remove_prefix(1);
        for (char c : rest) {
            out.push_back({ScriptEvent::Kind::Key, now, static_cast<std::uint8_t>(c), {}});
        }
    } else if (command == "key") {
        // Every token is a key name, so "key #" types '#'.
        if (trim_left(rest).empty()) throw ScriptError{line_no, "key needs at least one key name"};
        for (std::string_view name = next_token(rest); !name.empty(); name = next_token(rest)) {
            std::vector<std::uint8_t> codes = key_codes(name);
            if (codes.empty()) {
                throw ScriptError{line_no, "unknown key name '" + shown(name) + "'"};
            }
            for (std::uint8_t code : codes) out.push_back({ScriptEvent::Kind::Key, now, code, {}});
        }
    } else if (command == "wait") {
        rest = without_comment(rest);
        std::uint64_t ms = 0;
        if (!parse_number(next_token(rest), 1'000'000'000, ms) || !trim_left(rest).empty()) {
            throw ScriptError{line_no, "wait needs one whole number of milliseconds"};
        }
        now += ms;
    } else if (command == "byte") {
        rest = without_comment(rest);
        if (trim_left(rest).empty()) throw ScriptError{line_no, "byte needs at least one code"};
        for (std::string_view token = next_token(rest); !token.empty(); token = next_token(rest)) {
            std::uint64_t code = 0;
            if (!parse_number(token, 255, code)) {
                throw ScriptError{line_no, "byte takes codes 0 to 255, not '" + shown(token) + "'"};
            }
            out.push_back({ScriptEvent::Kind::Key, now, static_cast<std::uint8_t>(code), {}});
        }
    } else if (command == "shot") {
        rest = without_comment(rest);
        std::string_view name = next_token(rest);
        if (!valid_shot_name(name) || !trim_left(rest).empty()) {
            throw ScriptError{line_no, "shot needs one file name without a folder"};
        }
        out.push_back({ScriptEvent::Kind::Shot, now, 0, std::string(name)});
    } else if (command == "end") {
        if (!trim_left(without_comment(rest)).empty()) {
            throw ScriptError{line_no, "end takes nothing after it"};
        }
        state.ended = true;
    } else if (command == "drive") {
        rest = without_comment(rest);
        std::string_view how = next_token(rest);
        std::string_view records = next_token(rest);
        if ((how != "installed" && how != "new") || !trim_left(rest).empty() ||
            (!records.empty() && !valid_shot_name(records))) {
            throw ScriptError{line_no,
                              "drive needs installed or new, and a file name without a folder"};
        }
        if (!state.drive) state.drive = RecordedDrive{how == "installed", std::string(records)};
    } else {
        throw ScriptError{line_no, "unknown command '" + shown(command) +
                                       "' (wait, key, text, byte, shot, drive or end)"};
    }
    return now;
}

// Editors that save UTF-8 may put a byte order mark in front of the first line.
std::size_t after_byte_order_mark(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

// The line of `text` from `at` on, without its line end; `at` moves past it.
std::string_view take_line(std::string_view text, std::size_t& at) {
    std::size_t eol = text.find('\n', at);
    std::string_view line = text.substr(at, eol == std::string_view::npos ? eol : eol - at);
    at = eol == std::string_view::npos ? text.size() : eol + 1;
    return line;
}

}  // namespace

std::uint64_t parse_key_script(std::string_view text, std::uint64_t start_ms,
                               std::vector<ScriptEvent>& out) {
    std::uint64_t now = start_ms;
    int line_no = 0;
    ScriptLineState state;
    for (std::size_t at = after_byte_order_mark(text); at < text.size();) {
        now = parse_line(take_line(text, at), ++line_no, now, out, state);
    }
    return now;
}

std::optional<RecordedDrive> recorded_drive(std::string_view text) {
    std::vector<ScriptEvent> events;
    ScriptLineState state;
    int line_no = 0;
    for (std::size_t at = after_byte_order_mark(text); at < text.size();) {
        events.clear();
        parse_line(take_line(text, at), ++line_no, 0, events, state);
    }
    return state.drive;
}

// Only a regular file of at most kMaxScriptBytes is read, so that neither a pipe that nobody
// writes to nor an endless device can hang the PC or fill the memory before it starts.
std::string read_key_script_file(const std::filesystem::path& file) {
    const std::string where = "key script " + file.string() + ": ";
    const std::string too_large =
        where + "larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0) {
        const int error = errno;
        // A socket cannot even be opened.
        if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            throw ProgramEnd{2, where + "is " + kind_of(info.st_mode) + ", not a file"};
        }
        throw ProgramEnd{2, where + "cannot be read: " + std::strerror(error)};
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // A folder reads as nothing: taken for an empty script it would end the run at the
        // first key wait as if the script had run out.
        throw ProgramEnd{2, where + "is " + kind_of(info.st_mode) + ", not a file"};
    }
    if (static_cast<unsigned long long>(info.st_size) > kMaxScriptBytes) {
        ::close(fd);
        throw ProgramEnd{2, too_large};
    }
    std::string text;
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || text.size() + static_cast<std::size_t>(got) > kMaxScriptBytes) {
            ::close(fd);
            if (got < 0) throw ProgramEnd{2, where + "cannot be read: " + std::strerror(errno)};
            if (got > 0) throw ProgramEnd{2, too_large};  // it grew while we read it
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

void KeyScript::add(std::string text, std::uint64_t start_ms) {
    // Every line is read once now, so that a bad one ends the run before anything is drawn;
    // its events are made again, a line at a time, as the clock reaches them.
    std::vector<ScriptEvent> line_events;
    std::uint64_t now = start_ms;
    int line_no = 0;
    ScriptLineState state;
    const std::size_t first = after_byte_order_mark(text);
    for (std::size_t at = first; at < text.size();) {
        line_events.clear();
        now = parse_line(take_line(text, at), ++line_no, now, line_events, state);
    }
    end_ms_ = now;
    ended_ = false;
    parts_.push_back(Part{std::move(text), first, 0, start_ms, {}});
}

const ScriptEvent* KeyScript::next() {
    while (next_ == events_.size()) {
        if (parts_.empty()) return nullptr;
        Part& part = parts_.front();
        events_.clear();
        next_ = 0;
        part.now =
            parse_line(take_line(part.text, part.at), ++part.line, part.now, events_, part.state);
        if (part.at >= part.text.size()) {
            ended_ = part.state.ended;
            parts_.pop_front();
        }
    }
    return &events_[next_];
}

}  // namespace pc
