#include "options.h"

#include <array>
#include <charconv>

#include "settings/settings.h"
#include "text.h"

namespace launcher {
namespace {

std::string set_full_screen(Options& options, bool full_screen) {
    if (options.full_screen && *options.full_screen != full_screen) {
        return "options --fullscreen and --window cannot be combined";
    }
    options.full_screen = full_screen;
    return {};
}

std::string set_volume(Options& options, const std::string& value) {
    int volume = -1;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), volume);
    if (ec != std::errc() || end != value.data() + value.size() || volume < 0 || volume > 100) {
        return join({"option --volume takes a whole number from 0 to 100, not '", value, "'"});
    }
    options.volume = volume;
    return {};
}

std::string set_file(std::optional<std::filesystem::path>& file, std::string_view name,
                     const std::string& value) {
    if (value.empty()) return join({"option ", name, " needs a file"});
    file = value;
    return {};
}

std::string set_action(Options& options, Action action, std::string_view name) {
    if (options.action != Action::Play && options.action != action) {
        return join({"option ", name, " cannot be combined with another action"});
    }
    options.action = action;
    return {};
}

const std::array kOptions{
    LauncherOption{
        "--help", "", "show this help and exit",
        [](Options& o, const std::string&) { return set_action(o, Action::Help, "--help"); }},
    LauncherOption{
        "--version", "", "print the version and exit",
        [](Options& o, const std::string&) { return set_action(o, Action::Version, "--version"); }},
    LauncherOption{
        "--setup", "", "run the installer again",
        [](Options& o, const std::string&) { return set_action(o, Action::Setup, "--setup"); }},
    LauncherOption{"--uninstall", "", "run the uninstaller END.EXE (DATA.DAT is kept)",
                   [](Options& o, const std::string&) {
                       return set_action(o, Action::Uninstall, "--uninstall");
                   }},
    LauncherOption{"--drive", "DIR", "use DIR as drive C: (instead of DORVALEN_DRIVE_C)",
                   [](Options& o, const std::string& value) {
                       if (value.empty()) return std::string("option --drive needs a folder");
                       o.drive = value;
                       return std::string();
                   }},
    LauncherOption{"--fullscreen", "", "start the game full screen (DORVALEN_FULLSCREEN=yes)",
                   [](Options& o, const std::string&) { return set_full_screen(o, true); }},
    LauncherOption{"--window", "", "start the game in a window (DORVALEN_FULLSCREEN=no)",
                   [](Options& o, const std::string&) { return set_full_screen(o, false); }},
    LauncherOption{"--volume", "N", "speaker loudness, 0 (mute) to 100 (DORVALEN_VOLUME)",
                   [](Options& o, const std::string& value) { return set_volume(o, value); }},
    LauncherOption{
        "--record", "FILE",
        "write the session into FILE as a key script that replays it (DORVALEN_RECORD)",
        [](Options& o, const std::string& value) { return set_file(o.record, "--record", value); }},
    LauncherOption{
        "--replay", "FILE",
        "play the recording FILE back at its pace; a key takes over (DORVALEN_INPUT)",
        [](Options& o, const std::string& value) { return set_file(o.replay, "--replay", value); }},
    LauncherOption{"--capture", "OUT",
                   "with --replay: render the recording into OUT (.wav, or an animated .png)",
                   [](Options& o, const std::string& value) {
                       return set_file(o.capture, "--capture", value);
                   }},
    LauncherOption{"--scale", "N", "a --capture's pictures at the whole scale N, 1 to 16 (1)",
                   [](Options& o, const std::string& value) {
                       int scale = 0;
                       auto [end, ec] =
                           std::from_chars(value.data(), value.data() + value.size(), scale);
                       if (ec != std::errc() || end != value.data() + value.size() || scale < 1 ||
                           scale > 16) {
                           return join({"option --scale takes a whole number from 1 to 16, not '",
                                        value, "'"});
                       }
                       o.scale = scale;
                       return std::string();
                   }},
    LauncherOption{"--keep-records", "",
                   "keep the DATA.DAT a --replay leaves, in its snapshots' folder",
                   [](Options& o, const std::string&) {
                       o.keep_records = true;
                       return std::string();
                   }},
    LauncherOption{"--headless", "",
                   "no window; a --replay writes its snapshots to NAME-shots/ beside it",
                   [](Options& o, const std::string&) {
                       o.headless = true;
                       return std::string();
                   }},
};

