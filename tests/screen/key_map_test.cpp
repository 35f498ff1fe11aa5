// The window's keys as the PC's codes: key presses, typed text, and the keypad.
#include "backends/window/key_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Codes = std::vector<std::uint8_t>;

// Drives a KeyTranslator with hand-made SDL key presses and UTF-8 text, and compares the bytes it
// leaves in a KeyQueue with the PC codes expected. A press and the text that may follow it reach
// the translator through separate calls, so two tables check each side alone with a fresh
// translator per row. The keypad test then sends both through one translator, since what text()
// adds there depends on the press before it. The code page function is also scanned directly,
// outside the translator.
SDL_Keysym keysym(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Keysym key{};
    key.scancode = scancode;
    key.sym = sym;
    key.mod = mod;
    return key;
}

Codes codes(const pc::KeyQueue& queue) { return Codes(queue.begin(), queue.end()); }

// An empty `expected` is a real demand: the press must queue nothing, either because its character
// comes through text() or because the key types nothing.
struct PressCase {
    const char* name;
    SDL_Keysym key;
    Codes expected;
};

TEST(KeyMap, KeyPressesGiveWhatTextInputDoesNot) {
    // Keys without a character give two bytes, 0 and then a second code, so Up is 0, 72. Ctrl with
    // a letter gives the letter's place in the alphabet: C is 3 and Z is 26. With Alt held as well
    // the press gives nothing.
    const PressCase cases[] = {
        {"Esc", keysym(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), {27}},
        {"Enter", keysym(SDL_SCANCODE_RETURN, SDLK_RETURN), {13}},
        {"keypad Enter", keysym(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM), {13}},
        {"Tab", keysym(SDL_SCANCODE_TAB, SDLK_TAB), {9}},
        {"Shift+Tab", keysym(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), {0, 15}},
        {"Backspace", keysym(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), {8}},
        {"Up", keysym(SDL_SCANCODE_UP, SDLK_UP), {0, 72}},
        {"Left", keysym(SDL_SCANCODE_LEFT, SDLK_LEFT), {0, 75}},
        {"Right", keysym(SDL_SCANCODE_RIGHT, SDLK_RIGHT), {0, 77}},
        {"Down", keysym(SDL_SCANCODE_DOWN, SDLK_DOWN), {0, 80}},
        {"Home", keysym(SDL_SCANCODE_HOME, SDLK_HOME), {0, 71}},
        {"End", keysym(SDL_SCANCODE_END, SDLK_END), {0, 79}},
        {"PgUp", keysym(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), {0, 73}},
        {"PgDn", keysym(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), {0, 81}},
        {"Ins", keysym(SDL_SCANCODE_INSERT, SDLK_INSERT), {0, 82}},
        {"Del", keysym(SDL_SCANCODE_DELETE, SDLK_DELETE), {0, 83}},
        {"F1", keysym(SDL_SCANCODE_F1, SDLK_F1), {0, 59}},
        {"F10", keysym(SDL_SCANCODE_F10, SDLK_F10), {0, 68}},
        {"F11", keysym(SDL_SCANCODE_F11, SDLK_F11), {0, 133}},
        {"F12", keysym(SDL_SCANCODE_F12, SDLK_F12), {0, 134}},
        {"keypad 7, Num Lock off", keysym(SDL_SCANCODE_KP_7, SDLK_KP_7), {'7'}},
        {"keypad 0, Num Lock on", keysym(SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM), {'0'}},
        {"keypad point, Num Lock off", keysym(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD), {0, 83}},
        {"keypad point, Num Lock on", keysym(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM), {}},
        {"Ctrl+C", keysym(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), {3}},
        {"Ctrl+Z", keysym(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL), {26}},
        {"Ctrl+Alt+Q (AltGr on some hosts)",
         keysym(SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_RALT),
         {}},
        {"a letter: its text comes", keysym(SDL_SCANCODE_A, SDLK_a), {}},
        {"Space: its text comes", keysym(SDL_SCANCODE_SPACE, SDLK_SPACE), {}},
        {"a shift key alone", keysym(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), {}},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        pc::KeyTranslator translator;
        pc::KeyQueue out;
        translator.key_down(c.key, out);
        EXPECT_EQ(codes(out), c.expected);
    }
}

