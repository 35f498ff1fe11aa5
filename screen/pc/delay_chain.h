// The one rule for how late a delay may start and still count from where the last one ended, on
// every host. A run of delays keeps the pace the program was written for however late each wake
// is and however long the drawing between them takes, up to kLongestLateMs: the next delay is
// that much shorter. Later than that is a stall (a suspended machine, a process stopped), and
// the chain starts again from now rather than rushing through what was missed; a key wait
// breaks it too, since the time spent waiting for a player is not the program's to make up.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

// Wakes on a loaded desktop come up to some 40 ms late (a busy core's scheduling, a present that
// waited for the display), and on a shared virtual machine unloaded as well; a stall lasts
// seconds. Six refreshes of a 60 Hz display lie between the two.
constexpr std::uint64_t kLongestLateMs = 100;

class DelayChain {
  public:
    // The deadline of a delay of `ms` that the program asks for at `now`.
    std::uint64_t next(std::uint64_t now, std::uint64_t ms);
    // The program waited for a key: its next delay counts from its own call.
    void break_chain() { end_.reset(); }

  private:
    std::optional<std::uint64_t> end_;  // of the last delay in the chain
};

}  // namespace pc
