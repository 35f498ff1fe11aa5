// The virtual clock is exact: a delay adds its whole length however the clock got to now.
#include <gtest/gtest.h>

#include "rig/testing.h"
#include "screen/console.h"
#include "screen/speaker.h"

namespace {

using pc::testing::HeadlessPc;

// A key that comes a millisecond or two after a delay ended moves the clock by that much; the
// next delay still adds all of its milliseconds, from the key on.
TEST(VirtualClock, ADelayAfterAKeyWaitAddsAllItsMilliseconds) {
    for (int late : {0, 1, 2, 3, 50}) {
        HeadlessPc pc("wait " + std::to_string(100 + late) + "\nkey x\n");
        std::uint64_t after_key = 0, after_delay = 0;
        pc.run([&] {
            delay(100);
            getch();
            after_key = pc.now_ms();
            delay(100);
            after_delay = pc.now_ms();
        });
        EXPECT_EQ(after_key, 100u + late) << late;
        EXPECT_EQ(after_delay, 200u + late) << late;
    }
}

}  // namespace
