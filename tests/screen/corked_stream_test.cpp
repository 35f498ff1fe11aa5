// The speaker's stream on a sound server: corked while nothing sounds, uncorked with a buffer
// written for a tone, drained once a fade out is written and corked only when it has played.
#include "backends/corked_stream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "backends/tone.h"

namespace {

using pc::CorkedStream;
using pc::ToneGenerator;

// The server's side, as calls: "w480" a write of 480 samples, "play", "cork", "drain",
// "cancel"; and what a corked stream would cut.
class RecordedStream : public pc::StreamControl {
  public:
    std::size_t room = 480;
    std::string calls;
    std::vector<std::int16_t> samples;
    bool corked = true;
    // A sample other than silence was left unplayed when the stream was corked.
    bool cut = false;

    std::size_t writable() override { return room; }
    void write(const std::int16_t* s, std::size_t count) override {
        samples.insert(samples.end(), s, s + count);
        note("w" + std::to_string(count));
    }
    void cork(bool c) override {
        if (c && !samples.empty() && samples.back() != 0) cut = true;
        corked = c;
        note(c ? "cork" : "play");
    }
    void drain() override { note("drain"); }
    void cancel_drain() override { note("cancel"); }

  private:
    void note(const std::string& call) { calls += (calls.empty() ? "" : " ") + call; }
};

TEST(CorkedStream, CorkedWhileNothingSounds) {
    static_assert(ToneGenerator::kRampSamples > 64 && ToneGenerator::kRampSamples < 240);
    struct Case {
        const char* what;
        // "ready", "tone HZ", "ask N" (the server asks for N samples), "drained"
        std::vector<std::string> events;
        std::string calls;
        CorkedStream::State last;
    };
    using State = CorkedStream::State;
    const Case cases[] = {
        {"never a tone", {"ready"}, "", State::Corked},
        {"a tone, its stop, the drain",
         {"ready", "tone 440", "ask 240", "tone 0", "ask 240", "drained"},
         "w480 play w240 w240 drain cork",
         State::Corked},
        {"a tone before the stream is there", {"tone 440", "ready"}, "w480 play", State::Playing},
        {"a tone stopped before the stream is there",
         {"tone 440", "tone 0", "ready"},
         "",
         State::Corked},
        {"a fade out longer than what the server asks for",
         {"ready", "tone 440", "tone 0", "ask 64", "ask 64", "drained"},
         "w480 play w64 w64 drain cork",
         State::Corked},
        {"requests while the fade out plays write nothing",
         {"ready", "tone 200", "tone 0", "ask 240", "ask 240", "drained"},
         "w480 play w240 drain cork",
         State::Corked},
        {"a tone again while the fade out plays",
         {"ready", "tone 440", "ask 240", "tone 0", "ask 240", "tone 880", "ask 240"},
         "w480 play w240 w240 drain cancel w480 w240",
         State::Playing},
        {"a drain told after it was cancelled",
         {"ready", "tone 440", "ask 240", "tone 0", "ask 240", "tone 880", "drained"},
         "w480 play w240 w240 drain cancel w480",
         State::Playing},
        {"a change of pitch keeps playing",
         {"ready", "tone 440", "ask 240", "tone 660", "ask 240"},
         "w480 play w240 w240",
         State::Playing},
        {"a frequency nobody hears", {"ready", "tone 5", "ask 240"}, "", State::Corked},
        {"a second tone after the cork",
         {"ready", "tone 300", "ask 240", "tone 0", "ask 240", "drained", "tone 300"},
         "w480 play w240 w240 drain cork w480 play",
         State::Playing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordedStream stream;
        CorkedStream speaker(50, stream);
        ToneGenerator plain(50);
        std::vector<std::int16_t> expected;
        for (const std::string& event : c.events) {
            std::istringstream words(event);
            std::string verb;
            std::size_t n = 0;
            words >> verb >> n;
            const std::size_t written = stream.samples.size();
            if (verb == "ready") {
                speaker.ready();
            } else if (verb == "tone") {
                speaker.set_tone(static_cast<int>(n));
                plain.set_frequency(static_cast<int>(n));
            } else if (verb == "ask") {
                speaker.requested(n);
            } else if (verb == "drained") {
                speaker.drained();
            }
            std::vector<std::int16_t> own(stream.samples.size() - written);
            plain.fill(own.data(), own.size());
            expected.insert(expected.end(), own.begin(), own.end());
        }
        EXPECT_EQ(stream.calls, c.calls);
        EXPECT_EQ(speaker.state(), c.last);
        EXPECT_FALSE(stream.cut) << "corked before its fade out played";
        EXPECT_EQ(stream.samples, expected) << "the stream plays what the generator does";
    }
}

}  // namespace
