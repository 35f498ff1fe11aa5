// What the PC needs from its host: time, keys, a picture and a speaker. One implementation
// per host kind (window, headless), chosen at start; the programs never see which one runs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "raster/framebuffer.h"
#include "raster/palette.h"
#include "settings/program_end.h"

namespace pc {

struct Settings;

// Key codes typed and not yet read, oldest first.
using KeyQueue = std::deque<std::uint8_t>;

// The program's icon at one size: `size` x `size` pixels, row by row.
struct IconImage {
    int size;
    std::vector<Rgb> pixels;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Milliseconds since program start.
    virtual std::uint64_t now_ms() = 0;
    // A delay of `length_ms` (which the program's own clock counts) that returns at
    // `deadline_ms`, never earlier; keys typed meanwhile join the queue.
    virtual void wait_until(std::uint64_t deadline_ms, std::uint64_t length_ms) = 0;
    // Keys due by now join the queue; a changed picture may be shown.
    virtual void poll() = 0;
    // Returns once the queue holds a key; throws ProgramEnd when no key can come.
    virtual void wait_for_key() = 0;
    // Speaker at `hz`, 0 for silence.
    virtual void set_tone(int hz) = 0;
    // Graphics are open with `palette` (window backends show the screen from now on).
    virtual void graphics_opened(const std::array<Rgb, 16>& palette) = 0;
    // Graphics are closed.
    virtual void graphics_closed() = 0;
    // Whether the host shows the program's icon (a window does); if so, it is given the icon
    // once graphics first open, as `draw` draws it with the driver, called when the host is
    // ready for it.
    virtual bool shows_icon() const { return false; }
    virtual void set_icon(std::function<std::vector<IconImage>()> /*draw*/) {}
    // The run is over: last chance to hand out what was asked for (pending snapshots, a
    // capture). `whole`: it ran to its end, not cut short by a failure. Throws ProgramEnd for
    // what it could not hand out.
    virtual void run_ended(bool /*whole*/) {}
};

// The backend named by `settings`; `fb` and `keys` belong to the machine and outlive it.
// Throws ProgramEnd when it cannot start (no display, a bad key script).
std::unique_ptr<Backend> make_headless_backend(const Settings& settings, const Framebuffer& fb,
                                               KeyQueue& keys);
std::unique_ptr<Backend> make_window_backend(const Settings& settings, const Framebuffer& fb,
                                             KeyQueue& keys);

}  // namespace pc
