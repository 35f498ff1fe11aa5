#include "backends/window/sound/corked_stream.h"

namespace pc {

void CorkedStream::set_tone(int hz) {
    tone_.set_frequency(hz);
    if (tone_.silent()) return;
    switch (state_) {
        case State::Closed:
            state_ = State::Opening;
            stream_.open();
            break;
        case State::Corked:
            start();
            break;
        case State::Draining:
            // The fade out still plays: the tone follows it, its fade in whole.
            stream_.cancel_drain();
            state_ = State::Playing;
            if (write(stream_.writable())) drain();
            break;
        case State::Opening:
        case State::Playing:
            break;
    }
}

void CorkedStream::ready() {
    if (state_ != State::Opening) return;
    state_ = State::Corked;
    if (!tone_.silent()) start();  // else the tone that opened it stopped before it was there
}

void CorkedStream::start() {
    // Written before the stream plays, so that it plays the tone from its first period.
    state_ = State::Playing;
    const bool ends = write(stream_.writable());
    stream_.cork(false);
    if (ends) drain();
}

void CorkedStream::requested(std::size_t count) {
    if (state_ == State::Playing && write(count)) drain();
}

void CorkedStream::drained() {
    if (state_ != State::Draining) return;
    stream_.cork(true);
    state_ = State::Corked;
}

void CorkedStream::lost() {
    stream_.close();
    state_ = State::Closed;
}

bool CorkedStream::write(std::size_t count) {
    if (count == 0) return false;
    buffer_.resize(count);
    tone_.fill(buffer_.data(), count);
    stream_.write(buffer_.data(), count);
    return tone_.silent();
}

void CorkedStream::drain() {
    stream_.drain();
    state_ = State::Draining;
}

}  // namespace pc
