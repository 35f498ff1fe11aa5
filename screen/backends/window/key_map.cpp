#include "backends/window/key_map.h"

#include <array>

namespace pc {
namespace {

struct ExtendedKey {
    SDL_Scancode scancode;
    std::uint8_t code;
};

// Keys without a character: 0, then this scan code of the PC keyboard.
constexpr ExtendedKey kExtendedKeys[] = {
    {SDL_SCANCODE_UP, 72},     {SDL_SCANCODE_LEFT, 75},     {SDL_SCANCODE_RIGHT, 77},
    {SDL_SCANCODE_DOWN, 80},   {SDL_SCANCODE_HOME, 71},     {SDL_SCANCODE_END, 79},
    {SDL_SCANCODE_PAGEUP, 73}, {SDL_SCANCODE_PAGEDOWN, 81}, {SDL_SCANCODE_INSERT, 82},
    {SDL_SCANCODE_DELETE, 83}, {SDL_SCANCODE_F1, 59},       {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},     {SDL_SCANCODE_F4, 62},       {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},     {SDL_SCANCODE_F7, 65},       {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},     {SDL_SCANCODE_F10, 68},      {SDL_SCANCODE_F11, 133},
    {SDL_SCANCODE_F12, 134},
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
                out.insert(out.end(), {0, 15});
            } else {
                out.push_back(9);
            }
            return;
        case SDL_SCANCODE_BACKSPACE:
            out.push_back(8);
            return;
        case SDL_SCANCODE_KP_PERIOD:
            // With Num Lock on the point comes as text; without, the key is the keypad's Del.
            if ((key.mod & KMOD_NUM) == 0) out.insert(out.end(), {0, 83});
            return;
        default:
            break;
    }
    for (const ExtendedKey& extended : kExtendedKeys) {
        if (key.scancode == extended.scancode) {
            out.insert(out.end(), {0, extended.code});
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
