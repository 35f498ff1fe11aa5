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

  private:
    void check_cut() {
        if (!samples.empty() && samples.back() != 0) cut = true;
    }
    void note(const std::string& call) { calls += (calls.empty() ? "" : " ") + call; }
    bool playing = false;
};

TEST(CorkedStream, CorkedWhileNothingSounds) {
    static_assert(ToneGenerator::kRampSamples > 64 && ToneGenerator::kRampSamples < 240);
    struct Case {
        const char* what;
        // "tone HZ", "ready" (the stream asked for is there), "ask N" (the server asks for N
        // samples), "drained", "lost"
        std::vector<std::string> events;
        std::string calls;
        CorkedStream::State last;
    };
    using State = CorkedStream::State;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordedStream stream;
        CorkedStream speaker(50, stream);
        for (const std::string& event : c.events) {
            std::istringstream words(event);
            std::string verb;
            std::size_t n = 0;
            words >> verb >> n;
            if (verb == "tone") {
                speaker.set_tone(static_cast<int>(n));
            } else if (verb == "ready") {
                speaker.ready();
            } else if (verb == "ask") {
                speaker.requested(n);
            } else if (verb == "drained") {
                speaker.drained();
            } else if (verb == "lost") {
                speaker.lost();
            }
        }
        EXPECT_EQ(stream.calls, c.calls);
        EXPECT_EQ(speaker.state(), c.last);
        EXPECT_FALSE(stream.cut) << "corked or closed before its fade out played";
    }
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

}  // namespace
