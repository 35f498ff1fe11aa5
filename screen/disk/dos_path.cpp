// Drive C: on a host folder. DOS names are matched without regard to case, by their short
// names too, and never lead outside the folder they start from.
#include "disk/dos_path.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace pc {

namespace fs = std::filesystem;

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// DOS compares names letter by letter in upper case; bytes beyond ASCII compare as they are.
bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upper(x) == upper(y); });
}

// The stem of the short name a long name gets: upper case, blanks and dots dropped, six
// characters at most ("Program Files" -> "PROGRA").
std::string short_stem(std::string_view long_name) {
    std::string stem;
    for (char c : long_name) {
        if (c == ' ' || c == '.') continue;
        stem += upper(c);
        if (stem.size() == 6) break;
    }
    return stem;
}

struct ShortName {
    std::string stem;
    unsigned long number;
};

// "PROGRA~1" -> {"PROGRA", 1}; nothing for a name that is not of the form STEM~N.
std::optional<ShortName> parse_short_name(std::string_view name) {
    std::size_t tilde = name.rfind('~');
    if (tilde == std::string_view::npos || tilde == 0 || tilde > 6) return std::nullopt;
    std::string_view digits = name.substr(tilde + 1);
    if (digits.empty() || digits.size() > 6 || digits[0] == '0') return std::nullopt;
    unsigned long number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    std::string stem;
    for (char c : name.substr(0, tilde)) {
        if (c == ' ' || c == '.') return std::nullopt;
        stem += upper(c);
    }
    return ShortName{stem, number};
}

// True when `inner` is `outer` or lies below it (both absolute and normal).
bool is_within(const fs::path& inner, const fs::path& outer) {
    auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return o == outer.end() || (std::next(o) == outer.end() && o->empty());
}

// The names in `dir`, sorted; nothing when the folder cannot be read.
std::optional<std::vector<std::string>> entries_of(const fs::path& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The entry of `dir` that the DOS name `name` reaches, by one rule whatever the spelling, so
// that every program and every operation lands on the same entry when the host holds several
// that differ in case only: the first entry in byte order whose name matches without regard
// to case; failing that, the short name STEM~N (the N-th entry, in byte order, whose long name
// gives that stem). `readable` tells whether the folder could be listed at all.
std::optional<std::string> match_entry(const fs::path& dir, std::string_view name, bool& readable) {
    auto names = entries_of(dir);
    readable = names.has_value();
    if (!names) return std::nullopt;
    for (const std::string& entry : *names) {
        if (same_name(entry, name)) return entry;
    }
    if (auto short_name = parse_short_name(name)) {
        unsigned long seen = 0;
        for (const std::string& entry : *names) {
            if (short_stem(entry) == short_name->stem && ++seen == short_name->number) return entry;
        }
    }
    return std::nullopt;
}

// A name the host can hold as one level of a path.
bool is_plain_name(std::string_view name) { return name.find('\0') == std::string_view::npos; }

// Turns a missing or empty folder into a new drive with a desktop system's folders.
void prepare_drive(const fs::path& root, const std::string& login) {
    std::error_code ec;
    fs::file_status status = fs::status(root, ec);
    if (status.type() == fs::file_type::not_found) {
        // A link that leads nowhere would make "create" fail with "File exists".
        if (fs::is_symlink(fs::symlink_status(root, ec))) {
            throw std::runtime_error("it is a link to " + fs::read_symlink(root, ec).string() +
                                     ", which is missing");
        }
        if (!fs::create_directories(root, ec) && ec)
            throw std::runtime_error("cannot create the folder: " + ec.message());
    } else if (ec) {
        throw std::runtime_error(ec.message());
    } else if (!fs::is_directory(status)) {
        throw std::runtime_error("it is not a folder");
    }
    bool empty = fs::is_empty(root, ec);
    if (ec) throw std::runtime_error("cannot read the folder: " + ec.message());
    if (!empty) return;
    fs::create_directory(root / "Program Files", ec);
    if (ec) throw std::runtime_error("cannot create Program Files: " + ec.message());
    fs::path documents = root / "Documents and Settings";
    // A login name that is no single DOS level would make a folder no DOS path can reach.
    bool usable_login = !login.empty() && login != "." && login != ".." &&
                        login.find_first_of("/\\") == std::string::npos && is_plain_name(login);
    fs::create_directories(usable_login ? documents / login / "Start Menu" / "Programs" : documents,
                           ec);
    if (ec) throw std::runtime_error("cannot create Documents and Settings: " + ec.message());
}

fs::path canonical_or_normal(const fs::path& p) {
    std::error_code ec;
    fs::path result = fs::canonical(p, ec);
    if (!ec) return result;
    return fs::absolute(p, ec).lexically_normal();
}

}  // namespace

