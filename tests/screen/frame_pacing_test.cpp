// The window's frame pacing: one present a refresh, a picture the refresh holds back shown as
// a short delay ends, and a present that would make a delay late held back, but never past a
// quick animation's frame; a short delay in which nothing can be shown ends at once, owed.
#include "backends/window/frame_pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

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
};

TEST(FramePacing, ShowsAPictureWhenTheRefreshAndTheProgramsDelayAllow) {
    constexpr double kRefresh = 1000.0 / 60;  // 16.67 ms
    const Case cases[] = {
        {"a key wait shows at once after a refresh", 0, 100, 100, std::nullopt, 2, 100},
        {"a key wait waits for the next refresh", 90, 95, 95, std::nullopt, 2, 90 + kRefresh},
        {"a delay that leaves room shows at once", 0, 100, 100, 150, 2, 100},
        {"a delay that leaves room waits for the refresh", 90, 95, 95, 150, 2, 90 + kRefresh},
        {"a present just fitting before the deadline", 0, 100, 100, 102, 2, 100},
        {"a present that makes the delay late waits for a longer one", 0, 100, 100, 101, 2, 150},
        {"a refresh wait that ends within the delay's last refresh shows as the delay ends", 90,
         95, 95, 107, 0.2, 107},
        {"a refresh wait that would make the delay late shows as it ends", 90, 95, 95, 107, 2,
         107},
        {"a refresh wait that ends within a refresh of the delay's end shows as the delay ends",
         90, 95, 95, 112, 2, 112},
        {"a refresh wait long before the deadline wakes for the refresh", 90, 95, 95, 124, 2,
         90 + kRefresh},
        {"a refresh wait past the deadline holds the picture for a later delay", 95, 96, 96, 108,
         2, 146},
        {"a picture that waited the longest frame shows at once", 0, 40, 100, 101, 2, 100},
        {"a slow host: the present's cost against a short delay", 0, 100, 110, 120, 15, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pc::FramePace pace{at(c.last_frame), ms(kRefresh), ms(c.present_cost)};
        std::optional<FrameClock::time_point> deadline;
        if (c.deadline) deadline = at(*c.deadline);
        EXPECT_NEAR(ms_of(pc::frame_time(pace, at(c.waiting_since), at(c.now), deadline)),
                    c.expected, 1e-3);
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
