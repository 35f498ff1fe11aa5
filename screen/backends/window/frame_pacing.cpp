/*
 * Pure time arithmetic on the caller's FramePace and clock readings, keeping no state: it decides
 * when a waiting picture is shown and when a delay may hand control back early.
 */
#include "backends/window/frame_pacing.h"

#include <algorithm>

namespace pc {

FrameClock::time_point frame_time(const FramePace& pace, FrameClock::time_point waiting_since,
                                  FrameClock::time_point own_time, FrameClock::time_point now,
                                  std::optional<FrameClock::time_point> deadline) {
    // Held to the delay's end instead, the picture would show as the program draws the next.
    FrameClock::time_point at = std::max({now, own_time, pace.last_frame + pace.refresh});
    if (!deadline) return at;
    // A picture waiting since 0 ms, with a present of 15 ms and a delay from 10 to 20 ms, moves
    // from 10 to 50 ms.
    if (at + pace.present_cost > *deadline) at = std::max(at, waiting_since + kLongestFrameWait);
    return at;
}

bool may_owe_delay(const FramePace& pace, std::optional<FrameClock::time_point> frame,
                   FrameClock::time_point now, FrameClock::time_point deadline) {
    return deadline > now && deadline - now < pace.refresh && (!frame || *frame > deadline);
}

FrameClock::time_point key_ends_delay(const FramePace& pace, FrameClock::time_point deadline) {
    return deadline - pace.refresh;
}

}  // namespace pc
