// Captures rendered from what a run showed and sounded: the animated PNG's frames, times and
// blocks, the WAV's tones at their samples, and files that cannot be written.
#include "backends/capture/capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "backends/window/sound/tone.h"
#include "rig/png_read.h"
#include "rig/temp_folder.h"
#include "rig/wav_read.h"
#include "settings/program_end.h"

namespace {

namespace fs = std::filesystem;
using pc::Capture;
using pc::Framebuffer;

pc::FillPattern solid() {
    pc::FillPattern p;
    p.fill(0xFF);
    return p;
}

// Every pixel of `picture` is the `scale` x `scale` block of the screen's pixel in its colour.
std::string block_fault(const pc::testing::PngImage& picture,
                        const std::vector<std::uint8_t>& screen, int scale) {
    if (picture.width != pc::kScreenWidth * scale || picture.height != pc::kScreenHeight * scale) {
        return "the picture is " + std::to_string(picture.width) + "x" +
               std::to_string(picture.height);
    }
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int want =
                screen[static_cast<std::size_t>(y / scale) * pc::kScreenWidth + x / scale];
            if (picture.index_at(x, y) != want) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       std::to_string(picture.index_at(x, y)) + ", not " + std::to_string(want);
            }
        }
    }
    return {};
}

std::vector<std::uint8_t> screen_of(const Framebuffer& fb) {
    return {fb.data(), fb.data() + pc::kScreenWidth * pc::kScreenHeight};
}

TEST(Capture, AnimatedPngHoldsEveryPictureForItsTimeInWholeBlocks) {
    pc::testing::TempFolder work("dorvalen-capture");
    const fs::path file = work.path() / "run.png";
    Framebuffer fb;
    std::vector<std::vector<std::uint8_t>> expected;
    {
        Capture capture(file, 3, 30);
        // What the program draws, and when the clock leaves each picture.
        fb.fill_rect(10, 10, 20, 30, solid(), 4);  // at 0: red, for 500 ms
        capture.picture(fb, 0);
        expected.push_back(screen_of(fb));
        fb.fill_rect(100, 50, 639, 60, solid(), 2);  // at 500: green, for 9 ms only
        capture.picture(fb, 500);
        fb.fill_rect(0, 470, 5, 479, solid(), 14);  // at 509, for 9 ms: shown from 500 on
        capture.picture(fb, 509);
        expected.push_back(screen_of(fb));
        fb.fill_rect(10, 10, 20, 30, solid(), 0);  // at 518 until 1000
        capture.picture(fb, 518);
        expected.push_back(screen_of(fb));
        capture.picture(fb, 700);          // nothing new
        fb.draw_line(0, 0, 639, 479, 15);  // at 1000, past a frame's longest time
        capture.picture(fb, 1000);
        expected.push_back(screen_of(fb));
        capture.write(80000);
    }
    std::vector<pc::testing::ApngFrame> frames;
    std::string error;
    ASSERT_TRUE(pc::testing::read_apng(file, frames, error)) << error;
    // The last picture lasts to the run's end and a second more, in frames a delay can carry.
    const std::vector<long long> times = {500, 18, 482, 65535, 80000 - 1000 + 1000 - 65535};
    const std::vector<int> shows = {0, 1, 2, 3, 3};
    ASSERT_EQ(frames.size(), times.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(frames[i].ms(), times[i]);
        EXPECT_EQ(block_fault(frames[i].picture, expected[shows[i]], 3), "");
    }
}

struct Edge {
    std::size_t first_sound = 0;  // the first sample that is not silence
    std::size_t after_sound = 0;  // the first sample of silence after it
};

// The first run of sound at or after `from`.
Edge sound_from(const std::vector<std::int16_t>& s, std::size_t from) {
    Edge e;
    e.first_sound = from;
    while (e.first_sound < s.size() && s[e.first_sound] == 0) ++e.first_sound;
    // Silence is a run of zeros longer than a wave's zero crossing.
    e.after_sound = e.first_sound;
    for (std::size_t zeros = 0; e.after_sound < s.size() && zeros < 8; ++e.after_sound) {
        zeros = s[e.after_sound] == 0 ? zeros + 1 : 0;
    }
    e.after_sound -= 8;
    return e;
}

