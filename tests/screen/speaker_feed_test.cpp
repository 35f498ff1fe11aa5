// The sound device paused while nothing sounds: it plays what the tone generator would play,
// sample for sample, fades whole, and is paused after the buffer that ends a fade out.
#include "backends/window/sound/speaker_feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/window/sound/tone.h"

namespace {

using pc::SpeakerFeed;
using pc::ToneGenerator;

TEST(SpeakerFeed, PausesTheDeviceOnlyWhileNothingSounds) {
    struct Change {
        int buffer;  // set before this buffer is asked for
        int hz;
    };
    struct Case {
        const char* what;
        std::size_t buffer_samples;
        std::vector<Change> changes;
        // Each buffer: 'P' played from the feed, '-' the device paused.
        std::string expected;
    };
    static_assert(ToneGenerator::kRampSamples > 64 && ToneGenerator::kRampSamples < 512);
    const Case cases[] = {
        {"never a tone", 512, {}, "----"},
        {"a tone and its stop", 512, {{1, 440}, {3, 0}}, "-PPP--"},
        {"a fade out longer than a buffer", 64, {{0, 440}, {2, 0}}, "PPPP--"},
        {"a tone again during its fade out", 64, {{0, 440}, {2, 0}, {3, 880}}, "PPPPPP"},
        {"a change of pitch", 512, {{0, 440}, {2, 660}, {4, 0}}, "PPPPP-"},
        {"a tone stopped before it was played", 512, {{1, 440}, {1, 0}}, "-P----"},
        {"a frequency nobody hears", 512, {{1, 5}}, "------"},
        {"a second tone after a pause", 512, {{0, 300}, {1, 0}, {4, 300}}, "PP--PP"},
    };
    for (const Case& c : cases) {
        SpeakerFeed feed(50);
        ToneGenerator plain(50);
        bool device_paused = true;  // as it is opened
        std::string played;
        std::vector<std::int16_t> heard, expected;
        for (std::size_t b = 0; b < c.expected.size(); ++b) {
            for (const Change& change : c.changes) {
                if (change.buffer != static_cast<int>(b)) continue;
                if (feed.set_tone(change.hz)) device_paused = false;
                plain.set_frequency(change.hz);
            }
            std::vector<std::int16_t> buffer(c.buffer_samples, 0);
            if (device_paused) {
                played += '-';
            } else {
                played += 'P';
                if (feed.fill(buffer.data(), buffer.size())) device_paused = true;
            }
            heard.insert(heard.end(), buffer.begin(), buffer.end());
            std::vector<std::int16_t> own(c.buffer_samples);
            plain.fill(own.data(), own.size());
            expected.insert(expected.end(), own.begin(), own.end());
        }
        EXPECT_EQ(played, c.expected) << c.what;
        EXPECT_EQ(heard, expected) << c.what << ": the device plays what the generator does";
    }
}

}  // namespace
