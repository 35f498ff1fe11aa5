#include "settings/settings_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pc {
namespace {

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
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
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
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return file;
    std::ifstream in(path, std::ios::binary);
    if (std::filesystem::is_directory(path, ec) || !in) {
        const char* why =
            std::filesystem::is_directory(path, ec) ? "it is a folder" : std::strerror(errno);
        file.readable = false;
        file.warnings.push_back({0, "settings file " + path.string() + " cannot be read (" + why +
                                        "); the defaults are used"});
        return file;
    }
    std::ostringstream text;
    text << in.rdbuf();
    int number = 0;
    for (const std::string& raw : split_lines(text.str())) {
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
    std::error_code ec;
    std::vector<std::string> lines;
    if (std::filesystem::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = std::string("it cannot be read: ") + std::strerror(errno);
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        lines = split_lines(text.str());
    } else {
        lines.push_back("# DORVALEN GAME: the PC's settings; dorvalen --help lists them all.");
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

    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        error = "folder " + path.parent_path().string() + " cannot be made: " + ec.message();
        return false;
    }
    // A crash leaves the old file or the new one, never half of either.
    std::string temp = path.string() + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::string("a new file beside it cannot be made: ") + std::strerror(errno);
        return false;
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    bool written = true;
    for (std::size_t done = 0; written && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    int saved_errno = errno;
    written = written && fsync(fd) == 0;
    if (!written) saved_errno = errno;
    if (close(fd) != 0 && written) {
        written = false;
        saved_errno = errno;
    }
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        if (written) saved_errno = errno;
        std::remove(temp.c_str());
        error = std::strerror(saved_errno);
        return false;
    }
    return true;
}

void keep_setting(const std::filesystem::path& path, const std::string& key,
                  const std::string& value) {
    if (path.empty()) return;
    std::string error;
    if (!write_setting(path, key, value, error)) {
        std::fprintf(stderr, "warning: settings file %s cannot be written: %s\n", path.c_str(),
                     error.c_str());
    }
}

}  // namespace pc
