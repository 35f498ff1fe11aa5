// The speaker's sound sample by sample, as the window plays it: the window's own tone
// generator, fed each change at the sample of its millisecond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "backends/capture/capture.h"
#include "backends/window/sound/tone.h"

namespace pc {

class SpeakerTrack {
  public:
    static constexpr std::uint64_t kPerMs = ToneGenerator::kSampleRate / 1000;

    SpeakerTrack(const std::vector<ToneChange>& tones, int volume) : tones_(tones), tone_(volume) {}
    // The next `count` samples.
    void fill(std::int16_t* out, std::size_t count);

  private:
    const std::vector<ToneChange>& tones_;
    ToneGenerator tone_;
    std::size_t next_ = 0;  // the first change not yet made
    std::uint64_t at_ = 0;  // the next sample
};

}  // namespace pc
