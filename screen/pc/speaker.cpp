/*
 * Tones and pauses go to the one machine: a frequency of zero or below silences it, negative
 * delays become zero.
 */
#include "screen/speaker.h"

#include "pc/machine.h"

void sound(int frequency) { pc::machine().set_tone(frequency > 0 ? frequency : 0); }

void nosound() { pc::machine().set_tone(0); }

void delay(int ms) {
    pc::Machine& m = pc::machine();
    if (ms < 0) ms = 0;
    const auto length = static_cast<std::uint64_t>(ms);
    m.backend().wait_until(m.delays.next(m.now_ms(), length), length);
}
