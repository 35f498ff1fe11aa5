/*
 * Plays a tone generator through an SDL audio device that pulls samples by callback. The generator
 * is shared with SDL's audio thread, so other access to it while the device is open takes the
 * device lock. Without a device, set_tone() does nothing.
 */
#include "backends/sdl_speaker.h"

#include <cstddef>
#include <cstdint>

#include "backends/stop_signals.h"

namespace pc {

namespace {

// Samples of one sound buffer: 10.7 ms at 48 kHz, so a tone starts within about 20 ms.
constexpr int kAudioBufferSamples = 512;

}  // namespace

SdlSpeaker::SdlSpeaker(int volume) : tone_(volume) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = ToneGenerator::kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAudioBufferSamples;
    want.callback = &SdlSpeaker::feed;
    want.userdata = &tone_;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    // SDL opens devices paused, so the callback starts only here.
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

SdlSpeaker::~SdlSpeaker() {
    if (device_ == 0) return;
    if (!silent()) {
        // Polls for at most 40 ms, so a tone that goes on cannot hold up the exit.
        for (int waited = 0; waited < 40 && !silent(); waited += 2) SDL_Delay(2);
        // Lets the last buffer play out: 512 samples at 48 kHz give 10 + 1 = 11 ms.
        SDL_Delay(kAudioBufferSamples * 1000 / ToneGenerator::kSampleRate + 1);
    }
    SDL_CloseAudioDevice(device_);
}

void SdlSpeaker::set_tone(int hz) {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    tone_.set_frequency(hz);
    SDL_UnlockAudioDevice(device_);
}

bool SdlSpeaker::silent() {
    SDL_LockAudioDevice(device_);
    bool quiet = tone_.silent();
    SDL_UnlockAudioDevice(device_);
    return quiet;
}

void SdlSpeaker::feed(void* tone, Uint8* stream, int bytes) {
    static_cast<ToneGenerator*>(tone)->fill(reinterpret_cast<std::int16_t*>(stream),
                                            static_cast<std::size_t>(bytes) / 2);
}

}  // namespace pc
