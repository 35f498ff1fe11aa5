// Raster speed beside the floor of touching every pixel once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "rig/testing.h"
#include "screen/graph.h"

namespace {

void BM_MemsetFramebuffer(benchmark::State& state) {
    std::vector<unsigned char> pixels(640 * 480);
    for (auto _ : state) {
        std::memset(pixels.data(), static_cast<int>(state.iterations() & 15), pixels.size());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetFramebuffer);

// Colours alternate so that every pixel changes every time, as the first clear of a screen does.
void BM_ClearScreen(benchmark::State& state) {
    pc::testing::HeadlessPc pc;
    int colour = 7;
    for (auto _ : state) {
        colour ^= 15;
        pc.pc().fb().clear(colour);
        benchmark::DoNotOptimize(pc.pixel(0, 0));
    }
}
BENCHMARK(BM_ClearScreen);

// Colours alternate so that every bar changes every pixel it covers, as a screen change does.
void BM_WholeScreenBar(benchmark::State& state) {
    pc::testing::HeadlessPc pc;
    int colour = 7;
    for (auto _ : state) {
        colour ^= 15;
        setfillstyle(static_cast<int>(state.range(0)), colour);
        bar(0, 0, getmaxx(), getmaxy());
        benchmark::DoNotOptimize(pc.pixel(0, 0));
    }
}
BENCHMARK(BM_WholeScreenBar)->Arg(1)->Arg(9);

}  // namespace
