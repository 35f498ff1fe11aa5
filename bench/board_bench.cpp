// The board screen's redraw and a long headless session, beside a memset of the framebuffer
// (BM_MemsetFramebuffer in screen_bench.cpp).
#include <benchmark/benchmark.h>

#include <string>

#include "game.h"
#include "rig/testing.h"

namespace {

void BM_BoardScreen(benchmark::State& state) {
    pc::testing::HeadlessPc pc;
    for (int d : {7, 5, 3}) place(d, 1);
    for (auto _ : state) {
        Swindow();
        subshow();
        benchmark::DoNotOptimize(pc.pixel(240, 160));
    }
}
BENCHMARK(BM_BoardScreen);

// Rounds that fill the board without a winner; the key after each ends the blinking message
// and is then dispatched as an invalid key.
std::string drawn_rounds(int moves) {
    std::string script;
    for (int made = 0; made < moves; made += 9) script += "key 7 8 9 5 2 6 4 1 3 Space\n";
    return script;
}

void BM_HeadlessSession1000Moves(benchmark::State& state) {
    const std::string script = drawn_rounds(1000);
    for (auto _ : state) {
        pc::testing::HeadlessPc pc(script);
        auto status = pc.run([] { submain(); });
        if (status != 3) state.SkipWithError("the session did not run to the end of its script");
    }
}
BENCHMARK(BM_HeadlessSession1000Moves)->Unit(benchmark::kMillisecond);

}  // namespace
