// The delays' chain on the real clock: late wakes and the drawing between delays are made up
// by the delays that follow, so a run of them keeps its total; a stall or a key wait starts
// the chain again. The clock is the test's own: each delay "wakes" when the test says.
#include "pc/delay_chain.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace {

using pc::DelayChain;
using pc::kLongestLateMs;

// A run of the intro's kind, each wake up to the bound late (drawing after it included): a delay
// whose end has passed returns at once, one that ends later wakes late again. However the
// lateness falls, the run ends where its delays add up to.
TEST(DelayChain, ARunOfLateWakesKeepsItsTotal) {
    const std::uint64_t lengths[] = {0, 1, 9, 20, 200, 1000};
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        DelayChain chain;
        std::uint64_t now = 1000;  // where the run starts
        std::uint64_t total = 0;
        std::uint64_t deadline = 0;
        for (int step = 0; step < 300; ++step) {
            const std::uint64_t ms = lengths[rng() % std::size(lengths)];
            deadline = chain.next(now, ms);
            total += ms;
            if (deadline > now) now = deadline + rng() % (kLongestLateMs + 1);
        }
        EXPECT_EQ(deadline, 1000 + total) << "seed " << seed;
    }
}

struct Case {
    const char* what;
    std::uint64_t first_end;  // the last delay ended here on the program's clock
    std::uint64_t next_at;    // when the next one is asked for
    bool key_wait_between;    // the program waited for a key in between
    std::uint64_t expected;   // the next delay's end, for 50 ms
};

TEST(DelayChain, StartsAgainAfterAStallOrAKeyWait) {
    const Case cases[] = {
        {"at once", 100, 100, false, 150},
        {"late by the bound", 100, 100 + kLongestLateMs, false, 150},
        {"late past the bound: a stall", 100, 101 + kLongestLateMs, false, 151 + kLongestLateMs},
        {"a key wait, however short", 100, 101, true, 151},
        {"a key wait that came at once", 100, 100, true, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DelayChain chain;
        chain.next(c.first_end - 10, 10);
        if (c.key_wait_between) chain.break_chain();
        EXPECT_EQ(chain.next(c.next_at, 50), c.expected);
    }
}

}  // namespace
