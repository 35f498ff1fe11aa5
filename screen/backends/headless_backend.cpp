#include "backends/headless_backend.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "formats/png.h"

namespace pc {

namespace {

// The steady clock, from the backend's start.
class SteadyClock : public HostClock {
public:
    std::uint64_t now_ms() override {
        auto elapsed = std::chrono::steady_clock::now() - start_;
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    void sleep_until(std::uint64_t ms) override {
        std::this_thread::sleep_until(start_ + std::chrono::milliseconds(ms));
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

std::string read_key_script_file(const std::filesystem::path& file) {
    std::error_code ec;
    // A folder opens as a stream that reads nothing; taken for an empty script it would end
    // the run at the first key wait as if the script had run out.
    if (std::filesystem::is_directory(file, ec)) {
        throw ProgramEnd{2, "key script " + file.string() + ": is a folder, not a file"};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ProgramEnd{2, "key script " + file.string() + ": cannot be read"};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

HeadlessBackend::HeadlessBackend(const Settings& settings, const Framebuffer& fb, KeyQueue& keys,
                                 std::unique_ptr<HostClock> host)
    : fb_(fb),
      keys_(keys),
      shots_dir_(settings.shots_dir),
      palette_(kStandardPalette),
      real_clock_(settings.real_clock),
      host_(host ? std::move(host) : std::make_unique<SteadyClock>()) {
    std::string text = settings.script_text;
    std::string source = "key script";
    if (settings.input_script) {
        text = read_key_script_file(*settings.input_script);
        source = settings.input_script->string();
    }
    try {
        script_end_ms_ = parse_key_script(text, 0, events_);
    } catch (const ScriptError& error) {
        throw ProgramEnd{2, source + ":" + std::to_string(error.line) + ": " + error.what};
    }
    if (settings.record_file) recorder_ = std::make_unique<Recorder>(*settings.record_file,
                                                                     settings.title);
}

void HeadlessBackend::append_script(std::string_view text) {
    std::uint64_t from = std::max(script_end_ms_, now_ms());
    std::vector<ScriptEvent> more;
    script_end_ms_ = parse_key_script(text, from, more);
    events_.insert(events_.end(), more.begin(), more.end());
}

std::uint64_t HeadlessBackend::now_ms() { return real_clock_ ? host_->now_ms() : virtual_now_; }

bool HeadlessBackend::deliver_due(bool program_acts) {
    std::uint64_t now = now_ms();
    bool typed = false;
    // Codes handed over together, written as one line of the recording.
    std::vector<std::uint8_t> codes;
    std::uint64_t codes_at = 0;
    auto record_codes = [&] {
        if (recorder_) recorder_->keys(codes_at, codes);
        codes.clear();
    };
    bool delivered_all = true;
    while (next_ < events_.size() && events_[next_].at_ms <= now) {
        const ScriptEvent& event = events_[next_];
        const bool shot = event.kind == ScriptEvent::Kind::Shot;
        std::uint64_t stamp = 0;
        if (recorder_) {
            if (shot) record_codes();
            // The recording holds back what its replay could not hand over now, such as the
            // shot below.
            std::optional<std::uint64_t> at = recorder_->stamp(shot, now);
            if (!at) {
                delivered_all = false;
                break;
            }
            stamp = *at;
            if (!codes.empty() && stamp != codes_at) record_codes();
        }
        // A shot right after keys of the same moment shows what the program made of them.
        if (shot && program_acts && typed && event.at_ms == now) break;
        if (shot) {
            take_shot(event.name);
            if (recorder_) recorder_->shot(stamp, event.name);
        } else {
            keys_.push_back(event.code);
            typed = true;
            codes.push_back(event.code);
            codes_at = stamp;
        }
        ++next_;
    }
    record_codes();
    return delivered_all;
}

void HeadlessBackend::advance_to(std::uint64_t t) {
    if (!real_clock_) {
        virtual_now_ = std::max(virtual_now_, t);
        return;
    }
    host_->sleep_until(t);
}

// Events strictly inside the wait happen while the program is waiting; those at the deadline
// itself are left for the program's next wait, after what it draws at that moment.
void HeadlessBackend::wait_until(std::uint64_t deadline_ms, std::uint64_t length_ms) {
    if (recorder_) recorder_->begin(Recorder::Call::Delay, now_ms(), length_ms);
    bool more = deliver_due(false);
    while (more && next_ < events_.size() && events_[next_].at_ms < deadline_ms) {
        advance_to(events_[next_].at_ms);
        more = deliver_due(false);
    }
    advance_to(deadline_ms);
    if (recorder_) recorder_->end();
}

void HeadlessBackend::poll() {
    if (recorder_) recorder_->begin(Recorder::Call::KeyTest, now_ms());
    deliver_due(true);
    // A loop that tests for a key waits for one: with nothing left to come, it would wait
    // forever, so the run ends as at a key wait.
    if (keys_.empty() && next_ == events_.size()) script_ended();
    if (recorder_) recorder_->end();
}

void HeadlessBackend::wait_for_key() {
    if (recorder_) recorder_->begin(Recorder::Call::KeyWait, now_ms());
    deliver_due(true);
    while (keys_.empty()) {
        if (next_ == events_.size()) script_ended();
        advance_to(events_[next_].at_ms);
        deliver_due(true);
    }
    if (recorder_) recorder_->end();
}

void HeadlessBackend::run_ended() {
    for (; next_ < events_.size(); ++next_) {
        if (events_[next_].kind != ScriptEvent::Kind::Shot) continue;
        take_shot(events_[next_].name);
        if (recorder_) recorder_->final_shot(events_[next_].name);
    }
}

void HeadlessBackend::script_ended() { throw ProgramEnd{3, "input script ended"}; }

void HeadlessBackend::take_shot(const std::string& name) {
    if (!shots_dir_) return;
    std::string error;
    if (!write_png(*shots_dir_ / (name + ".png"), fb_, palette_, error)) {
        std::fprintf(stderr, "snapshot %s: %s\n", name.c_str(), error.c_str());
    }
}

std::unique_ptr<Backend> make_headless_backend(const Settings& settings, const Framebuffer& fb,
                                               KeyQueue& keys) {
    return std::make_unique<HeadlessBackend>(settings, fb, keys);
}

}  // namespace pc