const LauncherOption* find_option(std::string_view name) {
    for (const LauncherOption& option : kOptions) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

}  // namespace

std::span<const LauncherOption> option_table() { return kOptions; }

Parsed parse_options(std::span<const std::string> args) {
    Parsed parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string_view name = arg;
        std::optional<std::string> inline_value;
        if (std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = std::string_view(arg).substr(0, eq);
            inline_value = arg.substr(eq + 1);
        }
        const LauncherOption* option = arg.starts_with("--") ? find_option(name) : nullptr;
        if (!option) {
            parsed.error = join(
                {arg.starts_with("-") ? "unknown option '" : "unexpected argument '", arg, "'"});
            return parsed;
        }
        std::string value;
        if (!option->value.empty()) {
            if (inline_value) {
                value = *inline_value;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                parsed.error = join({"option ", name, " needs a value ", option->value});
                return parsed;
            }
        } else if (inline_value) {
            parsed.error = join({"option ", name, " takes no value"});
            return parsed;
        }
        parsed.error = option->apply(parsed.options, value);
        if (!parsed.error.empty()) return parsed;
    }
    if (parsed.options.capture && !parsed.options.replay) {
        parsed.error = "option --capture renders a recording: give it --replay FILE";
    } else if (parsed.options.scale && !parsed.options.capture) {
        parsed.error = "option --scale is the scale of a --capture";
    }
    return parsed;
}

std::string help_text() {
    std::string text =
        "Usage: dorvalen [OPTION]...\n"
        "Plays DORVALEN GAME. The first run installs the game on drive C: with its own setup;\n"
        "later runs start the installed game, brought up to date with this package first.\n\n";
    for (const LauncherOption& option : kOptions) {
        std::string left = join({"  ", option.name});
        if (!option.value.empty()) left += join({" ", option.value});
        if (left.size() < 20) left.resize(20, ' ');
        text += join({left, " ", option.help, "\n"});
    }
    text +=
        "\nOn the board, the digits of the numeric keypad (or of the top row; on AZERTY with\n"
        "Shift) place a mark in the cell at that place; Esc shows the instructions, S the\n"
        "winners, R starts again, 0 asks whether to quit.\n";
    text +=
        "\nSettings of the PC. The settings file $XDG_CONFIG_HOME/dorvalen/dorvalen.conf\n"
        "(~/.config/dorvalen/dorvalen.conf) holds them as 'key = value' lines; a variable\n"
        "overrides the file, and an option overrides both.\n\n"
        "  key         variable             default\n";
    for (const pc::SettingInfo& setting : pc::setting_table()) {
        std::string line = join({"  ", setting.key});
        line.resize(14, ' ');
        line += setting.variable;
        line.resize(35, ' ');
        text += join({line, setting.default_value, "\n      ", setting.meaning, "\n"});
    }
    text +=
        "\nVariables of one run (none by default):\n"
        "  DORVALEN_RECORD     file that receives the session as a key script (--record)\n"
        "  DORVALEN_INPUT      key script; in a window, a recording played back (--replay)\n"
        "  DORVALEN_SHOTS      folder for snapshots: shot NAME gives NAME.png, the last screen\n"
        "                      exit.png\n"
        "  DORVALEN_SOUND_LOG  file that receives the speaker log\n"
        "  DORVALEN_CLOCK      virtual or real, for headless runs (virtual)\n"
        "See dorvalen(6).\n";
    return text;
}

}  // namespace launcher
