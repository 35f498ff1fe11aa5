#include "backends/window/sound/corked_stream.h"

#include <algorithm>

namespace pc {

namespace {

// Marks kept: a stream's buffer holds a few writes, and a change goes back at most to the
// oldest one kept.
constexpr std::size_t kMarksKept = 16;

}  // namespace

void CorkedStream::set_tone(int hz) {
    if (asking_) {
        asked_hz_ = hz;  // the position asked for tells where the latest tone starts
        return;
    }
    if ((state_ == State::Playing || state_ == State::Draining) && stream_.ask_position()) {
        asking_ = true;
        asked_hz_ = hz;
        return;
    }
    change(hz);
}

void CorkedStream::change(int hz) {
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

void CorkedStream::writable_from(std::int64_t at) {
    if (!asking_) return;
    asking_ = false;
    if ((state_ == State::Playing || state_ == State::Draining) && at < written_ &&
        !marks_.empty()) {
        change_at(std::max(at, marks_.front().at), asked_hz_);
    } else {
        change(asked_hz_);
    }
}

void CorkedStream::change_at(std::int64_t at, int hz) {
    // Back to the wave as it was at `at`: from the latest mark before it, played on to it.
    auto mark = std::prev(std::upper_bound(marks_.begin(), marks_.end(), at,
                                           [](std::int64_t a, const Mark& m) { return a < m.at; }));
    tone_.go_back(mark->place);
    buffer_.resize(static_cast<std::size_t>(at - mark->at));
    tone_.fill(buffer_.data(), buffer_.size());
    marks_.erase(mark, marks_.end());
    tone_.set_frequency(hz);
    marks_.push_back({at, tone_.place()});
    // A stop: its fade out, whole, is the last of the stream.
    const bool stops = hz < ToneGenerator::kLowestHz || hz > ToneGenerator::kHighestHz;
    const std::int64_t count = stops ? ToneGenerator::kRampSamples : written_ - at;
    buffer_.resize(static_cast<std::size_t>(count));
    tone_.fill(buffer_.data(), buffer_.size());
    stream_.write_at(at, buffer_.data(), buffer_.size());
    written_ = at + count;
    const bool ends = tone_.silent();
    if (state_ == State::Playing && ends) {
        drain();
    } else if (state_ == State::Draining && !ends) {
        // The fade out, or the silence after it, gives way to the tone.
        stream_.cancel_drain();
        state_ = State::Playing;
        if (write(stream_.writable())) drain();
    }
}

void CorkedStream::ready() {
    if (state_ != State::Opening) return;
    state_ = State::Corked;
    written_ = 0;
    marks_.clear();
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
    if (!asking_) return;
    // No position comes from a stream that is gone; the next tone opens another.
    asking_ = false;
    tone_.set_frequency(asked_hz_);
}

bool CorkedStream::write(std::size_t count) {
    if (count == 0) return false;
    if (marks_.size() == kMarksKept) marks_.pop_front();
    marks_.push_back({written_, tone_.place()});
    buffer_.resize(count);
    tone_.fill(buffer_.data(), count);
    stream_.write(buffer_.data(), count);
    written_ += static_cast<std::int64_t>(count);
    return tone_.silent();
}

void CorkedStream::drain() {
    stream_.drain();
    state_ = State::Draining;
}

}  // namespace pc
