// The page's keyboard as the PC's: browser key events turned into getch codes, by the same
// rules as the window's keyboard.
#pragma once

#include <string_view>

#include "backends/backend.h"

namespace pc {

// One key press as the browser reports it.
struct WebKey {
    std::string_view code;  // KeyboardEvent.code: the key's place ("Numpad7", "KeyA")
    std::string_view key;   // KeyboardEvent.key: what it means now ("Home", "a", "é")
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

// Appends the codes that the key press `key` gives (a host repeat included): its character in
// code page 437, a control code, or 0 and a scan code; nothing for a key the PC lacks.
void translate_web_key(const WebKey& key, KeyQueue& out);

}  // namespace pc
