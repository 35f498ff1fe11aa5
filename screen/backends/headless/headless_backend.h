// The PC without a window: keys from a key script, snapshots on request, a virtual clock.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "backends/backend.h"
#include "backends/capture/capture.h"
#include "backends/input/key_script.h"
#include "backends/input/recorder.h"
#include "settings/settings.h"

namespace pc {

// The host's time for the real clock, in milliseconds from the backend's start.
class HostClock {
  public:
    virtual ~HostClock() = default;
    virtual std::uint64_t now_ms() = 0;
    virtual void sleep_until(std::uint64_t ms) = 0;
};

class HeadlessBackend : public Backend {
  public:
    // Reads the script of `settings`; throws ProgramEnd (status 2) for a line it cannot read,
    // (status 1) for a recording that cannot be written. The real clock is `host`, or the
    // steady clock when there is none.
    HeadlessBackend(const Settings& settings, const Framebuffer& fb, KeyQueue& keys,
                    std::unique_ptr<HostClock> host = nullptr);

    // More script lines, timed from the later of the script's end and now (in-process tests).
    void append_script(std::string_view text);

    std::uint64_t now_ms() override;
    void wait_until(std::uint64_t deadline_ms, std::uint64_t length_ms) override;
    void poll() override;
    void wait_for_key() override;
    void set_tone(int hz) override;
    void graphics_opened(const std::array<Rgb, 16>& palette) override;
    void graphics_closed() override {}
    // Snapshots the program's clock never reached show the final screen; a capture of a whole
    // run is rendered.
    void run_ended(bool whole) override;

  private:
    // Delivers the events due by now, in script order; when the program is about to act on the
    // keys (a key wait, not a delay), a shot of the same moment that follows keys waits for it.
    // False when the recording holds the next event back for a later call.
    bool deliver_due(bool program_acts);
    // Moves the clock to `t` (virtual) or sleeps until it (real).
    void advance_to(std::uint64_t t);
    void take_shot(const std::string& name);
    [[noreturn]] void script_ended();

    const Framebuffer& fb_;
    KeyQueue& keys_;
    std::optional<std::filesystem::path> shots_dir_;
    std::array<Rgb, 16> palette_{};
    KeyScript script_;
    bool real_clock_;
    std::uint64_t virtual_now_ = 0;
    std::unique_ptr<HostClock> host_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<CaptureSink> capture_;
};

}  // namespace pc
