// A session written down as a key script (DORVALEN_RECORD), on the program's own clock.
//
// The clock of a recording is the sum of the program's delays and key waits, the clock a
// headless replay runs on. Each key and shot is stamped so that a replay hands it over in the
// very call of the program that got it during the session; so the replay's program makes the
// same choices, draws the same screens and sounds the same tones, by construction. The rules
// (tests/screen/recorder_test.cpp holds a row for each):
// - A key test hands over what was there when it looked, at the program's clock.
// - A second key test at one moment of the program's clock takes nothing: what comes then
//   waits for the program's next call that can take it, as a replay could only hand it over
//   earlier than the session did.
// - A delay hands over what came during it, at the moment it came.
// - What comes after a delay's deadline, before it returns, takes the delay's last moment.
// - A delay of 0 leaves the clock where it was, and the next call at that moment takes nothing.
// - A delay moves the clock to its end.
// - A key wait ends with its first keys, at the moment they came.
// - What comes with a key wait's first keys shares their moment.
// - A key wait moves the clock to its keys' moment.
// - A shot that follows keys in the same key test or key wait is held back for the program's
//   next call, which a replay reaches only after the program has acted on them.
// - In a delay, a shot that follows keys is handed over in the same delay.
// - A held-back shot keeps the next call's floor: that call takes it at the same moment.
// - An event that a key script wants at a moment takes that moment in a delay; after a key
//   wait's first keys, one wanted later than they came waits for a later call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace pc {

class Recorder {
  public:
    // What the program is doing while the host's input arrives.
    enum class Call { KeyTest, Delay, KeyWait };

    // Opens `file` and writes its heading, with the line `drive DRIVE` when `drive` is not
    // empty (what the launcher saw of drive C: as the session began); throws ProgramEnd
    // (status 1) when it cannot, (status 2) for a drive that is no drive line's. Without a
    // file it only keeps the clock.
    Recorder(const std::optional<std::filesystem::path>& file, const std::string& title,
             const std::string& drive = "");
    // Ends the recording with `end`: the session ended there, so its replay ends there too
    // with status 0. A session that is killed leaves none.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The backend begins to serve a call of the program at host time `host_ms`; `delay_ms` is
    // a delay's length.
    void begin(Call call, std::uint64_t host_ms, std::uint64_t delay_ms = 0);
    // The stamp of keys (or a shot) handed over at host time `host_ms` in the call begun;
    // nothing when a replay could not hand them over in this call: they wait for a later one.
    // A script's event `wanted` at a time of the program's clock keeps it where it can.
    std::optional<std::uint64_t> stamp(bool shot, std::uint64_t host_ms,
                                       std::optional<std::uint64_t> wanted = std::nullopt);
    // The latest time of the program's clock that a replay hands over by host time `host_ms`
    // in the call begun.
    std::uint64_t reach(std::uint64_t host_ms) const;
    // The host time at which a key wait reaches `at` on the program's clock.
    std::uint64_t host_time_of(std::uint64_t at) const {
        return call_host_ms_ + (at > now_ ? at - now_ : 0);
    }
    // Keys or a shot were handed over at `stamp`, as stamp() gave it.
    void keys(std::uint64_t stamp, std::span<const std::uint8_t> codes);
    void shot(std::uint64_t stamp, const std::string& name);
    // The call is over.
    void end();
    // A shot that the run's end takes, after the program's last call.
    void final_shot(const std::string& name) { shot(std::max(now_, last_), name); }

    // The program's clock.
    std::uint64_t now() const { return now_; }

  private:
    void write_line(std::uint64_t stamp, const std::string& text);

    std::filesystem::path file_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out_{nullptr, &std::fclose};
    bool failed_ = false;

    std::uint64_t now_ = 0;    // the program's clock
    std::uint64_t floor_ = 0;  // the earliest stamp that no call since the last line would take
    std::uint64_t last_ = 0;   // stamp of the last line written

    Call call_ = Call::KeyTest;
    std::uint64_t call_host_ms_ = 0;
    std::uint64_t call_end_ = 0;            // a delay's end on the program's clock
    std::optional<std::uint64_t> keys_at_;  // keys were handed over in this call, at this stamp
    bool stopped_ = false;                  // a shot after those keys waits for the next call
};

}  // namespace pc
