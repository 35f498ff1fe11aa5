// What the sound device plays of the speaker: the tone generator, and whether the device need
// play at all. It is paused once a buffer has carried the tone's fade out to silence, and plays
// again when a tone starts. The device keeps its place in the stream while paused, so a tone
// starts with the next buffer as it would have, its fade in whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "backends/window/sound/tone.h"

namespace pc {

class SpeakerFeed {
  public:
    // `volume` 0 (mute) to 100 (full scale). The device starts paused.
    explicit SpeakerFeed(int volume) : tone_(volume) {}

    // The tone at `hz`, 0 (or out of range) for silence. True when the device, paused, is to
    // play again.
    bool set_tone(int hz);
    // The next buffer of `count` samples. True when the device may pause once it has played
    // them: they end in silence, any fade out whole in them or before.
    bool fill(std::int16_t* out, std::size_t count);
    bool paused() const { return paused_; }
    // Nothing sounds and no fade is under way.
    bool silent() const { return tone_.silent(); }

  private:
    ToneGenerator tone_;
    bool paused_ = true;
};

}  // namespace pc
