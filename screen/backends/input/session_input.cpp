/*
 * Merges two sources of input, the play-back script and the player's own arrivals, into the
 * program's key queue. begin() opens a call on the recording clock and releases what is due, and
 * end() releases once more before closing it. Both sources ask that clock for a stamp; when it
 * refuses one, the event keeps its place for a later call.
 */
#include "backends/input/session_input.h"

#include "backends/input/key_script.h"
#include "settings/settings.h"

namespace pc {

SessionInput::SessionInput(const Settings& settings, KeyQueue& keys, TakeShot take_shot)
    : keys_(keys),
      take_shot_(std::move(take_shot)),
      clock_(settings.record_file, settings.title, settings.record_drive),
      gated_(settings.record_file.has_value()) {
    if (!settings.input_script) return;
    try {
        parse_key_script(read_key_script_file(*settings.input_script), 0, script_);
    } catch (const ScriptError& error) {
        throw ProgramEnd{2, settings.input_script->string() + ":" + std::to_string(error.line) +
                                ": " + error.what};
    }
}

void SessionInput::begin(Recorder::Call call, std::uint64_t host_ms, std::uint64_t delay_ms) {
    clock_.begin(call, host_ms, delay_ms);
    release(host_ms);
}

void SessionInput::end(std::uint64_t host_ms) {
    // A delay hands over all that its replay hands over before its end.
    release(host_ms);
    clock_.end();
}

void SessionInput::arrived() {
    // An empty batch must not be queued, since an arrival without codes stands for Ctrl+F5.
    if (player_keys_.empty()) return;
    if (playing_back()) {
        // The key that ends a play-back only ends it.
        next_ = script_.size();
        player_keys_.clear();
        return;
    }
    arrivals_.push_back({{player_keys_.begin(), player_keys_.end()}});
    player_keys_.clear();
}

void SessionInput::screenshot_asked() { arrivals_.push_back({}); }

void SessionInput::release(std::uint64_t host_ms) {
    // While a play-back runs, the player's input is no more than Ctrl+F5.
    release_script(host_ms);
    release_player(host_ms);
}

void SessionInput::release_script(std::uint64_t host_ms) {
    const std::uint64_t reach = clock_.reach(host_ms);
    std::vector<std::uint8_t> codes;
    std::uint64_t codes_at = 0;
    auto hand_codes = [&] {
        if (codes.empty()) return;
        keys_.insert(keys_.end(), codes.begin(), codes.end());
        clock_.keys(codes_at, codes);
        codes.clear();
    };
    while (next_ < script_.size() && script_[next_].at_ms <= reach) {
        const ScriptEvent& event = script_[next_];
        const bool shot = event.kind == ScriptEvent::Kind::Shot;
        // Keys gathered so far go first, so the clock knows of them when it judges whether the
        // shot must wait.
        if (shot) hand_codes();
        std::optional<std::uint64_t> at = clock_.stamp(shot, host_ms, event.at_ms);
        if (!at) break;
        if (shot) {
            std::string name = take_shot_(event.name);
            if (!name.empty()) clock_.shot(*at, name);
        } else {
            // Codes sharing a stamp go out as one batch: stamps 100, 100, 140 give two codes at
            // 100, then one at 140.
            if (!codes.empty() && *at != codes_at) hand_codes();
            codes.push_back(event.code);
            codes_at = *at;
        }
        ++next_;
    }
    hand_codes();
}

void SessionInput::release_player(std::uint64_t host_ms) {
    while (!arrivals_.empty()) {
        Arrival& arrival = arrivals_.front();
        const bool shot = arrival.codes.empty();
        std::optional<std::uint64_t> at;
        if (gated_) {
            at = clock_.stamp(shot, host_ms);
            // The arrival stays at the front, so later ones cannot overtake it.
            if (!at) return;
        }
        if (shot) {
            std::string name = take_shot_("");
            if (at && !name.empty()) clock_.shot(*at, name);
        } else {
            keys_.insert(keys_.end(), arrival.codes.begin(), arrival.codes.end());
            if (at) clock_.keys(*at, arrival.codes);
        }
        // Popped last, because `arrival` refers into the queue.
        arrivals_.pop_front();
    }
}

// Valid within a begun call: if it began at host time 5000 with the clock at 200, an event at 350
// is due at 5150.
std::optional<std::uint64_t> SessionInput::next_due_ms() const {
    if (!playing_back()) return std::nullopt;
    return clock_.host_time_of(script_[next_].at_ms);
}

}  // namespace pc
