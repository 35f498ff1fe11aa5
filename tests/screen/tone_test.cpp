// The speaker's samples: pitch, silence, fades, a change of pitch and band-limiting.
#include "backends/window/sound/tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

using pc::ToneGenerator;
constexpr int kRate = ToneGenerator::kSampleRate;
constexpr int kRamp = ToneGenerator::kRampSamples;

std::vector<std::int16_t> take(ToneGenerator& tone, std::size_t count) {
    std::vector<std::int16_t> samples(count);
    tone.fill(samples.data(), samples.size());
    return samples;
}

int sign_changes(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int changes = 0;
    for (std::size_t i = from + 1; i < to; ++i) changes += (s[i - 1] < 0) != (s[i] < 0);
    return changes;
}

int peak(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int most = 0;
    for (std::size_t i = from; i < to; ++i) most = std::max(most, std::abs(int{s[i]}));
    return most;
}

// Amplitude of `hz` in `s`, Hann-windowed so that strong tones elsewhere do not leak in.
double amplitude_at(const std::vector<std::int16_t>& s, double hz) {
    double re = 0;
    double im = 0;
    const double n = static_cast<double>(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
        double angle = 2 * std::numbers::pi * hz * i / kRate;
        re += s[i] * window * std::cos(angle);
        im += s[i] * window * std::sin(angle);
    }
    return std::hypot(re, im) / n;
}

TEST(Tone, SoundsAtTheAskedFrequency) {
    for (int hz : {19, 200, 440, 2589, 12000, 20000}) {
        SCOPED_TRACE(hz);
        ToneGenerator tone(30);
        tone.set_frequency(hz);
        auto s = take(tone, kRate + kRamp);
        // One second after the fade in: two sign changes a cycle.
        EXPECT_NEAR(sign_changes(s, kRamp, kRamp + kRate), 2 * hz, 2);
        EXPECT_GT(peak(s, kRamp, s.size()), 0.3 * 32767 * 0.7);
    }
}

TEST(Tone, OutOfRangeAndSilenceAreExactZeros) {
    for (int hz : {0, -1, 18, 20001, 40000}) {
        SCOPED_TRACE(hz);
        ToneGenerator tone(100);
        tone.set_frequency(hz);
        auto s = take(tone, 4800);
        EXPECT_EQ(peak(s, 0, s.size()), 0);
        EXPECT_TRUE(tone.silent());
    }
    ToneGenerator muted(0);
    muted.set_frequency(440);
    auto s = take(muted, 4800);
    EXPECT_EQ(peak(s, 0, s.size()), 0);
}

TEST(Tone, VolumeScalesTheWave) {
    ToneGenerator full(100);
    ToneGenerator half(50);
    full.set_frequency(440);
    half.set_frequency(440);
    auto a = take(full, 4800);
    auto b = take(half, 4800);
    EXPECT_NEAR(static_cast<double>(peak(b, kRamp, b.size())) / peak(a, kRamp, a.size()), 0.5,
                0.01);
    EXPECT_GT(peak(a, 0, a.size()), 0.7 * 32767);
}

TEST(Tone, StartsAndStopsWithAFadeInsteadOfAClick) {
    ToneGenerator tone(100);
    tone.set_frequency(200);        // a flat top lasts 2.5 ms, longer than the fade
    auto start = take(tone, 2460);  // ends on a flat top, where a cut would be a step
    const int top = peak(start, kRamp, start.size());
    // Fade in: each sample within its share of the full level.
    for (int i = 0; i < kRamp; ++i) EXPECT_LE(std::abs(start[i]), top * (i + 1) / kRamp + 1) << i;

    tone.set_frequency(0);
    EXPECT_FALSE(tone.silent());
    auto stop = take(tone, 2400);
    for (int i = 0; i < kRamp; ++i) {
        EXPECT_LE(std::abs(stop[i]), top * (kRamp - i) / kRamp + 1) << i;
    }
    EXPECT_EQ(peak(stop, kRamp, stop.size()), 0);
    EXPECT_TRUE(tone.silent());
    // From one buffer to the next there is no step either.
    EXPECT_LE(std::abs(stop[0] - start.back()), top / 10);
}

TEST(Tone, AChangeOfFrequencyKeepsThePhase) {
    // Change at a quarter and at three quarters of a 400 Hz cycle (120 samples), on the
    // wave's top and its bottom, after the fade in: a reset phase would drop to zero there.
    for (std::size_t at : {150u, 210u, 30u + 120u * 4}) {
        SCOPED_TRACE(at);
        ToneGenerator tone(100);
        tone.set_frequency(400);
        auto before = take(tone, at);
        tone.set_frequency(600);
        auto after = take(tone, 4800);
        const int top = peak(after, 0, after.size());
        EXPECT_LE(std::abs(after[0] - before.back()), top / 10);
        EXPECT_GT(std::abs(after[0]), top / 2);
        // And the new pitch holds.
        EXPECT_NEAR(sign_changes(after, 0, after.size()), 2 * 600 * 4800 / kRate, 2);
    }
}

TEST(Tone, IsBandLimited) {
    // A raw square wave of 2589 Hz sampled at 48 kHz has its 9th harmonic above 20 kHz and
    // folds the 11th to 19th back into the audible band (the 15th to 9165 Hz), each at 1 / k
    // of the fundamental; here they are gone.
    ToneGenerator tone(100);
    tone.set_frequency(2589);
    take(tone, kRamp);
    auto s = take(tone, kRate / 2);
    const double fundamental = amplitude_at(s, 2589);
    EXPECT_GT(fundamental, 1000);
    for (int k = 9; k <= 19; k += 2) {
        int folded = k * 2589 % kRate;
        if (folded > kRate / 2) folded = kRate - folded;
        SCOPED_TRACE(folded);
        EXPECT_LT(amplitude_at(s, folded), fundamental * 1e-3);
    }
    // The third harmonic is there, at its third.
    EXPECT_NEAR(amplitude_at(s, 3 * 2589) / fundamental, 1.0 / 3, 0.02);
}

TEST(Tone, TheTableGivesTheSummedWave) {
    // Low tones with hundreds of harmonics, the game's own, and high ones with a few: each
    // sample after the fade in within two steps of the wave summed at its phase, through a
    // change of frequency and back to a table made before, a quarter of a second each.
    struct Case {
        std::vector<int> hz;  // in turn
    };
    const Case cases[] = {{{19}}, {{50, 65, 80, 95}}, {{200, 2589, 200}}, {{12000, 20000}}};
    for (const Case& c : cases) {
        ToneGenerator tone(100);
        double phase = 0;
        int worst = 0;
        for (std::size_t n = 0; n < c.hz.size(); ++n) {
            const int hz = c.hz[n];
            SCOPED_TRACE(hz);
            tone.set_frequency(hz);
            auto s = take(tone, kRate / 4);
            for (std::size_t i = 0; i < s.size(); ++i) {
                if (n > 0 || i >= kRamp) {
                    double wave = ToneGenerator::summed_wave(hz, phase);
                    worst = std::max(worst,
                                     std::abs(s[i] - static_cast<int>(std::lround(wave * 32767))));
                }
                phase += static_cast<double>(hz) / kRate;
                if (phase >= 1) phase -= 1;
            }
        }
        EXPECT_LE(worst, 2) << c.hz.front();
    }
}

}  // namespace