TEST(KeyMap, TextComesInCodePage437) {
    // A character that cannot be mapped is dropped alone and its neighbours stay, so A, euro sign,
    // b leaves A and b. The literal holding \xff is split because the b after it would be read as
    // one more hex digit of the escape.
    const struct {
        const char* utf8;
        Codes expected;
    } cases[] = {
        {"7", {'7'}},
        {" ", {32}},
        {"Y#~", {'Y', '#', '~'}},
        {"\u00e9", {130}},             // é
        {"\u00c7\u00fc", {128, 129}},  // Çü
        {"\u00bd\u00df", {171, 225}},  // ½ß
        {"\u2591\u25a0\u00a0", {176, 254, 255}},
        {"A\u20acb", {'A', 'b'}},  // the euro sign is not in the code page
        {"\u65e5\u672c", {}},
        {"\u263a", {}},  // a picture of code 1, but code 1 is Ctrl+A
        {"a\xff"
         "b",
         {'a', 'b'}},              // malformed UTF-8 is dropped
        {"\xc3", {}},              // cut short
        {"\xc0\xaf", {}},          // overlong '/'
        {"\xed\xa0\x80!", {'!'}},  // a surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        pc::KeyTranslator translator;
        pc::KeyQueue out;
        translator.text(c.utf8, out);
        EXPECT_EQ(codes(out), c.expected);
    }
}

TEST(KeyMap, CodePageUpperHalfMapsOneToOne) {
    // Every code from 128 to 255 is reached by exactly one character.
    std::vector<int> hits(256);
    // The scan stops below 0x2600, so a code reached only by a character beyond that would count 0
    // hits and fail. The highest one needed in the table above is U+25A0, for code 254.
    for (char32_t ch = 0x80; ch < 0x2600; ++ch) {
        std::uint8_t code = 0;
        if (pc::to_code_page_437(ch, code)) ++hits[code];
    }
    for (int code = 128; code < 256; ++code) EXPECT_EQ(hits[code], 1) << code;
    std::uint8_t code = 0;
    // Control characters are refused even though their numbers would fit in a byte.
    EXPECT_FALSE(pc::to_code_page_437(0x7F, code));
    EXPECT_FALSE(pc::to_code_page_437(0x0D, code));
}

TEST(KeyMap, KeypadDigitIsTypedOnceWhateverNumLock) {
    const SDL_Keysym kp7_on = keysym(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM);
    const SDL_Keysym kp7_off = keysym(SDL_SCANCODE_KP_7, SDLK_KP_7);
    const SDL_Keysym main7 = keysym(SDL_SCANCODE_7, SDLK_7);
    pc::KeyTranslator translator;
    pc::KeyQueue out;

    // Num Lock on: the press and its text are one key, also when the host repeats it.
    translator.key_down(kp7_on, out);
    // The press has already queued the 7, so this text must add nothing; two presses with two
    // texts give two sevens, not four.
    translator.text("7", out);
    translator.key_down(kp7_on, out);
    translator.text("7", out);
    translator.key_up();
    EXPECT_EQ(codes(out), (Codes{'7', '7'}));

    // Num Lock off: no text follows, and the next 7 typed on the main keys is a key of its own.
    out.clear();
    // One 7 comes from the keypad press and one from the main key. If the translator still waited
    // for the keypad's text after key_up, it would swallow the second.
    translator.key_down(kp7_off, out);
    translator.key_up();
    translator.key_down(main7, out);
    translator.text("7", out);
    EXPECT_EQ(codes(out), (Codes{'7', '7'}));

    // Text that is not the keypad digit's own is kept.
    out.clear();
    // Only matching text is taken as the echo of the press: dropping whatever came next would lose
    // the 8.
    translator.key_down(kp7_on, out);
    translator.text("8", out);
    EXPECT_EQ(codes(out), (Codes{'7', '8'}));
}

}  // namespace
