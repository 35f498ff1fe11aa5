// When the window shows a picture the program drew: at the first refresh after its time, at most
// one present a refresh, so that none queues behind the display. A picture is what stands while
// the program waits (in a delay or for a key): each state of an animation shows at its turn,
// never one step behind, and never one half drawn. A present that would run a delay past its
// deadline (a slow, unaccelerated host) waits for a longer one, unless the picture has waited
// longer than a quick animation's frame. A delay shorter than a refresh, in which no picture
// can be shown, hands the program back at once: what it draws next shows no earlier than its
// own time, and its next call waits for the time owed.
#pragma once

#include <chrono>
#include <optional>

namespace pc {

using FrameClock = std::chrono::steady_clock;

// Longest that a drawn picture waits for a present that fits between the program's delays.
constexpr auto kLongestFrameWait = std::chrono::milliseconds(50);

// What the rule knows of the window's presents.
struct FramePace {
    FrameClock::time_point last_frame{};  // when the last present began
    FrameClock::duration refresh{};       // one refresh of the display
    FrameClock::duration present_cost{};  // the slowest recent present
};

// When a picture that waits since `waiting_since` is to be shown, asked at `now` by a wait that
// ends at `deadline` (none: a key wait). Never before `now`, nor before `own_time`, the time of
// the program's clock it was drawn at when that runs ahead of the host's.
FrameClock::time_point frame_time(const FramePace& pace, FrameClock::time_point waiting_since,
                                  FrameClock::time_point own_time, FrameClock::time_point now,
                                  std::optional<FrameClock::time_point> deadline);

// Whether a delay from `now` to `deadline` may end at once, its time owed: it is shorter than a
// refresh and no picture is to be shown before it ends (`frame`: when the waiting one is, if one
// waits). Waking at its end would only let the program draw what no one sees yet.
bool may_owe_delay(const FramePace& pace, std::optional<FrameClock::time_point> frame,
                   FrameClock::time_point now, FrameClock::time_point deadline);

// When a delay ending at `deadline` ends for a key that came during it and waits unread: a refresh
// before its deadline (at once when less is left), the rest owed. The program sees the key no
// later than it would have, and what it draws for it shows within a refresh.
FrameClock::time_point key_ends_delay(const FramePace& pace, FrameClock::time_point deadline);

}  // namespace pc
