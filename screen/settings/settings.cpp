/*
 * Builds the Settings for a run by laying sources over the built-in defaults: first the settings
 * file, then the environment. One table ties each key and variable to a parser, so both sources
 * share the same checks, except the drive variable, which is handled apart. A bad value in the
 * file only adds a warning and leaves the default, while a bad variable throws ProgramEnd and ends
 * the run. The clock and the drive folder are settled after the table's settings, since they
 * depend on what those gave.
 */
#include "settings/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "settings/message_line.h"
#include "settings/program_end.h"
#include "settings/settings_file.h"

namespace pc {
namespace {

// Bounds both the window's scale and the capture's. The help text in settings_list spells out "1
// to 16" by hand, so the two must change together.
constexpr int kMaxScale = 16;

// An unset variable and an empty one both come back as "", so callers treat an empty variable as
// not given.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Being noreturn, it lets callers use a value right after the check that would have called it.
[[noreturn]] void bad_setting(const std::string& what) { throw ProgramEnd{2, what}; }

std::filesystem::path data_home() {
    // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say: it would put
    // the drive wherever a program happens to start.
    std::filesystem::path xdg = env("XDG_DATA_HOME");
    if (xdg.is_absolute()) return xdg;
    std::string home = env("HOME");
    if (home.empty()) {
        bad_setting(
            "neither DORVALEN_DRIVE_C, an absolute XDG_DATA_HOME nor HOME is set: no place for "
            "drive C:");
    }
    return std::filesystem::path(home) / ".local/share";
}

// The password database comes first, since USER and LOGNAME can be set to anything. A user id
// without an entry there falls back to them, then to "user", so the result is never empty.
std::string login_name() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) {
        return pw->pw_name;
    }
    for (const char* name : {"USER", "LOGNAME"}) {
        if (std::string value = env(name); !value.empty()) return value;
    }
    return "user";
}

// The whole text must be the number: "30" gives 30, but "30%" stops at the '%', and "", " 30" and
// "+30" do not parse at all. A number too big for int sets ec, so it is refused rather than
// wrapped.
std::optional<int> whole_number(const std::string& text, int low, int high) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// One setting's value as read: a parser that says what is wrong with a bad one.
struct Parsed {
    bool ok;
    std::string why;  // when not ok: "use ..."
};

Parsed parse_video(const std::string& text, Settings& s) {
    if (text == "window")
        s.video = Settings::Video::Window;
    else if (text == "headless")
        s.video = Settings::Video::Headless;
    else
        return {false, "use window or headless"};
    return {true, {}};
}

Parsed parse_volume(const std::string& text, Settings& s) {
    std::optional<int> value = whole_number(text, 0, 100);
    if (!value) return {false, "use a whole number from 0 to 100"};
    s.volume = *value;
    return {true, {}};
}

Parsed parse_full_screen(const std::string& text, Settings& s) {
    if (text == "yes")
        s.full_screen = true;
    else if (text == "no")
        s.full_screen = false;
    else
        return {false, "use yes or no"};
    return {true, {}};
}

Parsed parse_scale(const std::string& text, Settings& s) {
    if (text == "auto") {
        // 0 is kept for auto; a typed "0" is refused below, where the range starts at 1.
        s.scale = 0;
        return {true, {}};
    }
    std::optional<int> value = whole_number(text, 1, kMaxScale);
    if (!value) return {false, "use auto or a whole number from 1 to " + std::to_string(kMaxScale)};
    s.scale = *value;
    return {true, {}};
}

// A drive folder in the file: absolute, or under the home folder with "~/"; a relative one
// would depend on where the program happens to start.
Parsed parse_drive(const std::string& text, Settings& s) {
    std::filesystem::path path = text;
    // Only the '~' is dropped: with HOME=/home/me, "~/games" becomes "/home/me" + "/games".
    // Without HOME the text stays relative and is refused by the next check.
    if (text.starts_with("~/") && !env("HOME").empty()) path = env("HOME") + text.substr(1);
    if (text.empty() || !path.is_absolute()) return {false, "use an absolute folder, or ~/..."};
    s.drive_c = path;
    return {true, {}};
}

// The parser also serves as the setting's identity: settings_from_environment compares it with
// parse_drive to single out the drive.
struct Setting {
    SettingInfo info;
    Parsed (*parse)(const std::string&, Settings&);
};

// The defaults here are text for the help; the ones in force are the initialisers in Settings
// (volume 30, scale 0 for auto), so a change belongs in both places.
const std::vector<Setting>& settings_list() {
    static const std::vector<Setting> list{
        {{"video", "DORVALEN_VIDEO", "window",
          "window, or headless (no window: keys from a key script, a virtual clock)"},
         &parse_video},
        {{"drive_c", "DORVALEN_DRIVE_C", "$XDG_DATA_HOME/dorvalen/drive_c",
          "host folder that is drive C: (~/.local/share/dorvalen/drive_c without XDG_DATA_HOME)"},
         &parse_drive},
        {{"volume", "DORVALEN_VOLUME", "30", "speaker loudness in a window, 0 (mute) to 100"},
         &parse_volume},
        {{"fullscreen", "DORVALEN_FULLSCREEN", "no",
          "yes: the window starts full screen (what Alt+Enter chose last is kept)"},
         &parse_full_screen},
        {{"scale", "DORVALEN_SCALE", "auto",
          "the window's whole scale, 1 to 16, or auto: the largest that fits the desktop"},
         &parse_scale},
    };
    return list;
}

}  // namespace

