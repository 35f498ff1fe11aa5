// The page's keys as the PC's codes: browser key presses by the window's rules.
#include "backends/web/web_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Codes = std::vector<std::uint8_t>;

// One row of the key table: a label for failure messages, the browser's report of a press, and the
// exact bytes it must queue.
struct WebCase {
    const char* name;
    pc::WebKey key;
    // One byte for a plain character or control code, two for an extended key (0, then its code),
    // and empty when the press must queue nothing.
    Codes expected;
};

// The modifiers default to not held, so a row spells out just those up to the last one it needs.
pc::WebKey press(const char* code, const char* key, bool ctrl = false, bool alt = false,
                 bool shift = false) {
    // The values go in by position: ctrl, alt and shift are all bool, so a changed order would
    // still compile and quietly test other keys.
    return {code, key, ctrl, alt, shift};
}

TEST(WebKeys, KeyPressesGiveTheCodesOfTheWindow) {
    // Neither field of a press decides alone. Numpad7 gives '7' even when the key reads Home, yet
    // NumpadDecimal follows the key: Delete gives 0, 83 and a comma gives ','. Ctrl turns a letter
    // into its place in the alphabet (C is 3, Z is 26), but with Alt also held the typed character
    // wins.
    const WebCase cases[] = {
        {"Esc", press("Escape", "Escape"), {27}},
        {"Enter", press("Enter", "Enter"), {13}},
        {"keypad Enter", press("NumpadEnter", "Enter"), {13}},
        {"Tab", press("Tab", "Tab"), {9}},
        {"Shift+Tab", press("Tab", "Tab", false, false, true), {0, 15}},
        {"Backspace", press("Backspace", "Backspace"), {8}},
        {"Space", press("Space", " "), {32}},
        {"Up", press("ArrowUp", "ArrowUp"), {0, 72}},
        {"Left", press("ArrowLeft", "ArrowLeft"), {0, 75}},
        {"Right", press("ArrowRight", "ArrowRight"), {0, 77}},
        {"Down", press("ArrowDown", "ArrowDown"), {0, 80}},
        {"Home", press("Home", "Home"), {0, 71}},
        {"End", press("End", "End"), {0, 79}},
        {"PgUp", press("PageUp", "PageUp"), {0, 73}},
        {"PgDn", press("PageDown", "PageDown"), {0, 81}},
        {"Ins", press("Insert", "Insert"), {0, 82}},
        {"Del", press("Delete", "Delete"), {0, 83}},
        {"F1", press("F1", "F1"), {0, 59}},
        {"F10", press("F10", "F10"), {0, 68}},
        {"F11", press("F11", "F11"), {0, 133}},
        {"F12", press("F12", "F12"), {0, 134}},
        {"keypad 7, Num Lock off", press("Numpad7", "Home"), {'7'}},
        {"keypad 7, Num Lock on", press("Numpad7", "7"), {'7'}},
        {"keypad 0, Num Lock off", press("Numpad0", "Insert"), {'0'}},
        {"keypad point, Num Lock off", press("NumpadDecimal", "Delete"), {0, 83}},
        {"keypad point, Num Lock on", press("NumpadDecimal", "."), {'.'}},
        {"keypad point, Num Lock on, a comma layout", press("NumpadDecimal", ","), {','}},
        {"keypad plus", press("NumpadAdd", "+"), {'+'}},
        {"a letter", press("KeyA", "a"), {'a'}},
        {"a capital", press("KeyA", "A", false, false, true), {'A'}},
        {"a digit of the top row", press("Digit7", "7"), {'7'}},
        {"#", press("Digit3", "#", false, false, true), {'#'}},
        {"Ctrl+C", press("KeyC", "c", true), {3}},
        {"Ctrl+Shift+Z", press("KeyZ", "Z", true, false, true), {26}},
        {"Ctrl with a digit", press("Digit1", "1", true), {}},
        {"Ctrl+Alt+Q (AltGr on some hosts) types its character",
         press("KeyQ", "@", true, true),
         {'@'}},
        {"é", press("Quote", "é"), {130}},
        {"ü", press("BracketLeft", "ü"), {129}},
        {"a character the code page lacks", press("KeyE", "€", true, true), {}},
        {"two characters (a composed text)", press("KeyE", "ab"), {}},
        {"a dead key", press("BracketRight", "Dead"), {}},
        {"Shift alone", press("ShiftLeft", "Shift", false, false, true), {}},
        {"an empty key", press("", ""), {}},
    };
    for (const WebCase& c : cases) {
        // A fresh queue for each row, so that an empty expectation proves this press queued
        // nothing.
        pc::KeyQueue out;
        pc::translate_web_key(c.key, out);
        EXPECT_EQ(Codes(out.begin(), out.end()), c.expected) << c.name;
    }
}

// Translation appends: what was queued before stays in front, and a two-byte code is not split by
// the next press.
TEST(WebKeys, CodesJoinWhatIsQueued) {
    pc::KeyQueue out{'x'};
    pc::translate_web_key(press("ArrowUp", "ArrowUp"), out);
    pc::translate_web_key(press("Numpad9", "PageUp"), out);
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(Codes(out.begin(), out.end()), (Codes{'x', 0, 72, '9'}));
}

}  // namespace
