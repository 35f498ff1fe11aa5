/*
 * Builds the settings of a run from environment variables, the current directory and the user's
 * login. An unset variable and an empty one count the same, because env() returns an empty string
 * for both. A refused value leaves through bad_setting() as a ProgramEnd with status 2.
 */
#include "pc/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

#include "backends/backend.h"

namespace pc {
namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

[[noreturn]] void bad_setting(const std::string& what) { throw ProgramEnd{2, what}; }

// With only HOME=/home/user set, this gives /home/user/.local/share, and drive C: becomes
// dorvalen/drive_c below it.
std::filesystem::path data_home() {
    std::string xdg = env("XDG_DATA_HOME");
    if (!xdg.empty()) return xdg;
    std::string home = env("HOME");
    if (home.empty()) {
        bad_setting(
            "neither DORVALEN_DRIVE_C, XDG_DATA_HOME nor HOME is set: no place for drive C:");
    }
    return std::filesystem::path(home) / ".local/share";
}

std::string login_name() {
    // The password database comes before the environment; the fixed name at the end keeps the
    // login from ever being empty.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) {
        return pw->pw_name;
    }
    for (const char* name : {"USER", "LOGNAME"}) {
        if (std::string value = env(name); !value.empty()) return value;
    }
    return "user";
}

}  // namespace

Settings settings_from_environment(const std::string& title) {
    Settings s;
    s.title = title;
    s.login = login_name();
    s.start_dir = std::filesystem::current_path();

    std::string video = env("DORVALEN_VIDEO");
    if (video.empty() || video == "window") {
        s.video = Settings::Video::Window;
    } else if (video == "headless") {
        s.video = Settings::Video::Headless;
    } else {
        bad_setting("DORVALEN_VIDEO is '" + video + "': use window or headless");
    }

    // Checked even for a window, which then ignores it; a headless run without it gets the virtual
    // clock.
    std::string clock = env("DORVALEN_CLOCK");
    if (!clock.empty() && clock != "virtual" && clock != "real") {
        bad_setting("DORVALEN_CLOCK is '" + clock + "': use virtual or real");
    }
    // People in a window always get real time.
    s.real_clock = s.video == Settings::Video::Window || clock == "real";

    std::string drive = env("DORVALEN_DRIVE_C");
    // data_home() runs only when no drive is named, so a run that names one needs neither
    // XDG_DATA_HOME nor HOME.
    s.drive_c = drive.empty() ? data_home() / "dorvalen/drive_c" : std::filesystem::path(drive);
    // A relative path is fixed to the directory the run starts in.
    s.drive_c = std::filesystem::absolute(s.drive_c);

    if (std::string input = env("DORVALEN_INPUT"); !input.empty()) s.input_script = input;
    if (std::string shots = env("DORVALEN_SHOTS"); !shots.empty()) s.shots_dir = shots;
    if (std::string log = env("DORVALEN_SOUND_LOG"); !log.empty()) s.sound_log = log;

    if (std::string volume = env("DORVALEN_VOLUME"); !volume.empty()) {
        int value = -1;
        auto [end, ec] = std::from_chars(volume.data(), volume.data() + volume.size(), value);
        // The number must fill the whole text: "50" passes, while "50%" stops at the percent sign
        // and is refused, as are "+5" and "101".
        if (ec != std::errc() || end != volume.data() + volume.size() || value < 0 ||
            value > 100) {
            bad_setting("DORVALEN_VOLUME is '" + volume + "': use a whole number from 0 to 100");
        }
        s.volume = value;
    }
    return s;
}

}  // namespace pc
