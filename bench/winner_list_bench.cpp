// The winner list over a large DATA.DAT: its counting pass beside a plain read of the same file,
// and the peak memory of a viewing, which must not grow with the file.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game.h"
#include "rig/testing.h"
#include "screen/disk.h"

namespace {

using pc::testing::HeadlessPc;

// A PC whose DATA.DAT holds `n` records of two short names.
void write_records(HeadlessPc& pc, long n) {
    wk w;
    std::memset(&w, 0, sizeof w);
    std::strcpy(w.win, "Winner");
    std::strcpy(w.loss, "Loser");
    std::vector<char> block(static_cast<std::size_t>(SIZE) * 1000);
    for (std::size_t i = 0; i < 1000; ++i) std::memcpy(&block[i * SIZE], &w, SIZE);
    std::ofstream out(pc.host("WINDOWS/Dorvalen/DATA.DAT"), std::ios::binary | std::ios::trunc);
    for (long done = 0; done < n; done += 1000) {
        long now = std::min(1000L, n - done);
        out.write(block.data(), static_cast<std::streamsize>(now * SIZE));
    }
}

// One viewing: S opens the list, E ends it at the first page prompt (so the listing pass reads
// ten records), x goes back to the board. Nearly all the time is the counting pass.
void view_once(HeadlessPc& pc, long n) {
    pc.type(n >= 10 ? "key S E x\n" : "key S x\n");
    pc.run([] { submain(); });
}

long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

long rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Starts the peak of the resident set afresh at its present size; false when the host refuses.
bool reset_peak_rss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

void BM_WinnerListCountingPass(benchmark::State& state) {
    const long n = state.range(0);
    HeadlessPc pc;
    write_records(pc, n);
    for (auto _ : state) view_once(pc, n);
    state.SetBytesProcessed(state.iterations() * n * SIZE);
    state.counters["records"] = static_cast<double>(n);
}
BENCHMARK(BM_WinnerListCountingPass)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same file read through the same disk services in 64 KiB blocks.
void BM_PlainReadOfTheSameFile(benchmark::State& state) {
    const long n = state.range(0);
    HeadlessPc pc;
    write_records(pc, n);
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        DosFile* file = dos_fopen(kRecordFile, "rb");
        std::size_t total = 0;
        while (std::size_t got = dos_fread(buffer.data(), 1, buffer.size(), file)) total += got;
        dos_fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * n * SIZE);
}
BENCHMARK(BM_PlainReadOfTheSameFile)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Growth of the resident set over one viewing, after a first viewing has warmed everything up.
void BM_WinnerListPeakMemory(benchmark::State& state) {
    const long n = state.range(0);
    HeadlessPc pc;
    write_records(pc, n);
    view_once(pc, n);
    long growth = -1;
    for (auto _ : state) {
        if (!reset_peak_rss()) {
            state.SkipWithError("the host does not let the peak resident set be reset");
            break;
        }
        long before = rss_kib();
        view_once(pc, n);
        growth = peak_rss_kib() - before;
    }
    state.counters["peak_growth_KiB"] = static_cast<double>(growth);
    state.counters["records"] = static_cast<double>(n);
}
BENCHMARK(BM_WinnerListPeakMemory)
    ->Arg(1'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
