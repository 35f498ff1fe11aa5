// How soon a tone sounds after the program asks for it, on the user's PulseAudio server: the
// window's speaker plays a beep after each of a series of silences (the lengths a blink, a
// keystroke and a pause give), and the server says when each one's first sample plays on its
// sink. The stream's first tone is told apart: it opens the stream, on a sink that may have
// rendered far ahead while it was idle (PulseAudio's null sink renders 2 s ahead and takes
// back only the new period's worth when the stream asks for a short one; a sound card's
// sink takes back all it has rendered).
// Prints "first tone: MS ms" and "tone start: median MS ms, worst MS ms over N tones".
// Usage: tone_start [HZ]   (the server: PULSE_SERVER, as for any libpulse client)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "backends/window/sound/pulse_speaker.h"

namespace {

using namespace std::chrono_literals;

// What the beep lasts, and how long after its call the server is asked when it started: its
// first buffer has been mixed by then.
constexpr auto kBeep = 150ms;
constexpr auto kAsk = 40ms;
// The silences before each beep, in a fixed order mixed of short and long.
constexpr std::chrono::milliseconds kSilences[] = {300ms, 120ms,  900ms, 200ms, 1500ms, 450ms,
                                                   150ms, 2500ms, 600ms, 250ms, 1200ms, 350ms};

double ms(std::chrono::microseconds us) { return static_cast<double>(us.count()) / 1000; }

}  // namespace

int main(int argc, char** argv) {
    const int hz = argc > 1 ? std::atoi(argv[1]) : 800;
    auto speaker = pc::PulseSpeaker::open("tone_start", 50);
    if (!speaker) {
        std::fprintf(stderr, "tone_start: no PulseAudio server answers\n");
        return 1;
    }
    auto beep = [&]() -> std::optional<std::chrono::microseconds> {
        speaker->set_tone(hz);
        std::this_thread::sleep_for(kAsk);
        auto latency = speaker->start_latency();
        std::this_thread::sleep_for(kBeep - kAsk);
        speaker->set_tone(0);
        return latency;
    };
    const auto first = beep();
    if (!first) {
        std::fprintf(stderr, "tone_start: the server did not say when the first tone played\n");
        return 1;
    }
    std::printf("first tone: %.2f ms\n", ms(*first));
    // Whatever the first tone's start, it has played before the next.
    std::this_thread::sleep_for(std::max(std::chrono::microseconds(0), *first) + 500ms);
    std::vector<double> starts;
    for (auto silence : kSilences) {
        std::this_thread::sleep_for(silence);
        const auto latency = beep();
        if (!latency) {
            std::fprintf(stderr, "tone_start: the server did not say when a tone played\n");
            return 1;
        }
        std::printf("after %lld ms of silence: %.2f ms\n", static_cast<long long>(silence.count()),
                    ms(*latency));
        starts.push_back(ms(*latency));
    }
    std::sort(starts.begin(), starts.end());
    std::printf("tone start: median %.2f ms, worst %.2f ms over %zu tones\n",
                starts[starts.size() / 2], starts.back(), starts.size());
    return 0;
}
