/*
 * Feeds two independent captures, one of sound and one of video, from the running program. Each
 * toggle opens a sink through start() or closes it; while one is on, tones and pictures reach it
 * with times counted from its own start. Sound is written on the calling thread when it stops,
 * video on a thread of its own that finish() or the destructor joins. The pitch and palette are
 * remembered even with nothing on, so a later capture begins with them.
 */
#include "backends/window/live_capture.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "backends/capture/capture.h"
#include "backends/window/screenshot.h"
#include "settings/message_line.h"
#include "settings/program_end.h"

namespace pc {

namespace {

// Writes `sink`'s capture, which ran until `end_ms`; one line says how it went.
void render(CaptureSink& sink, std::uint64_t end_ms, const std::string& file, const char* what) {
    // For a video this runs on a thread of its own, where an escaping exception would terminate
    // the program.
    try {
        sink.write(end_ms);
        std::fprintf(stderr, "%s saved as %s\n", what, printable(file).c_str());
    } catch (const ProgramEnd& end) {
        std::fprintf(stderr, "%s\n", end.message.c_str());
    }
}

}  // namespace

LiveCaptures::LiveCaptures(std::string title, int volume, int scale)
    : title_(std::move(title)), volume_(volume), scale_(scale) {}

LiveCaptures::~LiveCaptures() {
    for (std::thread& render : renders_) render.join();
}

LiveCaptures::Running LiveCaptures::start(const std::string& extension, const char* what,
                                          std::uint64_t now_ms) {
    Running run;
    const std::filesystem::path file = new_capture_file(title_, extension, what);
    // A Running without a sink means off, so after a failure here or below the next toggle tries
    // again.
    if (file.empty()) return run;
    try {
        run.sink = make_capture(file, scale_, volume_);
    } catch (const ProgramEnd& end) {
        std::fprintf(stderr, "%s\n", end.message.c_str());
        return run;
    }
    run.start_ms = now_ms;
    run.file = file.string();
    run.sink->set_palette(palette_);
    // A tone already sounding is in the capture from its first sample.
    if (hz_ != 0) run.sink->tone(0, hz_);
    std::fprintf(stderr, "%s started: %s\n", what, printable(run.file).c_str());
    return run;
}

std::uint64_t LiveCaptures::clock(std::uint64_t now_ms) {
    // Times are unsigned, so a reading behind a capture's start would wrap round on subtraction:
    // after 500, a call at 480 counts as 500.
    last_ms_ = std::max(last_ms_, now_ms);
    return last_ms_;
}

void LiveCaptures::toggle_sound(std::uint64_t now_ms) {
    now_ms = clock(now_ms);
    if (sound_.sink) {
        stop_sound(now_ms);
    } else {
        sound_ = start(".wav", "sound capture", now_ms);
    }
}

void LiveCaptures::toggle_video(const Framebuffer& fb, std::uint64_t now_ms) {
    now_ms = clock(now_ms);
    if (video_.sink) {
        stop_video(fb, now_ms);
        return;
    }
    video_ = start(capture_makes_video() ? ".webm" : ".png", "video capture", now_ms);
    if (video_.sink) video_.sink->picture(fb, 0);
}

void LiveCaptures::stop_sound(std::uint64_t now_ms) {
    Running run = std::move(sound_);
    sound_ = {};
    render(*run.sink, now_ms - run.start_ms, run.file, "sound capture");
}

void LiveCaptures::stop_video(const Framebuffer& fb, std::uint64_t now_ms) {
    Running run = std::move(video_);
    video_ = {};
    const std::uint64_t end_ms = now_ms - run.start_ms;
    // The screen as it stands is the capture's last picture.
    run.sink->picture(fb, end_ms);
    // The thread owns the sink and the file name; the caller's framebuffer is used only before it
    // starts.
    renders_.emplace_back(
        [run = std::move(run), end_ms] { render(*run.sink, end_ms, run.file, "video capture"); });
}

void LiveCaptures::set_palette(const std::array<Rgb, 16>& palette) {
    palette_ = palette;
    if (sound_.sink) sound_.sink->set_palette(palette);
    if (video_.sink) video_.sink->set_palette(palette);
}

void LiveCaptures::tone(std::uint64_t now_ms, int hz) {
    now_ms = clock(now_ms);
    hz_ = hz;
    if (sound_.sink) sound_.sink->tone(now_ms - sound_.start_ms, hz);
    if (video_.sink) video_.sink->tone(now_ms - video_.start_ms, hz);
}

void LiveCaptures::picture(const Framebuffer& fb, std::uint64_t now_ms) {
    now_ms = clock(now_ms);
    if (video_.sink) video_.sink->picture(fb, now_ms - video_.start_ms);
}

void LiveCaptures::finish(const Framebuffer& fb, std::uint64_t now_ms) {
    now_ms = clock(now_ms);
    if (sound_.sink) stop_sound(now_ms);
    if (video_.sink) stop_video(fb, now_ms);
    // Joined after stop_video(), which may just have added a thread. The list is then emptied,
    // because the destructor joins what is left in it and a thread cannot be joined twice.
    for (std::thread& render : renders_) render.join();
    renders_.clear();
}

}  // namespace pc
