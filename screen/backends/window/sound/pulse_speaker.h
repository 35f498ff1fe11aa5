// The speaker on the user's PulseAudio server (PipeWire's speaks it too), through libpulse
// loaded at run time: a stream of its own, corked while nothing sounds (corked_stream.h), so
// that neither the program nor the server wakes for silence. Without libpulse or a server that
// answers there is no speaker here, and the window falls back to SDL's sound.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace pc {

class PulseSpeaker {
  public:
    // Connects to the server as `app_name` at `volume` (0..100); nullptr when it cannot.
    static std::unique_ptr<PulseSpeaker> open(const std::string& app_name, int volume);
    // Fades out a tone that sounds and lets the fade play.
    ~PulseSpeaker();
    PulseSpeaker(const PulseSpeaker&) = delete;
    PulseSpeaker& operator=(const PulseSpeaker&) = delete;

    // The tone at `hz`, 0 for silence.
    void set_tone(int hz);
    // How long after the call that started the latest tone (after silence) its first sample
    // plays, by the server's word on its sink; nothing before one has or when the server does
    // not say. For the bench.
    std::optional<std::chrono::microseconds> start_latency();

    struct Stream;

  private:
    explicit PulseSpeaker(std::unique_ptr<Stream> stream);
    std::unique_ptr<Stream> stream_;
};

}  // namespace pc
