// Captures of a whole game, rendered from a key script of docs/screens/ on the built package:
// each frame of the animated PNG is, block for block, the snapshot of the last moment it shows,
// and the WAV sounds each change of the sound log at its sample and pitch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rig/png_read.h"
#include "rig/process.h"
#include "rig/temp_folder.h"
#include "rig/wav_read.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(DORVALEN_SOURCE_DIR) / "docs" / "screens" / "game-round.keys";
// Sent to the program as the capture scale and used again to map captured pixels back to snapshot
// pixels, so both sides change together.
constexpr int kScale = 2;

// A drive with the game installed, as setup leaves it.
void make_drive(const fs::path& drive) {
    const fs::path dir = drive / "WINDOWS" / "Dorvalen";
    fs::create_directories(dir);
    const fs::path support = pc::testing::dist_dir() / "SUPPORT";
    // `copy_file` throws if its target exists, so the drive must be new; `play` deletes the old
    // one before each call.
    fs::copy_file(support / "EGAVGA.bgi", dir / "EGAVGA.BGI");
    fs::copy_file(support / "TRIP.chr", dir / "TRIP.CHR");
    // The temporary stream creates an empty file and closes it at once: the game starts with a
    // record file that holds nothing.
    std::ofstream(dir / "DATA.DAT").close();
}

// The installed game headless with the key script `keys` and `more` variables; its run.
pc::testing::ProgramRun play(const fs::path& work, const fs::path& keys,
                             std::vector<std::string> more) {
    const fs::path drive = work / "drive_c";
    // A test may play twice in one work folder, and both runs must start from the same drive or
    // their pictures could differ. Only `drive_c` goes; captures and snapshots kept beside it
    // survive.
    fs::remove_all(drive);
    make_drive(drive);
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "HOME=" + work.string(),
        "DORVALEN_VIDEO=headless",
        "DORVALEN_DRIVE_C=" + drive.string(),
        "DORVALEN_INPUT=" + keys.string(),
    };
    env.insert(env.end(), more.begin(), more.end());
    // Sanitizer settings are handed on only where the caller has them set; an unset variable is
    // left out instead of being passed empty.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    const fs::path support = pc::testing::dist_dir() / "SUPPORT";
    pc::testing::Process run(support / "GAME.EXE", support, env);
    // Returned by value, since `run` is destroyed here.
    return run.wait();
}

// `script` with a `shot NAME` at each of `shots` (milliseconds from the start, in order),
// after what the script does at the same moment.
std::string with_shots(const fs::path& script,
                       const std::vector<std::pair<long long, std::string>>& shots) {
    std::ifstream in(script);
    std::ostringstream out;
    // `now` is the script time already written out, and `next` the first shot not yet placed. Both
    // only move forward, which is why `shots` must be sorted by time.
    long long now = 0;
    std::size_t next = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string command;
        long long ms = 0;
        if (words >> command >> ms && command == "wait") {
            // Splits one wait around the shots that fall inside it. With `now` 100, a wait of 50
            // and a shot at 120, it writes wait 20, the shot, then wait 30. The sum `now + ms`
            // stays the same throughout, so the script's later keys keep their moments. The
            // comparison is strict: a shot at exactly 150 is left for the next wait, where it
            // follows a `wait 0` and so comes after the commands in between.
            for (; next < shots.size() && shots[next].first < now + ms; ++next) {
                out << "wait " << shots[next].first - now << "\nshot " << shots[next].second
                    << "\n";
                ms -= shots[next].first - now;
                now = shots[next].first;
            }
            now += ms;
            out << "wait " << ms << "\n";
            continue;
        }
        out << line << "\n";
    }
    // Shots at or past the end of the last wait are taken together at the script's end, with no
    // further waiting.
    for (; next < shots.size(); ++next) out << "shot " << shots[next].second << "\n";
    return out.str();
}

