#include "backends/web/web_keys.h"

#include <cstdint>

#include "backends/input/code_page_437.h"
#include "backends/input/scan_codes.h"

namespace pc {
namespace {

struct ExtendedKey {
    std::string_view code;
    ScanCode scan;
};

// The browser's names, by their place on the keyboard, for the PC's keys without a character.
constexpr ExtendedKey kExtendedKeys[] = {
    {"ArrowUp", ScanCode::Up},
    {"ArrowLeft", ScanCode::Left},
    {"ArrowRight", ScanCode::Right},
    {"ArrowDown", ScanCode::Down},
    {"Home", ScanCode::Home},
    {"End", ScanCode::End},
    {"PageUp", ScanCode::PageUp},
    {"PageDown", ScanCode::PageDown},
    {"Insert", ScanCode::Insert},
    {"Delete", ScanCode::Delete},
    {"F1", ScanCode::F1},
    {"F2", ScanCode::F2},
    {"F3", ScanCode::F3},
    {"F4", ScanCode::F4},
    {"F5", ScanCode::F5},
    {"F6", ScanCode::F6},
    {"F7", ScanCode::F7},
    {"F8", ScanCode::F8},
    {"F9", ScanCode::F9},
    {"F10", ScanCode::F10},
    {"F11", ScanCode::F11},
    {"F12", ScanCode::F12},
};

// The single character that `text` holds; nothing for an empty text, a malformed one or a
// name such as "Shift" or "Dead".
bool single_character(std::string_view text, char32_t& ch) {
    if (text.empty()) return false;
    std::size_t at = 0;
    ch = next_utf8_character(text, at);
    return at == text.size() && ch != 0xFFFFFFFF;
}

}  // namespace

void translate_web_key(const WebKey& key, KeyQueue& out) {
    // The keypad's digits are digits whatever Num Lock says; without it the browser names
    // them Home, End and the arrows, and only their place tells them apart.
    if (key.code.size() == 7 && key.code.substr(0, 6) == "Numpad" && key.code[6] >= '0' &&
        key.code[6] <= '9') {
        out.push_back(static_cast<std::uint8_t>(key.code[6]));
        return;
    }
    if (key.code == "Escape") {
        out.push_back(27);
        return;
    }
    if (key.code == "Enter" || key.code == "NumpadEnter") {
        out.push_back(13);
        return;
    }
    if (key.code == "Tab") {
        if (key.shift) {
            type_extended(ScanCode::ShiftTab, out);
        } else {
            out.push_back(9);
        }
        return;
    }
    if (key.code == "Backspace") {
        out.push_back(8);
        return;
    }
    // With Num Lock off the keypad's point is its Del; with it on, a character like any other.
    if (key.code == "NumpadDecimal" && key.key == "Delete") {
        type_extended(ScanCode::Delete, out);
        return;
    }
    for (const ExtendedKey& extended : kExtendedKeys) {
        if (key.code == extended.code) {
            type_extended(extended.scan, out);
            return;
        }
    }
    char32_t ch = 0;
    if (!single_character(key.key, ch)) return;
    // Ctrl with a letter gives the control code (Ctrl+A is 1), and with anything else nothing.
    // Ctrl with Alt is how some hosts type the characters of AltGr, so that types them.
    if (key.ctrl && !key.alt) {
        if (ch >= 'a' && ch <= 'z') out.push_back(static_cast<std::uint8_t>(ch - 'a' + 1));
        if (ch >= 'A' && ch <= 'Z') out.push_back(static_cast<std::uint8_t>(ch - 'A' + 1));
        return;
    }
    std::uint8_t code = 0;
    if (to_code_page_437(ch, code)) out.push_back(code);
}

}  // namespace pc
