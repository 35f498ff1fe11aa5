// The PC itself: the state behind the flat services of graph.h, console.h, speaker.h and
// disk.h. One machine exists at a time; boot() replaces it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "disk/dos_path.h"
#include "formats/driver_file.h"
#include "formats/stroke_font.h"
#include "pc/delay_chain.h"
#include "raster/framebuffer.h"
#include "settings/settings.h"

namespace pc {

struct DrawState {
    int colour = 15;
    int fill_pattern = 1;
    int fill_colour = 15;
    int font = 0;
    int direction = 0;
    int text_size = 1;
};

struct SoundEvent {
    std::uint64_t at_ms;
    int hz;
    bool operator==(const SoundEvent&) const = default;
};

struct OpenFiles;  // disk.cpp
// Frees what make_open_files() made (disk.cpp), so that the type can stay private there.
struct OpenFilesDeleter {
    void operator()(OpenFiles* files) const;
};
using OpenFilesPtr = std::unique_ptr<OpenFiles, OpenFilesDeleter>;

class Machine {
  public:
    explicit Machine(Settings settings);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const Settings& settings() const { return settings_; }
    Framebuffer& fb() { return fb_; }
    DrawState& draw() { return draw_; }
    KeyQueue& keys() { return keys_; }
    Backend& backend() { return *backend_; }
    DosDrive& drive() { return drive_; }
    OpenFiles& files() { return *files_; }

    // Loaded by initgraph; before that the built-in defaults of an unopened screen.
    const DriverData& driver() const { return driver_; }
    bool graphics_open() const { return graphics_open_; }
    // Opens graphics with `driver`; the stroke font at the DOS path `triplex_path` is read
    // when a program first asks for it (settextstyle), as a program that never does reads none.
    void open_graphics(DriverData driver, std::string triplex_path);
    // The stroke font, loaded on first use; nothing when it is missing or damaged.
    const StrokeFont* stroke_font();
    void close_graphics();

    // Text cursor, 1-based.
    int cursor_column = 1;
    int cursor_row = 1;

    // Where each delay ends on the program's clock.
    DelayChain delays;

    std::uint64_t now_ms() { return backend_->now_ms(); }
    // Speaker: logs every change (in memory and to DORVALEN_SOUND_LOG).
    void set_tone(int hz);
    int tone() const { return tone_; }
    const std::vector<SoundEvent>& sound_events() const { return sound_events_; }

    // Writes exit.png (when snapshots are on) and closes files and sound; idempotent. `whole`:
    // the run went to its end (its program ended, or its script ran out), as a capture needs.
    void finish(bool whole = false);
    // What finish() could not do that ends the run with a failure (a sound log or a capture
    // that could not be written): its status, and the line that says so (empty: nothing).
    const ProgramEnd& late_failure() const { return late_failure_; }

  private:
    // The stroke font as loaded so far; stroke_font() is the one that loads it.
    const StrokeFont* triplex() const { return triplex_ ? &*triplex_ : nullptr; }

    Settings settings_;
    Framebuffer fb_;
    DrawState draw_;
    KeyQueue keys_;
    DosDrive drive_;
    OpenFilesPtr files_;
    DriverData driver_;
    std::optional<StrokeFont> triplex_;
    std::string triplex_path_;
    bool triplex_tried_ = false;
    bool graphics_open_ = false;
    bool icon_given_ = false;     // to a host that shows it, once
    bool graphics_used_ = false;  // a run that never opened graphics leaves no final screen
    int tone_ = 0;
    std::vector<SoundEvent> sound_events_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> sound_log_{nullptr, &std::fclose};
    std::unique_ptr<Backend> backend_;
    bool finished_ = false;
    ProgramEnd late_failure_{0, {}};
};

// The running machine; boot() must have been called.
Machine& machine();
// Starts a new machine with `settings` (ending the one before); throws ProgramEnd on failure.
Machine& boot(Settings settings);
// Ends the running machine, if any; what its end could not do (see late_failure), or status 0
// with no line. `whole` as for finish().
ProgramEnd shutdown(bool whole = false);

// Closes every stream still open (disk.cpp).
void close_all_files(OpenFiles& files);
// The files of a new machine, whose opens wait `lock_patience` for another writer's lock.
OpenFilesPtr make_open_files(std::chrono::milliseconds lock_patience);

}  // namespace pc
