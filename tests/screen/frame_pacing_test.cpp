// The window's frame pacing: each picture at the first refresh after its time, one present a
// refresh, a present that would make a delay late held back, but never past a quick animation's
// frame; a short delay in which nothing can be shown ends at once, owed; a sweep's states each
// shown on their step.
#include "backends/window/frame_pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using pc::FrameClock;

FrameClock::duration ms(double count) {
    return std::chrono::duration_cast<FrameClock::duration>(
        std::chrono::duration<double, std::milli>(count));
}
// A time `count` milliseconds into the test's own timeline, and back.
FrameClock::time_point at(double count) { return FrameClock::time_point{} + ms(count); }
double ms_of(FrameClock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - FrameClock::time_point{}).count();
}

struct Case {
    const char* what;
    double last_frame, waiting_since, now;
    std::optional<double> deadline;  // none: a key wait
    double present_cost;
    double expected;
    double own_time = 0;  // the program's clock when it drew the picture, if ahead of the host's
};

TEST(FramePacing, ShowsAPictureAtTheFirstRefreshAfterItsTime) {
    constexpr double kRefresh = 1000.0 / 60;  // 16.67 ms
    const Case cases[] = {
        {"a key wait shows at once after a refresh", 0, 100, 100, std::nullopt, 2, 100},
        {"a key wait waits for the next refresh", 90, 95, 95, std::nullopt, 2, 90 + kRefresh},
        {"a delay that leaves room shows at once", 0, 100, 100, 150, 2, 100},
        {"a delay that leaves room waits for the refresh", 90, 95, 95, 150, 2, 90 + kRefresh},
        {"a present just fitting before the deadline", 0, 100, 100, 102, 2, 100},
        {"a present that makes the delay late waits for a longer one", 0, 100, 100, 101, 2, 150},
        {"a refresh within the delay shows the picture then, not at the delay's end", 90, 95, 95,
         107, 0.2, 90 + kRefresh},
        {"a refresh that leaves no room for the present before the deadline", 90, 95, 95, 107, 2,
         145},
        {"a refresh long before the deadline", 90, 95, 95, 124, 2, 90 + kRefresh},
        {"a refresh past the deadline holds the picture for a later delay", 95, 96, 96, 108, 2,
         146},
        {"a picture that waited the longest frame shows at once", 0, 40, 100, 101, 2, 100},
        {"a slow host: the present's cost against a short delay", 0, 100, 110, 120, 15, 150},
        {"drawn ahead of the host's clock: not before its own time", 0, 100, 100, 130, 0.2, 118,
         118},
        {"drawn ahead, its time before the refresh", 90, 95, 95, 130, 0.2, 90 + kRefresh, 100},
        {"drawn ahead, then a key wait", 0, 100, 100, std::nullopt, 2, 109, 109},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pc::FramePace pace{at(c.last_frame), ms(kRefresh), ms(c.present_cost)};
        std::optional<FrameClock::time_point> deadline;
        if (c.deadline) deadline = at(*c.deadline);
        EXPECT_NEAR(
            ms_of(pc::frame_time(pace, at(c.waiting_since), at(c.own_time), at(c.now), deadline)),
            c.expected, 1e-3);
    }
}

// A sweep as the window runs it: a state drawn every `step` ms, each followed by a delay of the
// step, the host's clock moved by the rules alone (pictures at their frame times, short delays
// owed), then a key wait. Each present shows the
// state that stands at its time on the program's clock, at the first refresh after the one before
// (or at the state's own time when that is later), and the sweep's last state shows.
struct Present {
    double at;
    int state;
};

std::vector<Present> sweep(double step, double refresh, int states) {
    const pc::FramePace start{at(-1000), ms(refresh), ms(0.2)};
    pc::FramePace pace = start;
    std::vector<Present> shown;
    double host = 0;
    std::optional<double> owed;
    double drawn_at = 0;
    std::optional<double> waiting_since;
    for (int k = 0; k < states; ++k) {
        waiting_since = host;
        const double deadline = (k + 1) * step;
        owed.reset();
        for (;;) {
            std::optional<FrameClock::time_point> frame;
            if (waiting_since) {
                frame =
                    pc::frame_time(pace, at(*waiting_since), at(drawn_at), at(host), at(deadline));
            }
            if (frame && ms_of(*frame) <= host + 1e-9) {
                shown.push_back({host, k});
                pace.last_frame = at(host);
                waiting_since.reset();
                continue;
            }
            if (host >= deadline) break;
            if (pc::may_owe_delay(pace, frame, at(host), at(deadline))) {
                owed = drawn_at = deadline;
                break;
            }
            host = frame ? std::min(ms_of(*frame), deadline) : deadline;
        }
    }
    // Then the program waits for a key, the last state standing.
    if (waiting_since) {
        const auto frame = pc::frame_time(pace, at(*waiting_since), at(drawn_at), at(host), {});
        shown.push_back({ms_of(frame), states - 1});
    }
    return shown;
}

TEST(FramePacing, ASweepShowsEachPictureOnItsStep) {
    constexpr double k60 = 1000.0 / 60;
    struct SweepCase {
        double step, refresh;
    };
    for (const SweepCase& c : {SweepCase{9, k60}, SweepCase{20, k60}, SweepCase{9, 1000.0 / 144},
                               SweepCase{16, k60}, SweepCase{1, k60}}) {
        SCOPED_TRACE("step " + std::to_string(c.step) + " ms, refresh " +
                     std::to_string(c.refresh) + " ms");
        const int states = 60;
        const std::vector<Present> shown = sweep(c.step, c.refresh, states);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().state, states - 1) << "the last state never shows";
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Present& p = shown[i];
            SCOPED_TRACE("present at " + std::to_string(p.at) + " ms of state " +
                         std::to_string(p.state));
            EXPECT_GE(p.at, p.state * c.step - 1e-6) << "before its time";
            if (p.state + 1 < states) {
                EXPECT_LT(p.at, (p.state + 1) * c.step) << "a step behind";
            }
            if (i == 0) continue;
            const double due = std::max(shown[i - 1].at + c.refresh, p.state * c.step);
            EXPECT_NEAR(p.at, due, 0.21) << "not at the first refresh after the one before";
        }
    }
}

struct OweCase {
    const char* what;
    std::optional<double> frame;  // when the waiting picture is shown; none: none waits
    double now, deadline;
    bool expected;
};

TEST(FramePacing, OwesAShortDelayOnlyWhenNothingCanBeShownBeforeItEnds) {
    constexpr double kRefresh = 1000.0 / 60;
    const pc::FramePace pace{at(0), ms(kRefresh), ms(2)};
    const OweCase cases[] = {
        {"no picture waits through a short delay", std::nullopt, 100, 109, true},
        {"the picture waits for a later delay", 150, 100, 109, true},
        {"the picture shows as the delay ends", 109, 100, 109, false},
        {"the picture shows within the delay", 105, 100, 109, false},
        {"a delay as long as a refresh", std::nullopt, 100, 100 + kRefresh, false},
        {"a delay longer than a refresh", std::nullopt, 100, 150, false},
        {"a delay whose end has come", std::nullopt, 109, 109, false},
    };
    for (const OweCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<FrameClock::time_point> frame;
        if (c.frame) frame = at(*c.frame);
        EXPECT_EQ(pc::may_owe_delay(pace, frame, at(c.now), at(c.deadline)), c.expected);
    }
}

}  // namespace
