// The PC speaker's sound: a band-limited square wave, 16-bit mono samples, read from a table
// of one period per frequency.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

class ToneGenerator {
  public:
    static constexpr int kSampleRate = 48000;
    // Audible range; a frequency outside it is silence.
    static constexpr int kLowestHz = 19;
    static constexpr int kHighestHz = 20000;
    // Length of the fade in at a start and out at a stop, so neither clicks.
    static constexpr int kRampSamples = kSampleRate / 500;

    // `volume` 0 (mute) to 100 (full scale).
    explicit ToneGenerator(int volume);

    // Sound at `hz` from the next sample on, 0 (or out of range) for silence. A change of
    // frequency keeps the wave's phase; a start or a stop ramps.
    void set_frequency(int hz);
    // The next `count` samples; silence is exact zeros.
    void fill(std::int16_t* out, std::size_t count);
    // Nothing sounds and no fade is under way.
    bool silent() const { return !on_ && level_ == 0; }

    // Where the wave is: enough to go back to it and play on from there.
    struct Place {
        int hz = 0;
        bool on = false;
        int level = 0;
        double phase = 0;
    };
    Place place() const { return {hz_, on_, level_, phase_}; }
    void go_back(const Place& place);

    // The wave at audible `hz` and `phase` (cycles, 0 to 1), -1 to 1, summed from its
    // harmonics: what the tables hold at their points.
    static double summed_wave(int hz, double phase);

  private:
    // One period of the wave at `hz`, at a power of two of points, with one point before it
    // and two after it for the interpolation at its ends.
    struct Table {
        int hz = 0;
        std::vector<float> points;
    };
    // The table of `hz` in front of tables_, made when no recent one has it.
    void use_table(int hz);
    static double interpolate(const float* points, std::size_t period, double phase);
    // One sample of the wave at the current phase, -1 to 1.
    double wave() const;
    // `count` samples of the tone at full level.
    void steady(std::int16_t* out, std::size_t count);
    void advance(double step) {
        phase_ += step;
        if (phase_ >= 1) phase_ -= 1;
    }

    double gain_;
    std::vector<Table> tables_;  // the recent frequencies', the one sounding first
    int hz_ = 0;                 // frequency of the wave, kept through a fade out
    bool on_ = false;
    int level_ = 0;     // fade position, 0 to kRampSamples
    double phase_ = 0;  // cycles, 0 to 1
};

}  // namespace pc
