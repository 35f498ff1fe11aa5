// The PC keyboard's keys without a character, by their scan codes: a program reads 0 and then
// the code. Every host names its own keys to these.
#pragma once

#include <cstdint>

#include "backends/backend.h"

namespace pc {

enum class ScanCode : std::uint8_t {
    ShiftTab = 15,
    F1 = 59,
    F2 = 60,
    F3 = 61,
    F4 = 62,
    F5 = 63,
    F6 = 64,
    F7 = 65,
    F8 = 66,
    F9 = 67,
    F10 = 68,
    Home = 71,
    Up = 72,
    PageUp = 73,
    Left = 75,
    Right = 77,
    End = 79,
    Down = 80,
    PageDown = 81,
    Insert = 82,
    Delete = 83,
    F11 = 133,
    F12 = 134,
};

// Appends the two codes that the key `code` gives.
inline void type_extended(ScanCode code, KeyQueue& out) {
    out.insert(out.end(), {0, static_cast<std::uint8_t>(code)});
}

}  // namespace pc
