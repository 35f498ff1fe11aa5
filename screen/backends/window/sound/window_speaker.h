// The window's speaker, opened at the program's first tone and not before: a program that never
// sounds (setup) never opens a sound device, and none delays the window's first picture. On
// the user's PulseAudio server it is a stream of its own, corked while nothing sounds; where
// there is none, or SDL_AUDIODRIVER asks for one of SDL's drivers, SDL's sound device.
#pragma once

#include <memory>
#include <string>

#include "backends/window/sound/pulse_speaker.h"
#include "backends/window/sound/sdl_speaker.h"

namespace pc {

class WindowSpeaker {
  public:
    // The speaker of the program `app_name` at `volume` (0..100); nothing opened yet.
    WindowSpeaker(std::string app_name, int volume)
        : app_name_(std::move(app_name)), volume_(volume) {}

    // The tone at `hz`, 0 for silence.
    void set_tone(int hz);

  private:
    void open();

    std::string app_name_;
    int volume_;
    bool opened_ = false;
    std::unique_ptr<PulseSpeaker> pulse_;
    std::unique_ptr<SdlSpeaker> sdl_;
};

}  // namespace pc
