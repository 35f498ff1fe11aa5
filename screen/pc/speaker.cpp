#include "screen/speaker.h"

#include "pc/machine.h"

namespace {
// How late a wake-up may be and still count as "at once" for the next delay.
constexpr std::uint64_t kLateness = 2;
}  // namespace

void sound(int frequency) { pc::machine().set_tone(frequency > 0 ? frequency : 0); }

void nosound() { pc::machine().set_tone(0); }

void delay(int ms) {
    pc::Machine& m = pc::machine();
    if (ms < 0) ms = 0;
    std::uint64_t now = m.now_ms();
    std::uint64_t from = now;
    // Only real time wakes late; the virtual clock is exact, and a key that came a moment
    // after the last delay ended must not shorten the next one.
    if (m.settings().real_clock && now >= m.delay_deadline && now - m.delay_deadline <= kLateness) {
        from = m.delay_deadline;
    }
    m.delay_deadline = from + static_cast<std::uint64_t>(ms);
    m.backend().wait_until(m.delay_deadline, static_cast<std::uint64_t>(ms));
}
