// A capture: what a run shows and sounds, kept while it runs and rendered into one file at its
// end, by the file's kind (.wav, an animated .png).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "backends/capture/frame_log.h"
#include "raster/framebuffer.h"
#include "raster/palette.h"

namespace pc {

class CaptureOutput;

struct ToneChange {
    std::uint64_t at_ms;
    int hz;
};

// The last picture is held this long after the run ends, so that a capture does not end on a
// picture that shows for no time.
constexpr std::uint64_t kFinalHoldMs = 1000;

// What a host hands a capture while the program runs; make_capture() makes one.
class CaptureSink {
  public:
    virtual ~CaptureSink() = default;
    virtual void set_palette(const std::array<Rgb, 16>& palette) = 0;
    // The screen as the program's clock leaves `at_ms`.
    virtual void picture(const Framebuffer& fb, std::uint64_t at_ms) = 0;
    virtual void tone(std::uint64_t at_ms, int hz) = 0;
    // Renders the run, which ended at `end_ms`, into the file; throws ProgramEnd (status 1)
    // with one line when it cannot be written, leaving nothing under its name.
    virtual void write(std::uint64_t end_ms) = 0;
};

// A Capture of `file`, as below; in a build that makes no captures (the browser's), throws
// ProgramEnd (status 1) with one line.
std::unique_ptr<CaptureSink> make_capture(const std::filesystem::path& file, int scale, int volume);

// Whether video (.webm, .mkv, .mp4) captures can be made: in a build with FFmpeg's headers, on
// a host where their libraries load (loading them, the first time).
bool capture_makes_video();

class Capture : public CaptureSink {
  public:
    enum class Kind { Wav, Apng, Video };

    // Opens `file` for a capture at whole `scale` (pictures) and `volume` 0 to 100 (sound);
    // throws ProgramEnd (status 1) with one line when the file cannot be written or its kind
    // cannot be made by this build.
    Capture(const std::filesystem::path& file, int scale, int volume);
    ~Capture() override;

    void set_palette(const std::array<Rgb, 16>& palette) override { palette_ = palette; }
    void picture(const Framebuffer& fb, std::uint64_t at_ms) override;
    void tone(std::uint64_t at_ms, int hz) override;
    void write(std::uint64_t end_ms) override;

  private:
    Kind kind_;
    int scale_;
    int volume_;
    std::array<Rgb, 16> palette_ = kStandardPalette;
    FrameLog frames_;
    std::vector<ToneChange> tones_;
    std::unique_ptr<CaptureOutput> output_;
};

// The renderers, each into `output`; false once it failed.
bool render_apng(const FrameLog& frames, const std::array<Rgb, 16>& palette, std::uint64_t end_ms,
                 int scale, CaptureOutput& output);
bool render_wav(const std::vector<ToneChange>& tones, std::uint64_t end_ms, int volume,
                CaptureOutput& output);
// .webm, .mkv or .mp4, by the output's name; only in a build with FFmpeg's libraries.
bool render_video(const FrameLog& frames, const std::array<Rgb, 16>& palette,
                  const std::vector<ToneChange>& tones, std::uint64_t end_ms, int scale, int volume,
                  CaptureOutput& output);

}  // namespace pc
