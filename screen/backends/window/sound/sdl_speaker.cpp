#include "backends/window/sound/sdl_speaker.h"

#include <cstddef>
#include <cstdint>

#include "backends/window/stop_signals.h"

namespace pc {

namespace {

// Samples of one sound buffer: 21.3 ms at 48 kHz, so a tone starts within about 40 ms. SDL's
// sound thread wakes once a buffer whether the device is paused or not, and each wake costs
// about as much as the samples it asks for: a buffer of 10.7 ms made half a percent of a core
// on a silent screen.
constexpr int kAudioBufferSamples = 1024;

}  // namespace

SdlSpeaker::SdlSpeaker(int volume) : feed_(volume) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = ToneGenerator::kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAudioBufferSamples;
    want.callback = &SdlSpeaker::feed;
    want.userdata = this;
    // Opened paused: SDL's sound thread plays silence without asking for samples.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    // Without a device the sound subsystem would still look for one every few seconds; its
    // end waits for its search thread, some 100 ms, which the program does not wait for.
    if (device_ == 0) {
        quit_ = std::thread([] { SDL_QuitSubSystem(SDL_INIT_AUDIO); });
        return;
    }
    holder_ = std::thread([this] { hold(); });
}

SdlSpeaker::~SdlSpeaker() {
    if (quit_.joinable()) quit_.join();
    if (device_ == 0) return;
    {
        std::lock_guard<std::mutex> hold(hold_mutex_);
        ending_ = true;
    }
    hold_changed_.notify_all();
    holder_.join();
    if (!silent()) {
        for (int waited = 0; waited < 40 && !silent(); waited += 2) SDL_Delay(2);
        SDL_Delay(kAudioBufferSamples * 1000 / ToneGenerator::kSampleRate + 1);
    }
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::set_tone(int hz) {
    if (device_ == 0) return;
    {
        std::lock_guard<std::mutex> hold(hold_mutex_);
        if (hold_ == Hold::Held) {
            // The holder has the device's lock: it sets the tone and lets the sound thread go.
            tone_asked_ = true;
            asked_hz_ = hz;
            hold_changed_.notify_all();
            return;
        }
        setting_ = true;  // a holder that takes the lock meanwhile lets it go
    }
    SDL_LockAudioDevice(device_);
    // The sound thread goes on at its pace while paused: the tone starts with its next buffer.
    if (feed_.set_tone(hz)) SDL_PauseAudioDevice(device_, 0);
    SDL_UnlockAudioDevice(device_);
    std::lock_guard<std::mutex> hold(hold_mutex_);
    setting_ = false;
}

void SdlSpeaker::hold() {
    std::unique_lock<std::mutex> hold(hold_mutex_);
    for (;;) {
        hold_changed_.wait(hold, [this] { return hold_ == Hold::Wanted || ending_; });
        if (ending_) return;
        hold.unlock();
        SDL_LockAudioDevice(device_);
        hold.lock();
        if (ending_ || setting_ || !feed_.paused()) {
            hold_ = Hold::Free;
            SDL_UnlockAudioDevice(device_);
            continue;
        }
        hold_ = Hold::Held;
        for (;;) {
            hold_changed_.wait(hold, [this] { return tone_asked_ || ending_; });
            if (ending_) break;
            tone_asked_ = false;
            // Silence asked for keeps the hold.
            if (feed_.set_tone(asked_hz_)) {
                SDL_PauseAudioDevice(device_, 0);
                break;
            }
        }
        hold_ = Hold::Free;
        SDL_UnlockAudioDevice(device_);
    }
}

bool SdlSpeaker::silent() {
    SDL_LockAudioDevice(device_);
    bool quiet = feed_.silent();
    SDL_UnlockAudioDevice(device_);
    return quiet;
}

void SdlSpeaker::feed(void* speaker, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlSpeaker*>(speaker);
    const bool ended = self->feed_.fill(reinterpret_cast<std::int16_t*>(stream),
                                        static_cast<std::size_t>(bytes) / 2);
    if (ended || !self->quiet_next_) {
        self->quiet_next_ = ended;
        return;
    }
    // Paused from the sound thread itself after a buffer of silence behind the fade out: what
    // it was given still plays, and the device hears silence before the sound thread waits.
    self->quiet_next_ = false;
    if (!self->feed_.paused()) return;  // a tone came meanwhile
    SDL_PauseAudioDevice(self->device_, 1);
    std::lock_guard<std::mutex> hold(self->hold_mutex_);
    if (self->hold_ == Hold::Free) self->hold_ = Hold::Wanted;
    self->hold_changed_.notify_all();
}

}  // namespace pc
