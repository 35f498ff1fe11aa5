#include "options.h"

#include <array>

#include "text.h"

namespace launcher {
namespace {

std::string set_action(Options& options, Action action, std::string_view name) {
    if (options.action != Action::Play && options.action != action) {
        return join({"option ", name, " cannot be combined with another action"});
    }
    options.action = action;
    return {};
}

const std::array kOptions{
    OptionSpec{
        "--help", "", "show this help and exit",
        [](Options& o, const std::string&) { return set_action(o, Action::Help, "--help"); }},
    OptionSpec{
        "--version", "", "print the version and exit",
        [](Options& o, const std::string&) { return set_action(o, Action::Version, "--version"); }},
    OptionSpec{
        "--setup", "", "run the installer again",
        [](Options& o, const std::string&) { return set_action(o, Action::Setup, "--setup"); }},
    OptionSpec{"--uninstall", "", "run the uninstaller END.EXE (DATA.DAT is kept)",
               [](Options& o, const std::string&) {
                   return set_action(o, Action::Uninstall, "--uninstall");
               }},
    OptionSpec{"--drive", "DIR", "use DIR as drive C: (instead of DORVALEN_DRIVE_C)",
               [](Options& o, const std::string& value) {
                   if (value.empty()) return std::string("option --drive needs a folder");
                   o.drive = value;
                   return std::string();
               }},
};

const OptionSpec* find_option(std::string_view name) {
    for (const OptionSpec& spec : kOptions) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

}  // namespace

std::span<const OptionSpec> option_table() { return kOptions; }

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
        const OptionSpec* spec = arg.starts_with("--") ? find_option(name) : nullptr;
        if (!spec) {
            parsed.error = join(
                {arg.starts_with("-") ? "unknown option '" : "unexpected argument '", arg, "'"});
            return parsed;
        }
        std::string value;
        if (!spec->value.empty()) {
            if (inline_value) {
                value = *inline_value;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                parsed.error = join({"option ", name, " needs a value ", spec->value});
                return parsed;
            }
        } else if (inline_value) {
            parsed.error = join({"option ", name, " takes no value"});
            return parsed;
        }
        parsed.error = spec->apply(parsed.options, value);
        if (!parsed.error.empty()) return parsed;
    }
    return parsed;
}

std::string help_text() {
    std::string text =
        "Usage: dorvalen [OPTION]...\n"
        "Plays DORVALEN GAME. The first run installs the game on drive C: with its own setup;\n"
        "later runs start the installed game, brought up to date with this package first.\n\n";
    for (const OptionSpec& spec : kOptions) {
        std::string left = join({"  ", spec.name});
        if (!spec.value.empty()) left += join({" ", spec.value});
        if (left.size() < 20) left.resize(20, ' ');
        text += join({left, " ", spec.help, "\n"});
    }
    text +=
        "\nDrive C: is the folder DORVALEN_DRIVE_C, by default $XDG_DATA_HOME/dorvalen/drive_c\n"
        "(~/.local/share/dorvalen/drive_c). The other DORVALEN_* variables of the PC pass\n"
        "through to the programs; see dorvalen(6).\n";
    return text;
}

}  // namespace launcher
