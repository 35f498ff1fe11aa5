// Recording a session: the key script written on the program's own clock replays on the
// virtual clock exactly as the session ran, whatever the host's timing; the stamping rules, a
// row each; its lines.
#include "backends/input/recorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "backends/backend.h"
#include "backends/headless/headless_backend.h"
#include "rig/temp_folder.h"
#include "settings/settings.h"

namespace {

using pc::Backend;
using pc::Framebuffer;
using pc::KeyQueue;

std::string read_file(const std::filesystem::path& path) {
    // Binary, so that line ends and shot files compare byte for byte. A file that cannot be opened
    // reads as an empty string and not as an error, so a missing file shows up as a difference.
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
    // Each look moves the time on by 0 to 3 ms and returns the new time, so two looks in a row may
    // differ and the clock does not run backwards.
    std::uint64_t now_ms() override { return t_ += rng_() % 4; }
    // Taking the later of the two keeps a deadline that has already passed from turning the clock
    // back. The 0 to 4 ms of lateness come on top.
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
    // The choices come from this generator in a fixed order, so two runs with one seed part ways
    // only if a key arrives at a different step. That is what makes the log a test of the timing.
    std::mt19937 rng(seed);
    std::vector<std::string> log;
    // Takes the front key without testing for one, so the callers must make sure that the queue is
    // not empty.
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
                    // There is no second test for a key after the wait, so this relies on
                    // wait_for_key returning only with one in the queue, or leaving by an
                    // exception.
                    if (keys.empty()) backend.wait_for_key();
                    if (read(step) == 'Z') return log;
                    break;
                case 2:
                case 3: {
                    // About a third of the delays last 0 or 1 ms, the rest 0 to 39. The shortest
                    // ones matter because calls then fall on the same moment of the program's
                    // clock.
                    std::uint64_t ms = rng() % 3 == 0 ? rng() % 2 : rng() % 40;
                    backend.wait_until(backend.now_ms() + ms, ms);
                    break;
                }
                default:
                    // The place and the colour follow from the step: step 641 draws at 1,1 in
                    // colour 12. Colour 0 is not used, so equal screens mean that the same steps
                    // drew.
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
        // At least a third of the waits are 0, which puts several events at one moment.
        script += "wait " + std::to_string(rng() % 3 == 0 ? 0 : rng() % 60) + "\n";
        switch (rng() % 6) {
            case 0:
                // The number makes each shot's file name unique, so the shots of two runs can be
                // paired by name.
                script += "shot s" + std::to_string(i) + "\n";
                break;
            case 1:
                script += "key Left\n";
                break;
            case 2:
                script += "byte 130 7\n";
                break;
            default:
                script += "key " + std::string(1, static_cast<char>('a' + i % 26)) + "\n";
        }
    }
    // The other keys are lower-case letters, Left and two byte values, so this is the one 'Z',
    // which ends the program. It comes 500 ms after the last of them.
    return script + "wait 500\nkey Z\n";
}

struct Outcome {
    std::vector<std::string> log;
    std::vector<std::uint8_t> screen;
};

// Without a host, as the replay passes nullptr, the backend is left to its own clock. The backend
// is declared after the screen and the queue and so goes before them. The pixels are copied out
// because the screen goes when the function returns.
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

// For each of 25 seeds, a session runs on the busy host and records itself; the recording then
// serves as the key script of a second run with the same program seed. Logs, screens and shots
// must be equal, though the second run has none of the host's delays.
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
        // 90 is the code of 'Z'. A log that ends this way shows that the program read its last
        // key, and was not cut short by a ProgramEnd, which would log "end" and a status.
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
            // The twin is looked up by name in the replay's folder. One that was not taken reads
            // as empty and so differs from a shot that has content.
            EXPECT_EQ(read_file(twin), read_file(entry.path()))
                << "seed " << seed << ": shot " << entry.path().filename();
        }
        // Without a shot the loop above would compare nothing and still pass.
        EXPECT_GT(shots, 0) << "seed " << seed;
        // A replay on the virtual clock records itself line for line.
        EXPECT_EQ(read_file(*replay.record_file), replay.script_text) << "seed " << seed;
    }
}

