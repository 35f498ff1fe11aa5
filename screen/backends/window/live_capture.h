// Captures taken while the window plays, beside Ctrl+F5's pictures: Ctrl+F6 the speaker's sound
// as WAV, Ctrl+Alt+F5 the pictures and the sound as video (an animated PNG in a build without
// FFmpeg's libraries). Each keeps what the program shows and sounds on its own clock while on,
// as a capture of a recording does, and is rendered by the same renderers when it stops: the
// same wave, ramps and volume as the speaker, each picture for its time. A video is rendered
// beside the play, so that the window does not stop meanwhile; the run's end waits for it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "raster/framebuffer.h"
#include "raster/palette.h"

namespace pc {

class CaptureSink;

class LiveCaptures {
  public:
    LiveCaptures(std::string title, int volume, int scale);
    // Stops what is on and waits for the videos still being rendered.
    ~LiveCaptures();
    LiveCaptures(const LiveCaptures&) = delete;
    LiveCaptures& operator=(const LiveCaptures&) = delete;

    // Starts or stops a capture at `now_ms` on the program's clock; one line on standard error
    // says where it goes.
    void toggle_sound(std::uint64_t now_ms);
    void toggle_video(const Framebuffer& fb, std::uint64_t now_ms);

    void set_palette(const std::array<Rgb, 16>& palette);
    // The speaker is at `hz` from `now_ms`.
    void tone(std::uint64_t now_ms, int hz);
    // The screen as the program's clock leaves `now_ms`.
    void picture(const Framebuffer& fb, std::uint64_t now_ms);
    // The run ends at `now_ms`: what is on stops and is rendered, and every video is done.
    void finish(const Framebuffer& fb, std::uint64_t now_ms);

  private:
    struct Running {
        std::unique_ptr<CaptureSink> sink;
        std::uint64_t start_ms = 0;
        std::string file;
    };
    // A capture of a new file with `extension`, begun at `now_ms`; none when it cannot be made.
    Running start(const std::string& extension, const char* what, std::uint64_t now_ms);
    void stop_sound(std::uint64_t now_ms);
    void stop_video(const Framebuffer& fb, std::uint64_t now_ms);

    // The program's clock never runs back for a capture, though the window's may stand ahead.
    std::uint64_t clock(std::uint64_t now_ms);

    std::string title_;
    int volume_;
    int scale_;
    int hz_ = 0;
    std::uint64_t last_ms_ = 0;
    std::array<Rgb, 16> palette_ = kStandardPalette;
    Running sound_;
    Running video_;
    std::vector<std::thread> renders_;
};

}  // namespace pc