double pitch(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, int rate) {
    int rises = 0;
    std::size_t first = 0, last = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (rises++ == 0) first = i;
            last = i;
        }
    }
    return rises < 2 ? 0
                     : (rises - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

TEST(Capture, WavSoundsEachToneFromItsMillisecondAtItsPitchAndVolume) {
    pc::testing::TempFolder work("dorvalen-capture");
    const fs::path file = work.path() / "run.wav";
    {
        Capture capture(file, 1, 30);
        capture.tone(100, 440);
        capture.tone(300, 0);
        capture.tone(350, 1000);
        capture.tone(450, 2500);  // a change of pitch, no gap
        capture.tone(600, 0);
        capture.write(700);
    }
    pc::testing::WavSound wav;
    std::string error;
    ASSERT_TRUE(pc::testing::read_wav(file, wav, error)) << error;
    ASSERT_EQ(wav.rate, 48000);
    constexpr std::size_t kMs = 48;
    constexpr std::size_t kRamp = pc::ToneGenerator::kRampSamples;
    EXPECT_EQ(wav.samples.size(), 700 * kMs + kRamp);

    const Edge first = sound_from(wav.samples, 0);
    EXPECT_LE(first.first_sound - 100 * kMs, 1u) << "the first tone starts late or early";
    EXPECT_LE(300 * kMs + kRamp - first.after_sound, 1u) << "its fade out ends elsewhere";
    EXPECT_NEAR(pitch(wav.samples, 120 * kMs, 280 * kMs, wav.rate), 440, 2);
    const Edge second = sound_from(wav.samples, first.after_sound);
    EXPECT_LE(second.first_sound - 350 * kMs, 1u);
    EXPECT_LE(600 * kMs + kRamp - second.after_sound, 1u);
    EXPECT_NEAR(pitch(wav.samples, 360 * kMs, 450 * kMs, wav.rate), 1000, 5);
    EXPECT_NEAR(pitch(wav.samples, 450 * kMs, 600 * kMs, wav.rate), 2500, 10);
    for (std::size_t i = second.after_sound; i < wav.samples.size(); ++i) {
        ASSERT_EQ(wav.samples[i], 0) << "sample " << i << " after the last fade out";
    }
    // The window's loudness: volume 30 of full scale, the wave's peak just below it.
    int loudest = 0;
    for (std::int16_t v : wav.samples) loudest = std::max(loudest, std::abs(int{v}));
    EXPECT_LE(loudest, 0.3 * 32767 + 1);
    EXPECT_GE(loudest, 0.9 * 0.3 * 32767);
}

TEST(Capture, AFileThatCannotBeWrittenIsOneLineAndStatusOneBeforeTheRun) {
    pc::testing::TempFolder work("dorvalen-capture");
    fs::create_directories(work.path() / "folder.png");
    struct Case {
        fs::path file;
        const char* says;
    } cases[] = {
        {work.path() / "missing" / "run.png", "No such file or directory"},
        {work.path() / "folder.png", "cannot be written"},
#ifndef DORVALEN_FFMPEG
        {work.path() / "run.webm", "libavformat-dev"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        try {
            Capture capture(c.file, 1, 30);
            ADD_FAILURE() << "the capture started";
        } catch (const pc::ProgramEnd& end) {
            EXPECT_EQ(end.status, 1);
            EXPECT_NE(end.message.find(c.file.string()), std::string::npos) << end.message;
            EXPECT_NE(end.message.find(c.says), std::string::npos) << end.message;
            EXPECT_EQ(end.message.find('\n'), std::string::npos) << end.message;
        }
    }
    EXPECT_FALSE(fs::exists(work.path() / "run.webm"));
}

TEST(Capture, ACaptureNotWrittenLeavesTheFileAsItWas) {
    pc::testing::TempFolder work("dorvalen-capture");
    const fs::path file = work.path() / "run.png";
    std::ofstream(file) << "before";
    {
        Capture capture(file, 1, 30);
        Framebuffer fb;
        fb.clear(3);
        capture.picture(fb, 10);
    }  // a run cut short: never written
    std::ifstream in(file);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "before");
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1);
}

}  // namespace
