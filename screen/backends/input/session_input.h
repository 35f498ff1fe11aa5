// What the window hands the program: the player's keys and Ctrl+F5 pictures, and a recording
// played back (DORVALEN_INPUT) at its real pace, all on the program's own clock. While the
// session is recorded (DORVALEN_RECORD), the player's input waits for a call of the program
// that a replay can hand it over in; a play-back follows its script's clock as a replay does,
// so the player sees what the replay shows. The player's first key ends a play-back; from
// then on the player plays on from where it stood.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/input/key_script.h"
#include "backends/input/recorder.h"

namespace pc {

class SessionInput {
  public:
    // Takes a picture, named `name` for a play-back's shot or empty for Ctrl+F5; gives the
    // name it was saved under (the recording's shot line), or empty when it was not saved.
    using TakeShot = std::function<std::string(const std::string& name)>;

    // Reads the play-back script and opens the recording of `settings`; throws ProgramEnd
    // (status 2 for a bad script, 1 for a recording that cannot be written).
    SessionInput(const Settings& settings, KeyQueue& keys, TakeShot take_shot);

    // A call of the program begins at host time `host_ms` (a delay of `delay_ms`), or ends.
    void begin(Recorder::Call call, std::uint64_t host_ms, std::uint64_t delay_ms = 0);
    void end(std::uint64_t host_ms);

    // Where the keyboard's codes go; arrived() after each event hands them on.
    KeyQueue& player_keys() { return player_keys_; }
    // The player's keys have arrived (a play-back ends, swallowing the key that ends it).
    void arrived();
    // The player pressed Ctrl+F5.
    void screenshot_asked();
    // Hands over what may go to the program at host time `host_ms`.
    void release(std::uint64_t host_ms);
    // The host time at which a play-back has its next key for the call under way.
    std::optional<std::uint64_t> next_due_ms() const;
    bool playing_back() const { return next_ < script_.size(); }

  private:
    struct Arrival {
        std::vector<std::uint8_t> codes;  // empty: Ctrl+F5
    };
    // The play-back's events due by now, handed over as a replay does.
    void release_script(std::uint64_t host_ms);
    // The player's input, as the recording lets it go.
    void release_player(std::uint64_t host_ms);

    KeyQueue& keys_;
    TakeShot take_shot_;
    Recorder clock_;
    bool gated_;  // the player's input waits for calls that a replay hands it over in
    std::vector<ScriptEvent> script_;
    std::size_t next_ = 0;
    KeyQueue player_keys_;
    std::deque<Arrival> arrivals_;
};

}  // namespace pc
