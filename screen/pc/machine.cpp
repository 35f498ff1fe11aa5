/*
 * Owns the one running machine and carries it from boot() through drawing and sound to shutdown().
 * The constructor builds the drive, the open files and the backend from the settings.
 * open_graphics() and set_tone() change the machine's own state first and then tell the backend.
 * finish() winds everything down once and keeps a ProgramEnd in late_failure_ instead of letting
 * it out, because the destructor runs it too.
 */
#include "pc/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/png.h"
#include "pc/icon.h"
#include "pc/support_file.h"
#include "settings/message_line.h"

namespace pc {

namespace {

std::unique_ptr<Machine> g_machine;

// What a screen shows before a driver is loaded: the palette and a solid fill, no glyphs.
DriverData unloaded_driver() {
    DriverData data;
    data.palette = kStandardPalette;
    // Pattern 1 is DrawState's default fill, so a bar() before any driver is loaded has a pattern
    // to draw with.
    data.patterns[1].fill(0xFF);
    return data;
}

// A function of its own because drive_ is built in the initializer list, where a try block cannot
// wrap a single member.
DosDrive make_drive(const Settings& settings) {
    try {
        return DosDrive(settings.drive_c, settings.start_dir, settings.login);
    } catch (const std::exception& error) {
        throw ProgramEnd{
            1, "drive C: at " + settings.drive_c.string() + " cannot be used: " + error.what()};
    }
}

}  // namespace

// settings_ is declared first, so the initializers after it read the moved-in member and not the
// emptied parameter.
Machine::Machine(Settings settings)
    : settings_(std::move(settings)),
      drive_(make_drive(settings_)),
      files_(make_open_files(std::chrono::milliseconds(settings_.lock_patience_ms))),
      driver_(unloaded_driver()) {
    backend_ = settings_.video == Settings::Video::Headless
                   ? make_headless_backend(settings_, fb_, keys_)
                   : make_window_backend(settings_, fb_, keys_);
    // Made only once the key script has been taken: a refused one leaves no empty folder or
    // log behind.
    if (settings_.sound_log) {
        sound_log_.reset(std::fopen(settings_.sound_log->c_str(), "w"));
        if (!sound_log_) {
            throw ProgramEnd{2, "DORVALEN_SOUND_LOG: " + settings_.sound_log->string() +
                                    " cannot be written: " + std::strerror(errno)};
        }
    }
    if (settings_.shots_dir) {
        std::error_code ec;
        // A folder that already exists is no error: ec stays clear.
        std::filesystem::create_directories(*settings_.shots_dir, ec);
        if (ec) {
            throw ProgramEnd{2, "DORVALEN_SHOTS: folder " + settings_.shots_dir->string() +
                                    " cannot be made: " + ec.message()};
        }
    }
}

Machine::~Machine() { finish(); }

void Machine::open_graphics(DriverData driver, std::string triplex_path) {
    driver_ = std::move(driver);
    triplex_.reset();
    triplex_path_ = std::move(triplex_path);
    triplex_tried_ = false;
    draw_ = DrawState{};
    fb_.clear(0);
    graphics_open_ = true;
    graphics_used_ = true;
    backend_->graphics_opened(driver_.palette);
    if (!icon_given_ && backend_->shows_icon()) {
        // The lambda holds its own copy of the driver, so a later open_graphics() can replace
        // driver_ without touching the icon.
        backend_->set_icon([driver = driver_] { return window_icons(driver); });
        icon_given_ = true;
    }
}

const StrokeFont* Machine::stroke_font() {
    if (triplex_tried_) return triplex();
    // Set before the read, so a missing or damaged font is warned about once per open_graphics()
    // and not at every text drawn.
    triplex_tried_ = true;
    std::vector<std::uint8_t> bytes;
    std::string host;
    std::string error;
    StrokeFont font;
    const char* path = triplex_path_.c_str();
    if (!read_support_file(triplex_path_, bytes, host, error)) {
        std::fprintf(stderr, "warning: stroke font %s (%s) is missing; font 0 stands in\n", path,
                     printable(host).c_str());
    } else if (!error.empty() || !StrokeFont::parse(bytes, font, error)) {
        std::fprintf(stderr, "warning: stroke font %s (%s) is damaged: %s; font 0 stands in\n",
                     path, printable(host).c_str(), printable(error).c_str());
    } else {
        triplex_ = std::move(font);
    }
    return triplex();
}

void Machine::close_graphics() {
    if (!graphics_open_) return;
    graphics_open_ = false;
    backend_->graphics_closed();
}

void Machine::set_tone(int hz) {
    if (hz < 0) hz = 0;
    // Only changes count: 440, 440, 0 gives two events, and a 0 at the very start gives none.
    if (hz == tone_) return;
    tone_ = hz;
    std::uint64_t at = now_ms();
    sound_events_.push_back({at, hz});
    if (sound_log_ &&
        (std::fprintf(sound_log_.get(), "%llu %d\n", static_cast<unsigned long long>(at), hz) < 0 ||
         std::fflush(sound_log_.get()) != 0)) {
        // Like an unwritable snapshot folder: a log with holes would pass for the whole sound.
        const int error = errno;
        // errno is saved by now, as fclose may change it. With the log gone, the set_tone(0) in
        // finish() cannot fail on it again.
        sound_log_.reset();
        throw ProgramEnd{2, "DORVALEN_SOUND_LOG: " + settings_.sound_log->string() +
                                " cannot be written: " + std::strerror(error)};
    }
    backend_->set_tone(hz);
}

void Machine::finish(bool whole) {
    if (finished_) return;
    finished_ = true;
    close_all_files(*files_);
    try {
        set_tone(0);
    } catch (const ProgramEnd& end) {
        late_failure_ = {2, end.message};
    }
    try {
        backend_->run_ended(whole && late_failure_.message.empty());
    } catch (const ProgramEnd& end) {
        // The first failure is the one reported; a sound log that failed above keeps its place.
        if (late_failure_.message.empty()) late_failure_ = end;
    }
    if (settings_.shots_dir && graphics_used_) {
        std::string error;
        // A failed exit.png is only reported on stderr and leaves late_failure_ alone.
        if (!write_png(*settings_.shots_dir / "exit.png", fb_, driver_.palette, error)) {
            std::fprintf(stderr, "snapshot exit: %s\n", error.c_str());
        }
    }
    close_graphics();
    sound_log_.reset();
}

Machine& machine() { return *g_machine; }

Machine& boot(Settings settings) {
    // The old machine ends before the new one is built, so its files and log are closed before the
    // same paths are opened again. If the constructor throws, no machine is left.
    g_machine.reset();
    g_machine = std::make_unique<Machine>(std::move(settings));
    return *g_machine;
}

ProgramEnd shutdown(bool whole) {
    ProgramEnd failure{0, {}};
    if (g_machine) {
        g_machine->finish(whole);
        // Copied out, since late_failure() refers into the machine destroyed below.
        failure = g_machine->late_failure();
    }
    g_machine.reset();
    return failure;
}

}  // namespace pc
