#include "backends/headless/headless_backend.h"

#include <chrono>
#include <cstdio>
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
        script_.add(std::move(text), 0);
    } catch (const ScriptError& error) {
        throw ProgramEnd{2, source + ":" + std::to_string(error.line) + ": " + error.what};
    }
    if (settings.record_file) {
        recorder_ = std::make_unique<Recorder>(*settings.record_file, settings.title,
                                               settings.record_drive);
    }
    if (settings.capture_file) {
        capture_ = make_capture(*settings.capture_file, settings.capture_scale, settings.volume);
    }
}

void HeadlessBackend::set_tone(int hz) {
    if (capture_) capture_->tone(now_ms(), hz);
}

void HeadlessBackend::graphics_opened(const std::array<Rgb, 16>& palette) {
    palette_ = palette;
    if (capture_) capture_->set_palette(palette);
}

void HeadlessBackend::append_script(std::string_view text) {
    script_.add(std::string(text), std::max(script_.end_ms(), now_ms()));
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
    for (const ScriptEvent* next = script_.next(); next && next->at_ms <= now;
         next = script_.next()) {
        const ScriptEvent& event = *next;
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
        script_.pop();
    }
    record_codes();
    return delivered_all;
}

void HeadlessBackend::advance_to(std::uint64_t t) {
    // What the screen shows as the clock leaves a moment is the picture of that moment.
    if (capture_ && t > now_ms()) capture_->picture(fb_, now_ms());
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
    for (const ScriptEvent* next = script_.next(); more && next && next->at_ms < deadline_ms;
         next = script_.next()) {
        advance_to(next->at_ms);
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
    if (keys_.empty() && script_.next() == nullptr) script_ended();
    if (recorder_) recorder_->end();
}

void HeadlessBackend::wait_for_key() {
    if (recorder_) recorder_->begin(Recorder::Call::KeyWait, now_ms());
    deliver_due(true);
    while (keys_.empty()) {
        const ScriptEvent* next = script_.next();
        if (next == nullptr) script_ended();
        advance_to(next->at_ms);
        deliver_due(true);
    }
    if (recorder_) recorder_->end();
}

void HeadlessBackend::run_ended(bool whole) {
    for (const ScriptEvent* next = script_.next(); next; script_.pop(), next = script_.next()) {
        if (next->kind != ScriptEvent::Kind::Shot) continue;
        take_shot(next->name);
        if (recorder_) recorder_->final_shot(next->name);
    }
    // A run cut short by a failure leaves no capture: it would pass for the whole session.
    std::unique_ptr<CaptureSink> capture = std::move(capture_);
    if (!capture || !whole) return;
    capture->picture(fb_, now_ms());
    capture->write(now_ms());
}

// A recording that played to its `end` ends as its session did; a script that runs short
// while the program still waits is another matter.
void HeadlessBackend::script_ended() {
    if (script_.reached_end()) throw ProgramEnd{0, ""};
    throw ProgramEnd{3, "input script ended"};
}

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
