// The window's keyboard as the PC's: host key events and typed text turned into getch codes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>

#include "backends/backend.h"
#include "backends/input/code_page_437.h"

namespace pc {

// Turns one window's key presses and text input into key codes, in the order they came.
// Characters come from text input; a key press gives only what text input does not: control
// keys, keys without a character (0 and a scan code), the keypad's digits and Enter.
class KeyTranslator {
  public:
    // A key went down (a host repeat included): appends the codes it gives itself.
    void key_down(const SDL_Keysym& key, KeyQueue& out);
    // A key came up.
    void key_up();
    // Text was typed (UTF-8): appends its characters in code page 437, dropping the rest.
    void text(std::string_view utf8, KeyQueue& out);

  private:
    // A keypad digit already delivered from its key press, whose text (Num Lock on) is due.
    char keypad_echo_ = 0;
};

}  // namespace pc