// One step of a program's calls as the recorder sees them: a call begins (at host time
// `host`, a delay of `length`), a key or a shot comes at host time `host` (`wanted`: the moment
// a key script wants it at) and is stamped `expected` (none: held for a later call), the call
// ends.
struct RecorderStep {
    // One flat struct for all four kinds: Begin uses call, host and length, Key and Shot use host,
    // expected and wanted, End uses none of them. The defaults let the helpers below leave out
    // what their kind does not need.
    enum Kind { Begin, Key, Shot, End } kind;
    pc::Recorder::Call call = pc::Recorder::Call::KeyTest;
    std::uint64_t host = 0;
    std::uint64_t length = 0;
    std::optional<std::uint64_t> expected = std::nullopt;
    std::optional<std::uint64_t> wanted = std::nullopt;
};

RecorderStep begin(pc::Recorder::Call call, std::uint64_t host, std::uint64_t length = 0) {
    return {RecorderStep::Begin, call, host, length};
}
RecorderStep key(std::uint64_t host, std::optional<std::uint64_t> expected,
                 std::optional<std::uint64_t> wanted = std::nullopt) {
    // The empty call and the 0 length merely fill the places in front of `expected`. They are not
    // read for a key.
    return {RecorderStep::Key, {}, host, 0, expected, wanted};
}
RecorderStep shot(std::uint64_t host, std::optional<std::uint64_t> expected) {
    return {RecorderStep::Shot, {}, host, 0, expected};
}
RecorderStep end() { return {RecorderStep::End}; }

struct RecorderRule {
    const char* rule;  // the sentence of recorder.h
    std::vector<RecorderStep> steps;
    std::uint64_t clock;  // the program's clock after the steps
};

// The host times start near 1000 and the program's clock at 0, so the two cannot be mixed up
// unnoticed. A delay of 20 begun at 1000 stamps a key from 1007 with 7, and one from 1050 with 19,
// the delay's last moment. A key wait begun at 1000 stamps a key from 1030 with 30.
TEST(Recording, StampsEachKeyAndShotForTheCallThatAReplayHandsItOverIn) {
    using Call = pc::Recorder::Call;
    // An empty stamp means that the event is not handed over in this call. The rule on a second
    // key test shows what follows: the key held at moment 0 gets 1 in the next delay, since moment
    // 0 has had its test.
    constexpr auto kHeld = std::nullopt;
    const RecorderRule rules[] = {
        {"A key test hands over what was there when it looked, at the program's clock",
         {begin(Call::Delay, 1000, 40), end(), begin(Call::KeyTest, 1043), key(1045, 40), end()},
         40},
        {"A second key test at one moment of the program's clock takes nothing",
         {begin(Call::KeyTest, 1000), end(), begin(Call::KeyTest, 1001), key(1001, kHeld), end(),
          begin(Call::Delay, 1002, 10), key(1002, 1)},
         0},
        {"A delay hands over what came during it, at the moment it came",
         {begin(Call::Delay, 1000, 20), key(1007, 7), key(1012, 12), end()},
         20},
        {"What comes after a delay's deadline, before it returns, takes the delay's last moment",
         {begin(Call::Delay, 1000, 20), key(1050, 19), end()},
         20},
        {"A delay of 0 leaves the clock where it was, and the next call at that moment takes "
         "nothing",
         {begin(Call::Delay, 1000, 0), end(), begin(Call::KeyTest, 1001), key(1001, kHeld), end()},
         0},
        {"A delay moves the clock to its end",
         {begin(Call::Delay, 1000, 20), end(), begin(Call::Delay, 1030, 5), end()},
         25},
        {"A key wait ends with its first keys, at the moment they came",
         {begin(Call::KeyTest, 1000), end(), begin(Call::KeyWait, 1000), key(1030, 30), end()},
         30},
        {"What comes with a key wait's first keys shares their moment",
         {begin(Call::KeyWait, 1000), key(1030, 30), key(1031, 30), shot(1032, kHeld), end()},
         30},
        {"A key wait moves the clock to its keys' moment",
         {begin(Call::KeyWait, 1000), key(1030, 30), end(), begin(Call::Delay, 1040, 5), end()},
         35},
        {"A shot that follows keys in the same key test or key wait is held back",
         {begin(Call::KeyTest, 1000), key(1000, 0), shot(1001, kHeld), end(),
          begin(Call::KeyWait, 1002), key(1010, 8), shot(1010, kHeld), end()},
         8},
        {"In a delay, a shot that follows keys is handed over in the same delay",
         {begin(Call::Delay, 1000, 20), key(1005, 5), shot(1006, 6), end()},
         20},
        {"A held-back shot keeps the next call's floor: that call takes it at the same moment",
         {begin(Call::KeyTest, 1000), key(1000, 0), shot(1000, kHeld), end(),
          begin(Call::KeyTest, 1001), shot(1001, 0), end()},
         0},
        {"An event that a key script wants at a moment takes that moment in a delay; after a key "
         "wait's first keys, one wanted later than they came waits for a later call",
         {begin(Call::Delay, 1000, 20), key(1001, 12, 12), end(), begin(Call::KeyWait, 1030),
          key(1030, 30, 30), key(1030, kHeld, 31), key(1030, 30, 29), end()},
         30},
    };
    for (const RecorderRule& rule : rules) {
        SCOPED_TRACE(rule.rule);
        // A new recorder for each rule, so its clock starts at 0 again, and without a file, since
        // the stamps and the clock are all that is checked.
        pc::Recorder recorder(std::nullopt, "test");
        for (std::size_t i = 0; i < rule.steps.size(); ++i) {
            const RecorderStep& step = rule.steps[i];
            switch (step.kind) {
                case RecorderStep::Begin:
                    recorder.begin(step.call, step.host, step.length);
                    break;
                case RecorderStep::Key:
                case RecorderStep::Shot: {
                    const bool is_shot = step.kind == RecorderStep::Shot;
                    std::optional<std::uint64_t> got =
                        recorder.stamp(is_shot, step.host, step.wanted);
                    EXPECT_EQ(got, step.expected) << "step " << i;
                    // A held event has no moment to be written at. The break leaves the switch,
                    // and the rule's remaining steps still run.
                    if (!got) break;
                    if (is_shot) {
                        recorder.shot(*got, "s");
                    } else {
                        const std::uint8_t code = 'a';
                        recorder.keys(*got, std::span(&code, 1));
                    }
                    break;
                }
                case RecorderStep::End:
                    recorder.end();
                    break;
            }
        }
        // A call that has not ended has not moved the clock: the rule on a second key test leaves
        // its delay of 10 open, and 0 is expected.
        EXPECT_EQ(recorder.now(), rule.clock);
    }
}

