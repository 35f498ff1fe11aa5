// The speaker on a sound server's stream of its own, which costs nothing while nothing sounds.
// The first tone opens it; a tone uncorks it with a buffer of samples written at once, so it
// starts with the server's next period; once a buffer has carried the fade out to silence the
// stream is drained, and corked when what was written has played, so no fade is ever cut. It
// stays open, corked, for the next tone: a stream opened anew starts its first tone late on
// a sink that has rendered ahead while it was idle. A stream that can say how far it has been
// read has a change of tone (a stop, a pitch, a tone again during the fade out) written over
// what it holds from there on, so the change is heard at once however long its buffer; a stop
// ends the stream's samples with its fade out, so the drain is as short. The
// stream itself is behind a seam: libpulse's in pulse_speaker.cpp, a record of the calls in
// the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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
    // Asks from which sample on (counted from the stream's first) what was written may still
    // be written over; true when CorkedStream::writable_from() is to tell it. A stream that
    // cannot say takes each change after what it holds.
    virtual bool ask_position() { return false; }
    // Writes `count` samples over those from sample `at` on (at most what was written); the
    // stream's samples end with them.
    virtual void write_at(std::int64_t /*at*/, const std::int16_t* /*samples*/,
                          std::size_t /*count*/) {}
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
    // What was written from sample `at` on may be written over (past what was written: none
    // of it).
    void writable_from(std::int64_t at);

    State state() const { return state_; }

  private:
    // The tone at `hz` after what the stream holds.
    void change(int hz);
    // The tone at `hz` from sample `at` on, written over what the stream holds from there.
    void change_at(std::int64_t at, int hz);
    void start();
    // The next `count` samples to the stream; true when they end in silence, any fade out
    // whole in them or before.
    bool write(std::size_t count);
    void drain();

    ToneGenerator tone_;
    StreamControl& stream_;
    State state_ = State::Closed;
    std::vector<std::int16_t> buffer_;
    std::int64_t written_ = 0;  // samples, since the stream was opened
    // Where the wave was at the start of each of the latest writes, oldest first.
    struct Mark {
        std::int64_t at;
        ToneGenerator::Place place;
    };
    std::deque<Mark> marks_;
    // A change asked while the stream's position is awaited: the latest tone asked.
    bool asking_ = false;
    int asked_hz_ = 0;
};

}  // namespace pc
