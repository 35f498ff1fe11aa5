// Recording a session: the key script written on the program's own clock replays on the
// virtual clock exactly as the session ran, whatever the host's timing; its lines.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "backends/backend.h"
#include "backends/headless/headless_backend.h"
#include "backends/input/recorder.h"
#include "settings/settings.h"
#include "rig/temp_folder.h"

namespace {

using pc::Backend;
using pc::Framebuffer;
using pc::KeyQueue;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A host that is slow and late in its own way: every look at the clock costs up to 3 ms of
// the program's computing, every sleep wakes up to 4 ms late.
class BusyHost : public pc::HostClock {
public:
    explicit BusyHost(unsigned seed) : rng_(seed) {}
    std::uint64_t now_ms() override { return t_ += rng_() % 4; }
    void sleep_until(std::uint64_t ms) override { t_ = std::max(t_, ms) + rng_() % 5; }

private:
    std::mt19937 rng_;
    std::uint64_t t_ = 0;
};

// A program that tests for keys, waits for them, delays and draws, choosing by a seeded
// generator and by the keys it reads, never by time. It logs each key with the step that read
// it, and ends once it has read 'Z'.
std::vector<std::string> run_program(Backend& backend, KeyQueue& keys, Framebuffer& fb,
                                     unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> log;
    auto read = [&](int step) {
        int code = keys.front();
        keys.pop_front();
        log.push_back(std::to_string(step) + ":" + std::to_string(code));
        return code;
    };
    try {
        for (int step = 0;; ++step) {
            switch (rng() % 5) {
                case 0:
                    backend.poll();
                    if (!keys.empty() && read(step) == 'Z') return log;
                    break;
                case 1:
                    if (keys.empty()) backend.wait_for_key();
                    if (read(step) == 'Z') return log;
                    break;
                case 2:
                case 3: {
                    std::uint64_t ms = rng() % 3 == 0 ? rng() % 2 : rng() % 40;
                    backend.wait_until(backend.now_ms() + ms, ms);
                    break;
                }
                default:
                    fb.plot(step % pc::kScreenWidth, step / pc::kScreenWidth % 480, step % 15 + 1);
                    break;
            }
        }
    } catch (const pc::ProgramEnd& end) {
        log.push_back("end " + std::to_string(end.status));
    }
    return log;
}

// Keys at random moments, shots among them, all well within what the program reads.
std::string host_script(unsigned seed) {
    std::mt19937 rng(seed);
    std::string script;
    for (int i = 0; i < 120; ++i) {
        script += "wait " + std::to_string(rng() % 3 == 0 ? 0 : rng() % 60) + "\n";
        switch (rng() % 6) {
            case 0: script += "shot s" + std::to_string(i) + "\n"; break;
            case 1: script += "key Left\n"; break;
            case 2: script += "byte 130 7\n"; break;
            default: script += "key " + std::string(1, static_cast<char>('a' + i % 26)) + "\n";
        }
    }
    return script + "wait 500\nkey Z\n";
}

struct Outcome {
    std::vector<std::string> log;
    std::vector<std::uint8_t> screen;
};

Outcome run_headless(const pc::Settings& settings, std::unique_ptr<pc::HostClock> host,
                 unsigned seed) {
    Framebuffer fb;
    KeyQueue keys;
    pc::HeadlessBackend backend(settings, fb, keys, std::move(host));
    Outcome run;
    run.log = run_program(backend, keys, fb, seed);
    backend.run_ended(true);
    run.screen.assign(fb.data(), fb.data() + pc::kScreenWidth * pc::kScreenHeight);
    return run;
}

TEST(Recording, ABusyRealClockSessionReplaysExactlyOnTheVirtualClock) {
    for (unsigned seed = 1; seed <= 25; ++seed) {
        pc::testing::TempFolder dir("dorvalen-record");
        pc::Settings session;
        session.video = pc::Settings::Video::Headless;
        session.real_clock = true;
        session.script_text = host_script(seed);
        session.shots_dir = dir.path() / "session";
        session.record_file = dir.path() / "recording.keys";
        session.title = "test";
        std::filesystem::create_directories(*session.shots_dir);
        Outcome recorded = run_headless(session, std::make_unique<BusyHost>(seed), seed);
        ASSERT_TRUE(recorded.log.back().ends_with(":90")) << "seed " << seed << ": the session "
                                                          << "ended with " << recorded.log.back();

        pc::Settings replay = session;
        replay.real_clock = false;
        replay.script_text = read_file(*session.record_file);
        replay.shots_dir = dir.path() / "replay";
        replay.record_file = dir.path() / "again.keys";
        std::filesystem::create_directories(*replay.shots_dir);
        Outcome replayed = run_headless(replay, nullptr, seed);

        EXPECT_EQ(replayed.log, recorded.log) << "seed " << seed << "\n" << replay.script_text;
        EXPECT_TRUE(replayed.screen == recorded.screen) << "seed " << seed;
        int shots = 0;
        for (const auto& entry : std::filesystem::directory_iterator(*session.shots_dir)) {
            ++shots;
            std::filesystem::path twin = *replay.shots_dir / entry.path().filename();
            EXPECT_EQ(read_file(twin), read_file(entry.path()))
                << "seed " << seed << ": shot " << entry.path().filename();
        }
        EXPECT_GT(shots, 0) << "seed " << seed;
        // A replay on the virtual clock records itself line for line.
        EXPECT_EQ(read_file(*replay.record_file), replay.script_text) << "seed " << seed;
    }
}

TEST(Recording, KeysAreWrittenByTheirScriptNames) {
    pc::testing::TempFolder dir("dorvalen-record");
    pc::Settings settings;
    settings.video = pc::Settings::Video::Headless;
    settings.real_clock = false;
    settings.title = "GAME";
    settings.script_text =
        "key Up 7 # Space Esc\nwait 40\nbyte 130 0\ntext a b\nwait 2\nshot one\nkey F12\n";
    settings.record_file = dir.path() / "session.keys";
    settings.record_drive = "installed session-records.dat";
    Framebuffer fb;
    KeyQueue keys;
    const std::string lines =
        "# GAME, keys on the program's clock (ms)\ndrive installed session-records.dat\n"
        "key Up 7 # Space Esc\nwait 40\nbyte 130 0 97 32 98\nwait 2\nshot one\nkey F12\n";
    int read = 0;
    {
        pc::HeadlessBackend backend(settings, fb, keys);
        try {
            for (;; ++read) {
                if (keys.empty()) backend.wait_for_key();
                keys.pop_front();
            }
        } catch (const pc::ProgramEnd& end) {
            EXPECT_EQ(end.status, 3);
        }
        EXPECT_EQ(read_file(*settings.record_file), lines);
    }
    EXPECT_EQ(read, 13);
    // The session's end is the recording's last line.
    EXPECT_EQ(read_file(*settings.record_file), lines + "end\n");
}

TEST(Recording, ARecordingThatCannotBeWrittenEndsTheStart) {
    pc::testing::TempFolder dir("dorvalen-record");
    struct Case {
        std::filesystem::path file;
        std::string drive;
        int status;
        std::string message;
    };
    const std::filesystem::path missing = dir.path() / "missing/session.keys";
    const Case cases[] = {
        {missing, "", 1,
         "recording " + missing.string() + " cannot be written: No such file or directory"},
        {dir.path() / "session.keys", "kept ../r.dat", 2,
         "DORVALEN_RECORD_DRIVE is 'kept ../r.dat': drive needs installed or new, and a file "
         "name without a folder"},
    };
    for (const Case& c : cases) {
        pc::Settings settings;
        settings.video = pc::Settings::Video::Headless;
        settings.record_file = c.file;
        settings.record_drive = c.drive;
        Framebuffer fb;
        KeyQueue keys;
        try {
            pc::HeadlessBackend backend(settings, fb, keys);
            ADD_FAILURE() << "the backend started: " << c.message;
        } catch (const pc::ProgramEnd& end) {
            EXPECT_EQ(end.status, c.status);
            EXPECT_EQ(end.message, c.message);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "session.keys"));
}

}  // namespace