// The recording must use the script's own key names where there are any and codes elsewhere. The
// byte and text lines have no wait between them, so their codes share a moment and come back as
// one line, 130 0 97 32 98.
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
            // The loop has no exit of its own. Once the script has run out of keys, wait_for_key
            // ends the program with status 3, and the exception leads out.
            for (;; ++read) {
                if (keys.empty()) backend.wait_for_key();
                keys.pop_front();
            }
        } catch (const pc::ProgramEnd& end) {
            EXPECT_EQ(end.status, 3);
        }
        // Read while the backend still exists: the lines are in the file by now, but not yet
        // "end". The closing brace below destroys the backend, and the last check finds the line
        // added.
        EXPECT_EQ(read_file(*settings.record_file), lines);
    }
    // Codes and not key names are counted: the byte and text lines give 5, and 7, #, Space and Esc
    // one each, which leaves 4 for Up and F12.
    EXPECT_EQ(read, 13);
    // The session's end is the recording's last line.
    EXPECT_EQ(read_file(*settings.record_file), lines + "end\n");
}

// Both cases must fail in the backend's constructor, before a program could run, with a ProgramEnd
// that carries the status and the full message.
TEST(Recording, ARecordingThatCannotBeWrittenEndsTheStart) {
    pc::testing::TempFolder dir("dorvalen-record");
    struct Case {
        std::filesystem::path file;
        std::string drive;
        int status;
        std::string message;
    };
    // The folder "missing" is not created, so opening a file in it fails for the system's own
    // reason, which the message repeats.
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
            // Reached only if the constructor did not throw. Without it, a backend that started
            // would pass the test unnoticed.
            ADD_FAILURE() << "the backend started: " << c.message;
        } catch (const pc::ProgramEnd& end) {
            EXPECT_EQ(end.status, c.status);
            EXPECT_EQ(end.message, c.message);
        }
    }
    // The second case names a folder that exists, so the file could have been created there. A
    // rejected drive setting must leave none behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "session.keys"));
}

}  // namespace
