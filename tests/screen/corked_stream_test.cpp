// The speaker's stream on a sound server: corked while nothing sounds, uncorked with a buffer
// written for a tone, drained once a fade out is written and corked only when it has played,
// and kept for the next tone.
#include "backends/window/sound/corked_stream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "backends/window/sound/tone.h"

namespace {

using pc::CorkedStream;
using pc::ToneGenerator;

// The server's side, as calls: "open", "close", "w480" a write of 480 samples, "play",
// "cork", "drain", "cancel" (the drain); and what a cork would cut.
class RecordedStream : public pc::StreamControl {
  public:
    std::size_t room = 480;
    std::string calls;
    std::vector<std::int16_t> samples;
    // A sample other than silence was left unplayed when the stream was corked or closed.
    bool cut = false;

    void open() override { note("open"); }
    void close() override {
        if (playing) check_cut();
        note("close");
    }
    std::size_t writable() override { return room; }
    void write(const std::int16_t* s, std::size_t count) override {
        samples.insert(samples.end(), s, s + count);
        note("w" + std::to_string(count));
    }
    void cork(bool c) override {
        if (c) check_cut();
        playing = !c;
        note(c ? "cork" : "play");
    }
    void drain() override { note("drain"); }
    void cancel_drain() override { note("cancel"); }

  protected:
    void note(const std::string& call) { calls += (calls.empty() ? "" : " ") + call; }

  private:
    void check_cut() {
        if (!samples.empty() && samples.back() != 0) cut = true;
    }
    bool playing = false;
};

// A stream that tells how far it has been read: "ask" a question of its position, "w@A:N"
// N samples written over those from sample A on, the last of the stream.
class PositionedStream : public RecordedStream {
  public:
    bool ask_position() override {
        note("ask");
        return true;
    }
    void write_at(std::int64_t at, const std::int16_t* s, std::size_t count) override {
        ASSERT_LE(static_cast<std::size_t>(at), samples.size()) << "past what was written";
        samples.resize(static_cast<std::size_t>(at) + count);
        std::copy(s, s + count, samples.begin() + at);
        note("w@" + std::to_string(at) + ":" + std::to_string(count));
    }
};

// Plays `events` to `speaker`: "tone HZ", "ready" (the stream asked for is there), "ask N"
// (the server asks for N samples), "at N" (the stream may be written over from sample N on),
// "drained", "lost".
void play(CorkedStream& speaker, const std::vector<std::string>& events) {
    for (const std::string& event : events) {
        std::istringstream words(event);
        std::string verb;
        std::int64_t n = 0;
        words >> verb >> n;
        if (verb == "tone") {
            speaker.set_tone(static_cast<int>(n));
        } else if (verb == "ready") {
            speaker.ready();
        } else if (verb == "ask") {
            speaker.requested(static_cast<std::size_t>(n));
        } else if (verb == "at") {
            speaker.writable_from(n);
        } else if (verb == "drained") {
            speaker.drained();
        } else if (verb == "lost") {
            speaker.lost();
        }
    }
}

// A row of a table: the events played, the stream's calls they bring, the state they leave.
struct Case {
    const char* what;
    std::vector<std::string> events;
    std::string calls;
    CorkedStream::State last;
};
using State = CorkedStream::State;

// Plays each row to a speaker on a stream of its own, of kind `Stream`.
template <typename Stream, std::size_t N>
void expect_rows(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream stream;
        CorkedStream speaker(50, stream);
        play(speaker, c.events);
        EXPECT_EQ(stream.calls, c.calls);
        EXPECT_EQ(speaker.state(), c.last);
        EXPECT_FALSE(stream.cut) << "corked or closed before its fade out played";
    }
}

TEST(CorkedStream, CorkedWhileNothingSounds) {
    static_assert(ToneGenerator::kRampSamples > 64 && ToneGenerator::kRampSamples < 240);
    const Case cases[] = {
        {"never a tone", {}, "", State::Closed},
        {"the first tone opens a stream and plays once it is there",
         {"tone 440", "ready"},
         "open w480 play",
         State::Playing},
        {"a tone, its stop and the drain: corked, not closed",
         {"tone 440", "ready", "ask 240", "tone 0", "ask 240", "drained"},
         "open w480 play w240 w240 drain cork",
         State::Corked},
        {"a tone stopped before its stream is there",
         {"tone 440", "tone 0", "ready"},
         "open",
         State::Corked},
        {"a fade out longer than what the server asks for",
         {"tone 440", "ready", "tone 0", "ask 64", "ask 64", "drained"},
         "open w480 play w64 w64 drain cork",
         State::Corked},
        {"requests while the fade out plays write nothing",
         {"tone 200", "ready", "tone 0", "ask 240", "ask 240", "drained"},
         "open w480 play w240 drain cork",
         State::Corked},
        {"a tone again while the fade out plays",
         {"tone 440", "ready", "ask 240", "tone 0", "ask 240", "tone 880", "ask 240"},
         "open w480 play w240 w240 drain cancel w480 w240",
         State::Playing},
        {"a drain told after it was cancelled",
         {"tone 440", "ready", "ask 240", "tone 0", "ask 240", "tone 880", "drained"},
         "open w480 play w240 w240 drain cancel w480",
         State::Playing},
        {"a change of pitch keeps playing",
         {"tone 440", "ready", "ask 240", "tone 660", "ask 240"},
         "open w480 play w240 w240",
         State::Playing},
        {"a frequency nobody hears", {"tone 5", "ask 240"}, "", State::Closed},
        {"a tone while corked plays on the same stream",
         {"tone 300", "ready", "tone 0", "ask 240", "drained", "tone 300"},
         "open w480 play w240 drain cork w480 play",
         State::Playing},
        {"a tone after the corked stream was lost opens another",
         {"tone 300", "ready", "tone 0", "ask 240", "drained", "lost", "tone 300", "ready"},
         "open w480 play w240 drain cork close open w480 play",
         State::Playing},
        {"a stream lost while its fade out plays, and a tone",
         {"tone 440", "ready", "tone 0", "ask 240", "lost", "drained", "ready", "tone 500"},
         "open w480 play w240 drain close open",
         State::Opening},
    };
    expect_rows<RecordedStream>(cases);
}