const std::vector<SettingInfo>& setting_table() {
    // Built once, on the first call, in the list's order; the copied pointers lead to string
    // literals and stay valid.
    static const std::vector<SettingInfo> table = [] {
        std::vector<SettingInfo> out;
        for (const Setting& setting : settings_list()) out.push_back(setting.info);
        return out;
    }();
    return table;
}

Settings settings_from_environment(const std::string& title, bool warn) {
    Settings s;
    s.title = title;
    s.login = login_name();
    s.start_dir = std::filesystem::current_path();
    s.settings_file = settings_file_path();

    // The file first, then the environment over it.
    std::vector<std::string> keys;
    // The reader warns about any key outside this list, so a new row in settings_list is enough to
    // make its key known.
    for (const Setting& setting : settings_list()) keys.push_back(setting.info.key);
    SettingsFile file = read_settings_file(s.settings_file, keys);
    // Every warning of the file, its lines' and its values', is said in line order.
    std::vector<SettingsFile::Warning> warnings = file.warnings;
    // A file that cannot be read is not replaced by one that holds only the window's choices.
    if (!file.readable) s.settings_file.clear();
    bool drive_from_file = false;
    for (const Setting& setting : settings_list()) {
        auto found = file.values.find(setting.info.key);
        if (found == file.values.end()) continue;
        // Parsed into a copy, so a refused value leaves s as it was.
        Settings tried = s;
        Parsed parsed = setting.parse(found->second.text, tried);
        if (!parsed.ok) {
            std::string what =
                std::string(setting.info.key) + " is '" + found->second.text + "': " + parsed.why;
            warnings.push_back({found->second.line, bad_value_warning(file, found->second, what)});
            continue;
        }
        s = std::move(tried);
        if (setting.parse == &parse_drive) drive_from_file = true;
    }
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const auto& a, const auto& b) { return a.line < b.line; });
    for (const SettingsFile::Warning& warning : warnings) {
        const std::string text = printable(warning.text);
        if (warn) std::fprintf(stderr, "warning: %s\n", text.c_str());
        // Kept even when warn is false, so the caller can still pass them on.
        s.warnings.push_back(text);
    }
    for (const Setting& setting : settings_list()) {
        if (setting.parse == &parse_drive) continue;  // taken against the working folder below
        std::string value = env(setting.info.variable);
        if (value.empty()) continue;
        Parsed parsed = setting.parse(value, s);
        if (!parsed.ok) {
            bad_setting(std::string(setting.info.variable) + " is '" + value + "': " + parsed.why);
        }
    }

    std::string clock = env("DORVALEN_CLOCK");
    if (!clock.empty() && clock != "virtual" && clock != "real") {
        bad_setting("DORVALEN_CLOCK is '" + clock + "': use virtual or real");
    }
    // People in a window always get real time.
    s.real_clock = s.video == Settings::Video::Window || clock == "real";

    std::string drive = env("DORVALEN_DRIVE_C");
    if (!drive.empty()) {
        // Unlike drive_c in the file, the variable may be relative.
        s.drive_c = drive;
    } else if (!drive_from_file) {
        // Asked for only when nothing else names a drive, because data_home ends the run if it
        // finds no place.
        s.drive_c = data_home() / "dorvalen/drive_c";
    }
    s.drive_c = std::filesystem::absolute(s.drive_c);

    if (std::string patience = env("DORVALEN_LOCK_PATIENCE"); !patience.empty()) {
        std::optional<int> ms = whole_number(patience, 0, 600'000);
        if (!ms) {
            bad_setting("DORVALEN_LOCK_PATIENCE is '" + patience +
                        "': use a whole number of milliseconds from 0 to 600000");
        }
        s.lock_patience_ms = *ms;
    }

    if (std::string input = env("DORVALEN_INPUT"); !input.empty()) s.input_script = input;
    if (std::string shots = env("DORVALEN_SHOTS"); !shots.empty()) s.shots_dir = shots;
    if (std::string log = env("DORVALEN_SOUND_LOG"); !log.empty()) s.sound_log = log;
    if (std::string record = env("DORVALEN_RECORD"); !record.empty()) s.record_file = record;
    s.record_drive = env("DORVALEN_RECORD_DRIVE");
    if (std::string capture = env("DORVALEN_CAPTURE"); !capture.empty()) {
        // The extension is compared with its case and its dot: "run.webm" passes, "run.PNG" does
        // not, nor does a file named just ".png", which has no extension.
        const std::string kind = std::filesystem::path(capture).extension().string();
        if (kind != ".wav" && kind != ".png" && kind != ".webm" && kind != ".mkv" &&
            kind != ".mp4") {
            bad_setting("DORVALEN_CAPTURE is '" + capture +
                        "': name a .wav, .png, .webm, .mkv or .mp4 file");
        }
        s.capture_file = capture;
    }
    if (std::string scale = env("DORVALEN_CAPTURE_SCALE"); !scale.empty()) {
        std::optional<int> value = whole_number(scale, 1, kMaxScale);
        if (!value) {
            bad_setting("DORVALEN_CAPTURE_SCALE is '" + scale + "': use a whole number from 1 to " +
                        std::to_string(kMaxScale));
        }
        s.capture_scale = *value;
    }
    return s;
}

}  // namespace pc