TEST(Capture, EachFrameOfAGameIsTheSnapshotOfItsLastMomentInWholeBlocks) {
    pc::testing::TempFolder work("dorvalen-capture");
    const fs::path capture = work.path() / "game.png";
    // The first run makes the animation. Its frame times then decide when the second run, of the
    // same script, takes its snapshots.
    const pc::testing::ProgramRun rendered =
        play(work.path(), kScript,
             {"DORVALEN_CAPTURE=" + capture.string(),
              "DORVALEN_CAPTURE_SCALE=" + std::to_string(kScale)});
    ASSERT_EQ(rendered.status, 0) << rendered.error_text;
    EXPECT_EQ(rendered.error_text, "");

    std::vector<long long> ends;
    std::string error;
    // Running total of the frame durations: frames of 100 and 50 ms give ends of 100 and 150.
    long long at = 0;
    ASSERT_TRUE(pc::testing::read_apng(
        capture, [&](const pc::testing::ApngFrame& f) { ends.push_back(at += f.ms()); }, error))
        << error;
    ASSERT_GT(ends.size(), 300u) << "the intro alone draws hundreds of pictures";
    // The last picture is held a second past the run's end, when no snapshot can be had.
    std::vector<std::pair<long long, std::string>> shots;
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
        // A frame stops showing at its end time, so its last moment is one millisecond before: a
        // frame ending at 100 is compared with the snapshot at 99.
        shots.push_back({ends[i] - 1, "frame-" + std::to_string(i)});
    }
    const fs::path keys = work.path() / "shots.keys";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program reads it.
    std::ofstream(keys) << with_shots(kScript, shots);
    const fs::path folder = work.path() / "shots";
    const pc::testing::ProgramRun shot =
        play(work.path(), keys, {"DORVALEN_SHOTS=" + folder.string()});
    ASSERT_EQ(shot.status, 0) << shot.error_text;

    std::size_t index = 0;
    // Every fault counts but only the first five are reported, so one early slip does not flood
    // the output with hundreds of frames.
    int faults = 0;
    ASSERT_TRUE(pc::testing::read_apng(
        capture,
        [&](const pc::testing::ApngFrame& f) {
            // Advanced before any return, so a frame that fails does not shift the numbers of
            // those after it.
            const std::size_t i = index++;
            const fs::path png = i + 1 < ends.size()
                                     ? folder / ("frame-" + std::to_string(i) + ".png")
                                     : folder / "exit.png";
            pc::testing::PngImage expected;
            std::string why;
            if (!pc::testing::read_png(png, expected, why)) {
                if (faults++ < 5) ADD_FAILURE() << why;
                return;
            }
            // Inside the callback an assertion leaves only the callback: the test is marked
            // failed, and this frame's pixels are not compared.
            ASSERT_EQ(f.picture.width, expected.width * kScale);
            for (int y = 0; y < f.picture.height; ++y) {
                for (int x = 0; x < f.picture.width; ++x) {
                    const pc::Rgb a = f.picture.rgb_at(x, y);
                    // Whole-number division maps each block to one snapshot pixel: at scale 2, x 4
                    // and 5 both read column 2.
                    const pc::Rgb b = expected.rgb_at(x / kScale, y / kScale);
                    if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
                    if (faults++ < 5) {
                        ADD_FAILURE() << "frame " << i << " (to " << ends[i] << " ms): pixel (" << x
                                      << ", " << y << ") differs from " << png;
                    }
                    // The first differing pixel ends the frame, so a frame adds at most one fault.
                    return;
                }
            }
        },
        error))
        << error;
    EXPECT_EQ(faults, 0);
}

// One line of the sound log: from `at_ms` on the speaker sounds at `hz`, and 0 means silence.
struct Change {
    long long at_ms;
    int hz;
};

TEST(Capture, TheWavSoundsEachChangeOfTheSoundLogAtItsSampleAndPitch) {
    pc::testing::TempFolder work("dorvalen-capture");
    const fs::path capture = work.path() / "game.wav";
    const fs::path log = work.path() / "sound.log";
    const pc::testing::ProgramRun rendered =
        play(work.path(), kScript,
             {"DORVALEN_CAPTURE=" + capture.string(), "DORVALEN_SOUND_LOG=" + log.string()});
    ASSERT_EQ(rendered.status, 0) << rendered.error_text;
    std::vector<Change> changes;
    std::ifstream in(log);
    for (Change c; in >> c.at_ms >> c.hz;) changes.push_back(c);
    ASSERT_GT(changes.size(), 10u);
    pc::testing::WavSound wav;
    std::string error;
    ASSERT_TRUE(pc::testing::read_wav(capture, wav, error)) << error;
    ASSERT_EQ(wav.rate, 48000);
    const std::vector<std::int16_t>& s = wav.samples;
    // Samples per millisecond at the 48000 rate asserted above.
    constexpr long long kMs = 48;
    constexpr long long kRamp = 96;  // the 2 ms fade in and out

    int previous = 0;
    long long previous_at = 0;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& c = changes[i];
        SCOPED_TRACE(std::to_string(c.at_ms) + " " + std::to_string(c.hz));
        const long long at = c.at_ms * kMs;
        // The stretch this change governs: up to the next change, or to the end of the sound for
        // the last one, and never past the samples.
        const long long until =
            std::min<long long>(i + 1 < changes.size() ? changes[i + 1].at_ms * kMs : s.size(),
                                static_cast<long long>(s.size()));
        ASSERT_LE(until, static_cast<long long>(s.size()));
        if (previous == 0 && c.hz > 0) {
            // Silence to the change, sound from it, to the sample.
            for (long long k = previous_at * kMs + kRamp + 1; k < at; ++k) {
                ASSERT_EQ(s[k], 0) << "sample " << k << " before the tone";
            }
            // A fade in may begin with a sample of 0, so the one after it may also mark the start.
            ASSERT_NE(s[at] != 0 || s[at + 1] != 0, false) << "the tone does not start at " << at;
        }
        if (c.hz == 0 && previous > 0) {
            // Walks back to the last sample that is not 0. For a stop at 10 ms, `at` is 480: the
            // search starts at 577, and the fade must reach at least 574.
            long long last = at + kRamp + 1;
            while (last > at && s[last] == 0) --last;
            EXPECT_GE(last, at + kRamp - 2) << "the fade out is cut short";
            for (long long k = at + kRamp + 1; k < until; ++k) {
                ASSERT_EQ(s[k], 0) << "sample " << k << " after the tone";
            }
        }
        // Pitch is measured only on tones longer than 40 ms, as a shorter one may hold too few
        // periods. Counting starts past the 2 ms ramp.
        if (c.hz > 0 && until - at > 40 * kMs) {
            int rises = 0;
            long long first = 0, last = 0;
            for (long long k = at + kRamp + 1; k < until; ++k) {
                if (s[k - 1] < 0 && s[k] >= 0) {
                    if (rises++ == 0) first = k;
                    last = k;
                }
            }
            ASSERT_GE(rises, 2);
            // Between the first and last rise lie `rises - 1` whole periods: 11 rises spanning
            // 1091 samples give 10 * 48000 / 1091, about 440 Hz. Two rises are required above, or
            // the span would be 0.
            const double hz = (rises - 1) * 48000.0 / static_cast<double>(last - first);
            EXPECT_NEAR(hz, c.hz, c.hz * 0.01 + 1);
        }
        previous = c.hz;
        previous_at = c.at_ms;
    }
}

