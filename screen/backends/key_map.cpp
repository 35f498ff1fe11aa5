#include "backends/key_map.h"

#include <array>

namespace pc {
namespace {

// Unicode of code page 437's codes 128 to 255.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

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

// Next character of `utf8` from `at`; 0xFFFFFFFF for a malformed sequence, which is skipped.
char32_t next_character(std::string_view utf8, std::size_t& at) {
    constexpr char32_t kBad = 0xFFFFFFFF;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    unsigned char lead = byte(at++);
    if (lead < 0x80) return lead;
    int more = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (more < 0 || lead >= 0xF5) return kBad;
    char32_t ch = lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if (at >= utf8.size() || (byte(at) & 0xC0) != 0x80) return kBad;
        ch = (ch << 6) | (byte(at++) & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (ch < kSmallest[more] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return kBad;
    return ch;
}

}  // namespace

bool to_code_page_437(char32_t ch, std::uint8_t& code) {
    // Below 32 and at 127 the code page has pictures, but as typed codes those are control
    // keys; a typed picture character must not pass for Ctrl+C.
    if (ch >= 0x20 && ch < 0x7F) {
        code = static_cast<std::uint8_t>(ch);
        return true;
    }
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
        if (kUpperHalf[i] == ch) {
            code = static_cast<std::uint8_t>(0x80 + i);
            return true;
        }
    }
    return false;
}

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
        if (to_code_page_437(next_character(utf8, at), code)) out.push_back(code);
    }
}

}  // namespace pc