DosDrive::DosDrive(fs::path root, fs::path start_dir, std::string login) {
    std::error_code ec;
    root = fs::absolute(root, ec);
    if (ec) throw std::runtime_error(ec.message());
    prepare_drive(root, login);
    root_ = fs::canonical(root, ec);
    if (ec) throw std::runtime_error(ec.message());
    if (start_dir.empty()) start_dir = fs::current_path(ec);
    start_ = canonical_or_normal(start_dir);
    current_ = start_;
}

std::optional<fs::path> DosDrive::resolve(std::string_view dos_path) const {
    if (dos_path.empty() || !is_plain_name(dos_path)) return std::nullopt;

    // Where the walk starts and the folder it may never climb above: the drive root for
    // names on C:, the start folder for names on the drive the program was started from.
    bool current_on_drive = is_within(current_, root_);
    bool on_drive = current_on_drive;
    bool from_root = false;
    std::string_view rest = dos_path;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (upper(rest[0]) != 'C') return std::nullopt;
        on_drive = true;
        rest.remove_prefix(2);
        // "c:NAME" is relative to C:'s own current directory, which is the root unless C:
        // is the current drive.
        from_root = !current_on_drive;
    }
    if (!rest.empty() && is_separator(rest[0])) from_root = true;

    const fs::path& floor = on_drive ? root_ : start_;
    std::vector<std::string> names;
    if (!from_root) {
        for (const fs::path& level : current_.lexically_relative(floor)) {
            if (level != ".") names.push_back(level.string());
        }
    }

    std::vector<std::string_view> levels;
    for (std::size_t at = 0; at <= rest.size();) {
        std::size_t end = at;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        if (end > at) levels.push_back(rest.substr(at, end - at));
        at = end + 1;
    }

    fs::path here = floor;
    for (const std::string& name : names) here /= name;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        std::string_view level = levels[i];
        bool last = i + 1 == levels.size();
        if (level == ".") continue;
        if (level == "..") {
            // ".." at the top stays at the top, as it does at the root of a DOS drive.
            if (!names.empty()) {
                names.pop_back();
                here = here.parent_path();
            }
            continue;
        }
        bool readable = false;
        auto entry = match_entry(here, level, readable);
        if (entry && !last) {
            // The entry a name reaches is the one: a file there is no folder to go through,
            // even when a folder of another spelling stands beside it.
            std::error_code ec;
            if (!fs::is_directory(here / *entry, ec)) return std::nullopt;
        }
        if (!entry) {
            // A new last name is kept as spelled, but only where the folder could be searched
            // for another spelling of it; a missing folder on the way ends the walk.
            if (!last || !readable) return std::nullopt;
            entry = std::string(level);
        }
        names.push_back(*entry);
        here /= *entry;
    }

    // A symbolic link inside the folder must not lead out of it either.
    std::error_code ec;
    fs::path parent = names.empty() ? here : here.parent_path();
    fs::path real_parent = fs::canonical(parent, ec);
    if (ec || !is_within(real_parent, floor)) return std::nullopt;
    if (!names.empty() && fs::is_symlink(fs::symlink_status(here, ec))) {
        fs::path target = fs::canonical(here, ec);
        if (ec || !is_within(target, floor)) return std::nullopt;
    }
    return here;
}

bool DosDrive::holds(const fs::path& host) const { return is_within(host, root_); }

bool DosDrive::change_dir(std::string_view dos_path) {
    auto host = resolve(dos_path);
    if (!host) return false;
    std::error_code ec;
    if (!fs::is_directory(*host, ec)) return false;
    fs::path real = fs::canonical(*host, ec);
    if (ec) return false;
    current_ = real;
    return true;
}

}  // namespace pc
