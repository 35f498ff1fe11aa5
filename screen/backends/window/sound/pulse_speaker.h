// The speaker on the user's PulseAudio server (PipeWire's speaks it too), through libpulse
// loaded at run time: a stream of its own, corked while nothing sounds (corked_stream.h), so
// that neither the program nor the server wakes for silence. Without libpulse or a server that
// answers there is no speaker here, and the window falls back to SDL's sound.
#pragma once

#include <memory>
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

    struct Stream;

  private:
    explicit PulseSpeaker(std::unique_ptr<Stream> stream);
    std::unique_ptr<Stream> stream_;
};

}  // namespace pc
