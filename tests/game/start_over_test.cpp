// "The move loop starts over": the first player moves, the marks stay, the stack stays flat.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "game_rig.h"

namespace {

using namespace game_test;

struct OverCase {
    const char* name;
    const char* keys;   // played from the start; the second player is to move at their end
    const char* marks;  // after the next key, 5
};
void PrintTo(const OverCase& c, std::ostream* os) { *os << c.name; }

class StartOver : public ::testing::TestWithParam<OverCase> {};

TEST_P(StartOver, GivesTheMoveToTheFirstPlayer) {
    const OverCase& c = GetParam();
    GamePc g(std::string("key ") + c.keys + " 5\n");
    EXPECT_EQ(g.play(), 3);
    Picture s = g.screen();
    EXPECT_TRUE(shows_board_screen(s));
    EXPECT_EQ(marks(s), c.marks);
}

const OverCase kOverCases[] = {
    {"QuitAnsweredNo", "7 0 Enter", "X   X    "},
    {"WinnerList", "7 S x", "X   X    "},
    {"WinnerListByDel", "7 Del x", "X   X    "},
    {"Restart", "7 r", "    X    "},
    {"FullBoard", "9 1 3 6 4 5 2 8 7 x", "    X    "},
    {"WinThenAnyKey", "7 4 8 5 9 n n x", "    X    "},
    {"WinThenZeroAndNo", "7 4 8 5 9 n n 0 Enter", "    X    "},
};

INSTANTIATE_TEST_SUITE_P(Ways, StartOver, ::testing::ValuesIn(kOverCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartOverBoard, MarksSurviveTheListAndANoAndStillCount) {
    // X 7, O 4, X 8; the list and a NO each give the move back to X, whose 9 then completes
    // the top row of the marks placed before.
    GamePc g("key 7 4 8 S x 0 Enter 9\n");
    EXPECT_EQ(g.play(), 3);
    Picture s = g.screen();
    EXPECT_EQ(marks(s), "XXXO     ");
    EXPECT_TRUE(shows_line(s, 220, 170, 410, 170, 3));
}

// --- the stack ------------------------------------------------------------------------------

constexpr unsigned char kPaint = 0xA5;
constexpr std::size_t kStackSize = 32u << 20;

// Bytes of the painted stack that nothing wrote, counted from its low end. Read past the
// sanitiser: the stack's shadow may still mark frames of the finished thread.
__attribute__((no_sanitize_address)) std::size_t untouched(const unsigned char* base) {
    std::size_t n = 0;
    while (n < kStackSize && base[n] == kPaint) ++n;
    return n;
}

struct StackRun {
    int status = -1;
    std::size_t used = 0;
};

// Plays `g` on a thread whose stack is painted first; how deep the run reached.
StackRun play_on_painted_stack(GamePc& g) {
    const std::size_t guard = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* memory = mmap(nullptr, guard + kStackSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return {};
    mprotect(memory, guard, PROT_NONE);  // an overflow faults instead of writing elsewhere
    auto* base = static_cast<unsigned char*>(memory) + guard;
    std::memset(base, kPaint, kStackSize);

    struct Job {
        GamePc* g;
        int status;
    } job{&g, -1};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, base, kStackSize);
    pthread_t thread;
    StackRun run;
    if (pthread_create(
            &thread, &attr,
            [](void* p) -> void* {
                auto* j = static_cast<Job*>(p);
                j->status = j->g->play();
                return nullptr;
            },
            &job) == 0) {
        pthread_join(thread, nullptr);
        run.status = job.status;
        run.used = kStackSize - untouched(base);
    }
    pthread_attr_destroy(&attr);
    munmap(memory, guard + kStackSize);
    return run;
}

std::string repeated(const char* keys, int times) {
    std::string script;
    for (int i = 0; i < times; ++i) script += std::string("key ") + keys + "\n";
    return script;
}

// A thousand start-overs show a leaked frame as surely as more would: even the smallest frame
// (16 bytes) a thousand times is far past the allowance.
TEST(StartOverStack, AThousandStartsOverUseTheStackOfOne) {
    struct Case {
        const char* name;
        const char* keys;  // one start-over
    };
    for (Case c : {Case{"QuitAnsweredNo", "0 Enter"}, Case{"WinnerList", "S x"}}) {
        // One PC at a time: each boots the machine anew.
        StackRun one;
        {
            GamePc once(repeated(c.keys, 1));
            one = play_on_painted_stack(once);
        }
        GamePc many(repeated(c.keys, 1000));
        StackRun thousand = play_on_painted_stack(many);
        ASSERT_EQ(one.status, 3) << c.name;
        ASSERT_EQ(thousand.status, 3) << c.name;
        EXPECT_GT(one.used, 0u) << c.name;
        // The same paths run in both; a loop kept below the last would add a frame each time.
        EXPECT_LE(thousand.used, one.used + 1024) << c.name;
    }
}

}  // namespace
