/*
 * Turns the generator's silence into edges: either call returns true only when paused_ flips, so
 * callers pause or resume once.
 */
#include "backends/window/sound/speaker_feed.h"

namespace pc {

bool SpeakerFeed::set_tone(int hz) {
    tone_.set_frequency(hz);
    if (!paused_ || tone_.silent()) return false;
    paused_ = false;
    return true;
}

bool SpeakerFeed::fill(std::int16_t* out, std::size_t count) {
    tone_.fill(out, count);
    if (paused_ || !tone_.silent()) return false;
    paused_ = true;
    return true;
}

}  // namespace pc
