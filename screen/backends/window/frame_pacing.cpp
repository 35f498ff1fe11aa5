#include "backends/window/frame_pacing.h"

#include <algorithm>

namespace pc {

FrameClock::time_point frame_time(const FramePace& pace, FrameClock::time_point waiting_since,
                                  FrameClock::time_point now,
                                  std::optional<FrameClock::time_point> deadline) {
    FrameClock::time_point at = std::max(now, pace.last_frame + pace.refresh);
    if (!deadline) return at;
    // Held back by the refresh, a picture waits on for the delay's end where that comes within
    // a refresh of its turn: one wake a delay, the delay not made late by a present. An
    // animation that draws faster than the refresh then shows at its own steps.
    if (at > now && at <= *deadline && *deadline <= at + pace.refresh) return *deadline;
    if (at + pace.present_cost > *deadline) at = std::max(at, waiting_since + kLongestFrameWait);
    return at;
}

bool may_owe_delay(const FramePace& pace, std::optional<FrameClock::time_point> frame,
                   FrameClock::time_point now, FrameClock::time_point deadline) {
    return deadline > now && deadline - now < pace.refresh && (!frame || *frame > deadline);
}

}  // namespace pc
