// The speaker in a window where there is no sound server of our own to use: a tone generator
// fed to the default sound device from SDL's sound thread, the device paused while nothing
// sounds. No sound device is no error: the program runs silent.
#pragma once

#include <SDL.h>

#include <thread>

#include "backends/window/sound/speaker_feed.h"

namespace pc {

class SdlSpeaker {
  public:
    // Opens the sound device at `volume` (0..100); silent when there is none.
    explicit SdlSpeaker(int volume);
    // Lets a fade out that is under way reach the device, so the end does not click.
    ~SdlSpeaker();
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    // The tone at `hz`, 0 for silence.
    void set_tone(int hz);

  private:
    bool silent();
    static void feed(void* speaker, Uint8* stream, int bytes);

    SpeakerFeed feed_;
    SDL_AudioDeviceID device_ = 0;
    // Ends the sound subsystem that found no device, away from the program's thread.
    std::thread quit_;
};

}  // namespace pc
