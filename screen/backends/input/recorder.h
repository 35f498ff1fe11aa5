// A session written down as a key script (DORVALEN_RECORD), on the program's own clock.
//
// The clock of a recording is the sum of the program's delays and key waits, the clock a
// headless replay runs on. Each key and shot is stamped so that a replay hands it over in the
// very call of the program that got it during the session: a delay gets what came during it, a
// key test what was there when it looked, a key wait what ended it. Input that a replay could
// only hand over earlier than the session did (a key that comes while the program tests for
// keys a second time at one moment of its clock) waits for the program's next call that can
// take it. So the replay's program makes the same choices, draws the same screens and sounds
// the same tones, by construction.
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
    std::uint64_t call_end_ = 0;              // a delay's end on the program's clock
    std::optional<std::uint64_t> keys_at_;  // keys were handed over in this call, at this stamp
    bool stopped_ = false;                  // a shot after those keys waits for the next call
};

}  // namespace pc