TEST(CorkedStream, PlaysWhatTheToneGeneratorPlays) {
    // A tone, a change of pitch, a stop, a tone again during the fade out's play and a stop:
    // the samples written, in order, are the generator's, none left out or twice.
    RecordedStream stream;
    CorkedStream speaker(50, stream);
    ToneGenerator plain(50);
    std::vector<std::int16_t> expected;
    auto expect = [&](std::size_t count) {
        std::vector<std::int16_t> own(count);
        plain.fill(own.data(), count);
        expected.insert(expected.end(), own.begin(), own.end());
    };
    speaker.set_tone(440);
    plain.set_frequency(440);
    speaker.ready();
    expect(480);
    speaker.requested(240);
    expect(240);
    speaker.set_tone(660);
    plain.set_frequency(660);
    speaker.requested(240);
    expect(240);
    speaker.set_tone(0);
    plain.set_frequency(0);
    speaker.requested(240);
    expect(240);
    speaker.set_tone(880);
    plain.set_frequency(880);
    expect(480);
    speaker.set_tone(0);
    plain.set_frequency(0);
    speaker.requested(240);
    expect(240);
    EXPECT_EQ(stream.calls, "open w480 play w240 w240 w240 drain cancel w480 w240 drain");
    EXPECT_EQ(stream.samples, expected);
}

TEST(CorkedStream, AChangeIsWrittenOverWhatTheStreamHolds) {
    const Case cases[] = {
        {"a stop: its fade out from where the stream may be written over, and no more",
         {"tone 440", "ready", "tone 0", "at 100"},
         "open w480 play ask w@100:96 drain",
         State::Draining},
        {"a change of pitch",
         {"tone 440", "ready", "tone 660", "at 200"},
         "open w480 play ask w@200:280",
         State::Playing},
        {"changes while the position is asked for: the latest",
         {"tone 440", "ready", "tone 0", "tone 660", "at 100"},
         "open w480 play ask w@100:380",
         State::Playing},
        {"a position past what was written: the change follows it",
         {"tone 440", "ready", "tone 0", "at 600", "ask 240"},
         "open w480 play ask w240 drain",
         State::Draining},
        {"a tone again during the drain",
         {"tone 440", "ready", "tone 0", "at 100", "tone 880", "at 150"},
         "open w480 play ask w@100:96 drain ask w@150:46 cancel w480",
         State::Playing},
        {"drained while the position is asked for: the tone uncorks",
         {"tone 440", "ready", "tone 0", "at 100", "tone 880", "drained", "at 300"},
         "open w480 play ask w@100:96 drain ask cork w480 play",
         State::Playing},
        {"lost while the position is asked for",
         {"tone 440", "ready", "tone 0", "at 100", "tone 660", "lost", "at 200", "tone 500"},
         "open w480 play ask w@100:96 drain ask close open",
         State::Opening},
        {"a tone and its stop, after silence: no question while corked",
         {"tone 300", "ready", "tone 0", "at 0", "drained", "tone 300", "tone 0", "at 480"},
         "open w480 play ask w@0:96 drain cork w480 play ask w@480:96 drain",
         State::Draining},
    };
    expect_rows<PositionedStream>(cases);
}

TEST(CorkedStream, WhatIsWrittenOverIsTheToneWithTheChangeAtItsSample) {
    // The stream's samples after the changes are the generator's with each change at the
    // sample the stream told: the wave goes on from where it was, its fades whole, no click.
    struct Change {
        int hz;
        std::int64_t at;
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;  // each after the 480 samples the start writes and 240 more
    };
    const Case cases[] = {
        {"a change of pitch, then a stop", {{660, 600}, {0, 700}}},
        {"a stop in the fade in", {{0, 50}}},
        {"a stop, and a tone again in its fade out", {{0, 500}, {880, 540}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PositionedStream stream;
        CorkedStream speaker(50, stream);
        play(speaker, {"tone 440", "ready", "ask 240"});
        ToneGenerator plain(50);
        plain.set_frequency(440);
        std::vector<std::int16_t> expected;
        auto expect_to = [&](std::int64_t to) {
            const std::size_t done = expected.size();
            expected.resize(static_cast<std::size_t>(to));
            plain.fill(expected.data() + done, expected.size() - done);
        };
        for (const Change& change : c.changes) {
            speaker.set_tone(change.hz);
            speaker.writable_from(change.at);
            expect_to(change.at);
            plain.set_frequency(change.hz);
        }
        expect_to(static_cast<std::int64_t>(stream.samples.size()));
        EXPECT_EQ(stream.samples, expected);
    }
}

}  // namespace
