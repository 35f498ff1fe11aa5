// The speaker on a sound server's stream of its own, which costs nothing while nothing sounds.
// The first tone opens it; a tone uncorks it with a buffer of samples written at once, so it
// starts with the server's next period; once a buffer has carried the fade out to silence the
// stream is drained, and corked when what was written has played, so no fade is ever cut. It
// stays open, corked, for the next tone: a stream opened anew starts its first tone late on
// a sink that has rendered ahead while it was idle. The stream itself is behind a seam:
// libpulse's in pulse_speaker.cpp, a record of the calls in the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "backends/window/sound/tone.h"

namespace pc {

// What the speaker asks of the server's stream.
class StreamControl {
  public:
    virtual ~StreamControl() = default;
    // Opens a stream, corked; CorkedStream::ready() is to be called once it is there.
    virtual void open() = 0;
    virtual void close() = 0;
    // Samples the stream takes now.
    virtual std::size_t writable() = 0;
    virtual void write(const std::int16_t* samples, std::size_t count) = 0;
    virtual void cork(bool corked) = 0;
    // CorkedStream::drained() is to be called once all that was written has played.
    virtual void drain() = 0;
    // The drain asked for is not to be told after all.
    virtual void cancel_drain() = 0;
};

class CorkedStream {
  public:
    enum class State {
        Closed,
        Opening,  // a tone waits for the stream
        Corked,
        Playing,
        Draining,  // the fade out is written; corked once it has played
    };

    // `volume` 0 (mute) to 100 (full scale).
    CorkedStream(int volume, StreamControl& stream) : tone_(volume), stream_(stream) {}

    // The tone at `hz`, 0 (or out of range) for silence.
    void set_tone(int hz);
    // The stream asked for is there, corked and empty.
    void ready();
    // The server asks for `count` samples more.
    void requested(std::size_t count);
    // What was written before the drain has played.
    void drained();
    // The stream failed: the next tone opens another.
    void lost();

    State state() const { return state_; }

  private:
    void start();
    // The next `count` samples to the stream; true when they end in silence, any fade out
    // whole in them or before.
    bool write(std::size_t count);
    void drain();

    ToneGenerator tone_;
    StreamControl& stream_;
    State state_ = State::Closed;
    std::vector<std::int16_t> buffer_;
};

}  // namespace pc
