#include "backends/window/sound/tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pc {
namespace {

// Overtones fade out between these frequencies instead of stopping at a hard edge: the wave
// then changes smoothly as a harmonic crosses the edge, and rings less at its steps.
constexpr double kFadeFromHz = 12000;
constexpr double kFadeToHz = ToneGenerator::kHighestHz;

// Harmonic k is weighted 1 / k, so the fundamental alone (a tone too high for overtones) has
// amplitude 1 and a square wave's flat top, ringing included, stays below it.
constexpr double kFullScale = 32767;

double overtone_weight(double hz) {
    if (hz <= kFadeFromHz) return 1;
    if (hz >= kFadeToHz) return 0;
    double t = (hz - kFadeFromHz) / (kFadeToHz - kFadeFromHz);
    return 0.5 * (1 + std::cos(std::numbers::pi * t));
}

bool audible(int hz) { return hz >= ToneGenerator::kLowestHz && hz <= ToneGenerator::kHighestHz; }

}  // namespace

ToneGenerator::ToneGenerator(int volume) : gain_(std::clamp(volume, 0, 100) / 100.0 * kFullScale) {
    harmonics_.reserve(static_cast<std::size_t>(kHighestHz / kLowestHz / 2 + 1));
}

void ToneGenerator::set_frequency(int hz) {
    if (!audible(hz)) {
        on_ = false;  // the fade out goes on at the frequency that sounded
        return;
    }
    if (silent()) phase_ = 0;
    on_ = true;
    if (hz == hz_) return;
    hz_ = hz;
    // A square wave is the sum of its odd harmonics k at 1 / k (times 4 / pi); the ones a 48 kHz
    // stream cannot carry are left out, so nothing folds back as an aliasing whine.
    harmonics_.clear();
    for (int k = 1; static_cast<double>(k) * hz < kFadeToHz || k == 1; k += 2) {
        double weight = k == 1 ? 1 : overtone_weight(static_cast<double>(k) * hz);
        harmonics_.push_back(weight / k);
    }
}

double ToneGenerator::wave() const {
    // sin(kx) for k = 1, 3, 5, ... by the recurrence sin((k+2)x) = 2cos(2x)sin(kx) - sin((k-2)x).
    double x = 2 * std::numbers::pi * phase_;
    double before = -std::sin(x);
    double current = std::sin(x);
    double twice_cos = 2 * std::cos(2 * x);
    double sum = 0;
    for (double weight : harmonics_) {
        sum += weight * current;
        double next = twice_cos * current - before;
        before = current;
        current = next;
    }
    return std::clamp(sum, -1.0, 1.0);
}

void ToneGenerator::fill(std::int16_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (on_ && level_ < kRampSamples) ++level_;
        if (!on_ && level_ > 0) --level_;
        if (level_ == 0) {
            out[i] = 0;
            continue;
        }
        double envelope = static_cast<double>(level_) / kRampSamples;
        out[i] = static_cast<std::int16_t>(std::lround(wave() * gain_ * envelope));
        phase_ += static_cast<double>(hz_) / kSampleRate;
        if (phase_ >= 1) phase_ -= 1;
    }
}

}  // namespace pc
