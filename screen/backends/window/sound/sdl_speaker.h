// The speaker in a window where there is no sound server of our own to use: a tone generator
// fed to the default sound device from SDL's sound thread, the device paused while nothing
// sounds. SDL's sound thread goes on waking once a buffer while paused, so once a fade out has
// been played a thread of ours holds the device's lock and the sound thread waits for it,
// until the next tone. No sound device is no error: the program runs silent.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <mutex>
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
    // The thread that holds the device's lock while it is paused.
    void hold();

    SpeakerFeed feed_;
    SDL_AudioDeviceID device_ = 0;
    bool quiet_next_ = false;  // the last buffer ended a fade out; on the sound thread

    // Under hold_mutex_. The lock is Wanted once a buffer has ended a fade out, and Held once
    // the holder has it with the device still paused and no tone under way from the program.
    enum class Hold { Free, Wanted, Held };
    std::mutex hold_mutex_;
    std::condition_variable hold_changed_;
    Hold hold_ = Hold::Free;
    bool setting_ = false;  // the program takes the device's lock to set a tone
    bool tone_asked_ = false;
    int asked_hz_ = 0;  // the tone the holder is to set, while Held
    bool ending_ = false;
    std::thread holder_;
    // Ends the sound subsystem that found no device, away from the program's thread.
    std::thread quit_;
};

}  // namespace pc
