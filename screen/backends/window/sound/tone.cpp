#include "backends/window/sound/tone.h"

#include <algorithm>
#include <array>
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

// Points of a table for each sample of a period at least, and at least this many in all:
// cubic interpolation between them then stays within about 2e-5 of the summed wave, well
// under one step of a 16-bit sample.
constexpr double kPointsPerSample = 8;
constexpr std::size_t kFewestPoints = 64;
// Tables kept for frequencies that come back: a blink's tone, the help screen's last ones.
constexpr std::size_t kTablesKept = 4;

double overtone_weight(double hz) {
    if (hz <= kFadeFromHz) return 1;
    if (hz >= kFadeToHz) return 0;
    double t = (hz - kFadeFromHz) / (kFadeToHz - kFadeFromHz);
    return 0.5 * (1 + std::cos(std::numbers::pi * t));
}

bool audible(int hz) { return hz >= ToneGenerator::kLowestHz && hz <= ToneGenerator::kHighestHz; }

// A square wave is the sum of its odd harmonics k at 1 / k (times 4 / pi); the ones a 48 kHz
// stream cannot carry are left out, so nothing folds back as an aliasing whine.
std::vector<double> harmonic_weights(int hz) {
    std::vector<double> weights;
    for (int k = 1; static_cast<double>(k) * hz < kFadeToHz || k == 1; k += 2) {
        weights.push_back((k == 1 ? 1 : overtone_weight(static_cast<double>(k) * hz)) / k);
    }
    return weights;
}

// The sums at `count` phases, `first`, `first + step`, ..., side by side, so that the
// processor works on several at once; sin(kx) for k = 1, 3, 5, ... by the recurrence
// sin((k+2)x) = 2cos(2x)sin(kx) - sin((k-2)x).
template <std::size_t kCount>
std::array<double, kCount> sums(const std::vector<double>& weights, double first, double step) {
    std::array<double, kCount> before, current, twice_cos, sum{};
    for (std::size_t j = 0; j < kCount; ++j) {
        double x = 2 * std::numbers::pi * (first + step * static_cast<double>(j));
        before[j] = -std::sin(x);
        current[j] = std::sin(x);
        twice_cos[j] = 2 * std::cos(2 * x);
    }
    for (double weight : weights) {
        for (std::size_t j = 0; j < kCount; ++j) {
            sum[j] += weight * current[j];
            double next = twice_cos[j] * current[j] - before[j];
            before[j] = current[j];
            current[j] = next;
        }
    }
    for (double& s : sum) s = std::clamp(s, -1.0, 1.0);
    return sum;
}

// Rounds half away from zero, as std::lround does, without its call: a sample is well inside
// the range of an int.
std::int16_t to_sample(double v) { return static_cast<std::int16_t>(v < 0 ? v - 0.5 : v + 0.5); }

}  // namespace

// Cubic interpolation through the points around `phase` of a table of `period` points (and
// its three more at the ends), -1 to 1.
double ToneGenerator::interpolate(const float* points, std::size_t period, double phase) {
    const double x = phase * static_cast<double>(period);
    // A phase a hair below 1 may round up to the table's end.
    const std::size_t i = std::min(static_cast<std::size_t>(x), period - 1);
    const double f = x - static_cast<double>(i);
    const double y0 = points[i], y1 = points[i + 1], y2 = points[i + 2], y3 = points[i + 3];
    const double y = y1 + f * ((y2 - y0) / 2 + f * (y0 - 2.5 * y1 + 2 * y2 - 0.5 * y3 +
                                                    f * (1.5 * (y1 - y2) + (y3 - y0) / 2)));
    return std::clamp(y, -1.0, 1.0);
}

ToneGenerator::ToneGenerator(int volume) : gain_(std::clamp(volume, 0, 100) / 100.0 * kFullScale) {}

double ToneGenerator::summed_wave(int hz, double phase) {
    return sums<1>(harmonic_weights(hz), phase, 0)[0];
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
    use_table(hz);
}

void ToneGenerator::go_back(const Place& place) {
    if (place.hz != 0 && place.hz != hz_) use_table(place.hz);
    hz_ = place.hz;
    on_ = place.on;
    level_ = place.level;
    phase_ = place.phase;
}

void ToneGenerator::use_table(int hz) {
    auto kept =
        std::find_if(tables_.begin(), tables_.end(), [hz](const Table& t) { return t.hz == hz; });
    if (kept != tables_.end()) {
        std::rotate(tables_.begin(), kept, kept + 1);
        return;
    }
    std::size_t n = kFewestPoints;
    while (static_cast<double>(n) < kPointsPerSample * kSampleRate / hz) n *= 2;
    // Odd harmonics only: the second half is the first upside down, and each quarter the
    // mirror of the one before, so a quarter is summed and the rest copied.
    const std::vector<double> weights = harmonic_weights(hz);
    const std::size_t quarter = n / 4;
    std::vector<double> wave(n);
    constexpr std::size_t kBlock = 8;
    for (std::size_t i = 0; i <= quarter; i += kBlock) {
        const double step = 1.0 / static_cast<double>(n);
        std::array<double, kBlock> s = sums<kBlock>(weights, static_cast<double>(i) * step, step);
        for (std::size_t j = 0; j < kBlock && i + j <= quarter; ++j) {
            const std::size_t at = i + j;
            wave[at] = s[j];
            wave[n / 2 - at] = s[j];
            wave[(n / 2 + at) % n] = -s[j];
            if (at > 0) wave[n - at] = -s[j];
        }
    }
    Table table{hz, std::vector<float>(n + 3)};
    for (std::size_t i = 0; i < n + 3; ++i)
        table.points[i] = static_cast<float>(wave[(i + n - 1) % n]);
    if (tables_.size() == kTablesKept) tables_.pop_back();
    tables_.insert(tables_.begin(), std::move(table));
}

double ToneGenerator::wave() const {
    const std::vector<float>& points = tables_.front().points;
    return interpolate(points.data(), points.size() - 3, phase_);
}

void ToneGenerator::fill(std::int16_t* out, std::size_t count) {
    std::size_t i = 0;
    // The fades sample by sample; a steady tone and silence in runs of their own.
    while (i < count) {
        if (!on_ && level_ == 0) {
            std::fill(out + i, out + count, std::int16_t{0});
            return;
        }
        if (on_ && level_ == kRampSamples) {
            steady(out + i, count - i);
            return;
        }
        level_ += on_ ? 1 : -1;
        if (level_ == 0) {
            out[i++] = 0;
            continue;
        }
        double envelope = static_cast<double>(level_) / kRampSamples;
        out[i++] = to_sample(wave() * gain_ * envelope);
        advance(static_cast<double>(hz_) / kSampleRate);
    }
}

void ToneGenerator::steady(std::int16_t* out, std::size_t count) {
    const std::vector<float>& points = tables_.front().points;
    const float* table = points.data();
    const std::size_t period = points.size() - 3;
    const double step = static_cast<double>(hz_) / kSampleRate;
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = to_sample(interpolate(table, period, phase_) * gain_);
        advance(step);
    }
}

}  // namespace pc
