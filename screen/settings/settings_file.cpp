#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "disk/atomic_file.h"
#include "settings/message_line.h"

namespace pc {
namespace {

// A settings file is a few lines; anything longer is no settings file.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxLineBytes = 4096;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// The key of a `key = value` line, or nothing for a comment, a blank or a line without one.
std::optional<std::string> line_key(const std::string& line) {
    std::string text = trimmed(line);
    if (text.empty() || text.front() == '#') return std::nullopt;
    std::size_t eq = text.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return trimmed(std::string_view(text).substr(0, eq));
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

enum class Read { Missing, Whole, Refused };

// The kind of a file that is no regular file, for the warning that refuses it.
const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a pipe";
    if (S_ISSOCK(mode)) return "it is a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    return "it is no regular file";
}

// The file's text, read only from a regular file of at most kMaxFileBytes with lines of at most
// kMaxLineBytes, so that neither a pipe nobody writes to nor an endless device can stall or
// fill the memory of every program that starts. `why` says what refused it.
Read read_text(const std::filesystem::path& path, std::string& text, std::string& why) {
    // Non-blocking for the open only: a pipe's open would wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return Read::Missing;
        // A socket cannot even be opened.
        why = ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) ? kind_of(info.st_mode)
                                                                         : std::strerror(error);
        return Read::Refused;
    }
    const std::string too_large =
        "it is larger than " + std::to_string(kMaxFileBytes / 1024) + " KiB";
    Read result = Read::Whole;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = kind_of(info.st_mode);
        result = Read::Refused;
    } else if (static_cast<unsigned long long>(info.st_size) > kMaxFileBytes) {
        why = too_large;
        result = Read::Refused;
    }
    char chunk[16384];
    while (result == Read::Whole) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::strerror(errno);
            result = Read::Refused;
        } else if (got == 0) {
            break;
        } else if (text.size() + static_cast<std::size_t>(got) > kMaxFileBytes) {
            why = too_large;  // it grew while it was read
            result = Read::Refused;
        } else {
            text.append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    int number = 0;
    for (std::size_t at = 0; result == Read::Whole && at < text.size(); ++number) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end - at > kMaxLineBytes) {
            why = "line " + std::to_string(number + 1) + " is longer than " +
                  std::to_string(kMaxLineBytes) + " bytes";
            result = Read::Refused;
        }
        at = end + 1;
    }
    if (result == Read::Refused) text.clear();
    return result;
}

}  // namespace

std::filesystem::path settings_file_path() {
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "dorvalen/dorvalen.conf";
    }
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".config/dorvalen/dorvalen.conf";
    return {};
}

SettingsFile read_settings_file(const std::filesystem::path& path,
                                const std::vector<std::string>& known) {
    SettingsFile file;
    file.path = path;
    if (path.empty()) return file;
    std::string text;
    std::string why;
    switch (read_text(path, text, why)) {
        case Read::Missing:
            return file;
        case Read::Refused:
            file.readable = false;
            file.warnings.push_back({0, "settings file " + path.string() + " cannot be read (" +
                                            why + "); the defaults are used"});
            return file;
        case Read::Whole:
            break;
    }
    int number = 0;
    for (const std::string& raw : split_lines(text)) {
        ++number;
        std::string line = trimmed(raw);
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line = trimmed(line.substr(3));
        if (line.empty() || line.front() == '#') continue;
        const std::string where = path.string() + ":" + std::to_string(number) + ": ";
        std::optional<std::string> key = line_key(line);
        if (!key || key->empty()) {
            file.warnings.push_back({number, where + "not a 'key = value' line; it is skipped"});
            continue;
        }
        if (std::find(known.begin(), known.end(), *key) == known.end()) {
            file.warnings.push_back(
                {number, where + "unknown setting '" + *key + "'; it is skipped"});
            continue;
        }
        std::string value = trimmed(std::string_view(line).substr(line.find('=') + 1));
        if (auto earlier = file.values.find(*key); earlier != file.values.end()) {
            file.warnings.push_back(
                {number, where + "'" + *key + "' is given again (first on line " +
                             std::to_string(earlier->second.line) + "); this line counts"});
        }
        file.values[*key] = {number, value};
    }
    return file;
}

std::string bad_value_warning(const SettingsFile& file, const SettingsFile::Value& value,
                              const std::string& what) {
    return file.path.string() + ":" + std::to_string(value.line) + ": " + what +
           "; the default is used";
}

bool write_setting(const std::filesystem::path& path, const std::string& key,
                   const std::string& value, std::string& error) {
    std::vector<std::string> lines;
    std::string old_text;
    std::string why;
    switch (read_text(path, old_text, why)) {
        case Read::Missing:
            lines.push_back("# DORVALEN GAME: the PC's settings; dorvalen --help lists them all.");
            break;
        case Read::Refused:
            error = "it cannot be read (" + why + ")";
            return false;
        case Read::Whole:
            lines = split_lines(old_text);
            break;
    }
    const std::string wanted = key + " = " + value;
    bool placed = false;
    for (std::string& line : lines) {
        if (line_key(line) != key) continue;
        if (!placed) {
            line = wanted;
            placed = true;
        } else {
            line = "# " + line;  // an earlier line of the key would be overridden anyway
        }
    }
    if (!placed) lines.push_back(wanted);

    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        error = "folder " + path.parent_path().string() + " cannot be made: " + ec.message();
        return false;
    }
    // A crash leaves the old file or the new one, never half of either; a link stays a link.
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return write_file_atomically(path, text, error);
}

void keep_setting(const std::filesystem::path& path, const std::string& key,
                  const std::string& value) {
    if (path.empty()) return;
    std::string error;
    if (!write_setting(path, key, value, error)) {
        std::fprintf(stderr, "warning: settings file %s cannot be written: %s\n",
                     printable(path.string()).c_str(), printable(error).c_str());
    }
}

}  // namespace pc
