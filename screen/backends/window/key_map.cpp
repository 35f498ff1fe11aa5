#include "backends/window/key_map.h"

#include <array>

#include "backends/input/scan_codes.h"

namespace pc {
namespace {

struct ExtendedKey {
    SDL_Scancode scancode;
    ScanCode code;
};

// The host's keys for the PC's keys without a character.
constexpr ExtendedKey kExtendedKeys[] = {
    {SDL_SCANCODE_UP, ScanCode::Up},         {SDL_SCANCODE_LEFT, ScanCode::Left},
    {SDL_SCANCODE_RIGHT, ScanCode::Right},   {SDL_SCANCODE_DOWN, ScanCode::Down},
    {SDL_SCANCODE_HOME, ScanCode::Home},     {SDL_SCANCODE_END, ScanCode::End},
    {SDL_SCANCODE_PAGEUP, ScanCode::PageUp}, {SDL_SCANCODE_PAGEDOWN, ScanCode::PageDown},
    {SDL_SCANCODE_INSERT, ScanCode::Insert}, {SDL_SCANCODE_DELETE, ScanCode::Delete},
    {SDL_SCANCODE_F1, ScanCode::F1},         {SDL_SCANCODE_F2, ScanCode::F2},
    {SDL_SCANCODE_F3, ScanCode::F3},         {SDL_SCANCODE_F4, ScanCode::F4},
    {SDL_SCANCODE_F5, ScanCode::F5},         {SDL_SCANCODE_F6, ScanCode::F6},
    {SDL_SCANCODE_F7, ScanCode::F7},         {SDL_SCANCODE_F8, ScanCode::F8},
    {SDL_SCANCODE_F9, ScanCode::F9},         {SDL_SCANCODE_F10, ScanCode::F10},
    {SDL_SCANCODE_F11, ScanCode::F11},       {SDL_SCANCODE_F12, ScanCode::F12},
};

// The keypad's digit keys, 0 to 9, which give their digit whatever the state of Num Lock.
constexpr SDL_Scancode kKeypadDigits[] = {
    SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4,
    SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9,
};

}  // namespace

void KeyTranslator::key_down(const SDL_Keysym& key, KeyQueue& out) {
    keypad_echo_ = 0;
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    const bool alt = (key.mod & KMOD_ALT) != 0;
    const bool shift = (key.mod & KMOD_SHIFT) != 0;

    for (int digit = 0; digit < 10; ++digit) {
        if (key.scancode == kKeypadDigits[digit]) {
            out.push_back(static_cast<std::uint8_t>('0' + digit));
            // With Num Lock on the host also types the digit as text; that copy is dropped.
            keypad_echo_ = static_cast<char>('0' + digit);
            return;
        }
    }
    switch (key.scancode) {
        case SDL_SCANCODE_ESCAPE:
            out.push_back(27);
            return;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER:
            out.push_back(13);
            return;
        case SDL_SCANCODE_TAB:
            if (shift) {
                type_extended(ScanCode::ShiftTab, out);
            } else {
                out.push_back(9);
            }
            return;
        case SDL_SCANCODE_BACKSPACE:
            out.push_back(8);
            return;
        case SDL_SCANCODE_KP_PERIOD:
            // With Num Lock on the point comes as text; without, the key is the keypad's Del.
            if ((key.mod & KMOD_NUM) == 0) type_extended(ScanCode::Delete, out);
            return;
        default:
            break;
    }
    for (const ExtendedKey& extended : kExtendedKeys) {
        if (key.scancode == extended.scancode) {
            type_extended(extended.code, out);
            return;
        }
    }
    // Ctrl with a letter types no text; the PC gives the control code (Ctrl+A is 1). Alt is
    // left out, as Ctrl+Alt is how some hosts type the characters of AltGr.
    if (ctrl && !alt && key.sym >= SDLK_a && key.sym <= SDLK_z) {
        out.push_back(static_cast<std::uint8_t>(key.sym - SDLK_a + 1));
    }
}

void KeyTranslator::key_up() { keypad_echo_ = 0; }

void KeyTranslator::text(std::string_view utf8, KeyQueue& out) {
    std::size_t at = 0;
    if (keypad_echo_ != 0 && utf8.size() == 1 && utf8[0] == keypad_echo_) at = 1;
    keypad_echo_ = 0;
    while (at < utf8.size()) {
        std::uint8_t code = 0;
        if (to_code_page_437(next_utf8_character(utf8, at), code)) out.push_back(code);
    }
}

}  // namespace pc
