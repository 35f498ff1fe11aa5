/*
 * Opens a sound output at the first audible tone and hands it every later call, silence included.
 */
#include "backends/window/sound/window_speaker.h"

#include <cstdlib>

#include "backends/window/sound/tone.h"

namespace pc {

void WindowSpeaker::set_tone(int hz) {
    if (!opened_) {
        // Silence needs no device, nor does a tone nobody hears.
        if (hz < ToneGenerator::kLowestHz || hz > ToneGenerator::kHighestHz) return;
        open();
    }
    if (pulse_) {
        pulse_->set_tone(hz);
    } else if (sdl_) {
        sdl_->set_tone(hz);
    }
}

void WindowSpeaker::open() {
    opened_ = true;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // A driver named in SDL_AUDIODRIVER goes straight to SDL; an empty value counts as unset.
    if (!(driver && *driver)) pulse_ = PulseSpeaker::open(app_name_, volume_);
    if (!pulse_) sdl_ = std::make_unique<SdlSpeaker>(volume_);
}

}  // namespace pc