#ifdef DORVALEN_FFMPEG
// The intro, and the quit confirmation answered YES.
constexpr const char* kIntro = "wait 14000\nkey 0\nwait 500\nkey Tab\nwait 500\nkey Enter\n";

// The lossless videos, decoded by FFmpeg's own program: 60 pictures a second, each the
// snapshot of its moment, and the last one held a second past the end.
TEST(Capture, EachPictureOfALosslessVideoIsTheSnapshotOfItsMoment) {
    pc::testing::TempFolder work("dorvalen-capture");
    const fs::path keys = work.path() / "intro.keys";
    std::ofstream(keys) << kIntro;
    // The sum of the waits in `kIntro`, 14000 + 500 + 500; the two must change together.
    constexpr long long kEnd = 15000;  // the run's end: the last key
    std::vector<std::pair<long long, std::string>> shots;
    // Picture n shows over the millisecond from n * 1000 / 60 on: what a snapshot at its end
    // shows (one at its start comes before what the program draws in it).
    for (long long n = 0; n * 1000 / 60 + 1 < kEnd; ++n) {
        shots.push_back({n * 1000 / 60 + 1, "at-" + std::to_string(n)});
    }
    const fs::path with = work.path() / "shots.keys";
    std::ofstream(with) << with_shots(keys, shots);
    const fs::path folder = work.path() / "shots";
    const pc::testing::ProgramRun shot =
        play(work.path(), with, {"DORVALEN_SHOTS=" + folder.string()});
    ASSERT_EQ(shot.status, 0) << shot.error_text;

    for (const char* kind : {"webm", "mkv"}) {
        SCOPED_TRACE(kind);
        const fs::path video = work.path() / (std::string("intro.") + kind);
        const pc::testing::ProgramRun rendered =
            play(work.path(), keys, {"DORVALEN_CAPTURE=" + video.string()});
        ASSERT_EQ(rendered.status, 0) << rendered.error_text;
        // Passthrough keeps FFmpeg from repeating or dropping pictures to even out the rate, so
        // the count below is that of the file itself. The output is bare RGB bytes, one picture
        // after another.
        const std::string command = "ffmpeg -v error -i '" + video.string() +
                                    "' -an -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -";
        // Owning the pipe this way closes it even when an assertion leaves the test early.
        std::unique_ptr<FILE, int (*)(FILE*)> decoded(popen(command.c_str(), "r"), pclose);
        ASSERT_TRUE(decoded);
        // Exactly one 640 by 480 picture at three bytes a pixel, so each full read is one picture
        // and a short read ends the loop.
        std::vector<std::uint8_t> frame(640 * 480 * 3);
        long long n = 0;
        int faults = 0;
        while (std::fread(frame.data(), 1, frame.size(), decoded.get()) == frame.size()) {
            const long long at = n * 1000 / 60;
            // The same limit as in the loop that made the shots: pictures from 900 on have no
            // snapshot of their own and must show the exit picture.
            const fs::path png =
                at + 1 < kEnd ? folder / ("at-" + std::to_string(n) + ".png") : folder / "exit.png";
            ++n;
            pc::testing::PngImage expected;
            std::string error;
            ASSERT_TRUE(pc::testing::read_png(png, expected, error)) << error;
            if (expected.rgb != frame && faults++ < 5) {
                std::size_t differ = 0;
                for (std::size_t i = 0; i < frame.size(); ++i)
                    differ += expected.rgb[i] != frame[i];
                ADD_FAILURE() << "picture " << n - 1 << " (" << at << " ms) is not " << png << ": "
                              << differ << " bytes differ";
            }
        }
        // 15 seconds of play and the held second, at 60 a second: 960 pictures. This also catches
        // a video that decodes to nothing, which the loop alone would pass.
        EXPECT_EQ(n, (kEnd + 1000) * 60 / 1000) << "pictures in the video";
        EXPECT_EQ(faults, 0);
    }
}
#endif

}  // namespace
