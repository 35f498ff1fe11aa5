/*
 * Collects what a run shows and sounds and turns it into one file at the end. The constructor
 * settles the kind from the file's extension and opens the output, so a bad path or kind fails
 * there and not after the run. While the program runs, picture() and tone() only add to logs in
 * memory. write() then hands the logs to the renderer for the kind and commits the output, or
 * discards it and throws.
 */
#include "backends/capture/capture.h"

#include "backends/capture/capture_output.h"
#ifdef DORVALEN_FFMPEG
#include "backends/capture/ffmpeg_library.h"
#endif
#include "settings/program_end.h"

namespace pc {

namespace {

Capture::Kind kind_of(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".wav") return Capture::Kind::Wav;
    if (extension == ".png") return Capture::Kind::Apng;
#ifdef DORVALEN_FFMPEG
    if (extension == ".webm" || extension == ".mkv" || extension == ".mp4") {
        std::string why;
        if (ffmpeg_calls(&why)) return Capture::Kind::Video;
        throw ProgramEnd{1, "capture " + file.string() + ": video (" + extension +
                                ") needs FFmpeg's libraries, which cannot be loaded: " + why};
    }
#endif
    // Settings let only these through; the rest need FFmpeg's libraries.
    throw ProgramEnd{1, "capture " + file.string() + ": video (" + extension +
                            ") needs a build with FFmpeg's libraries: install libavformat-dev, "
                            "libavcodec-dev and libavutil-dev and build again"};
}

}  // namespace

// Members are initialised in the order the class declares them: kind_of() throws for a kind that
// cannot be made before output_ opens anything.
Capture::Capture(const std::filesystem::path& file, int scale, int volume)
    : kind_(kind_of(file)),
      scale_(scale),
      volume_(volume),
      output_(std::make_unique<CaptureOutput>(file)) {
    if (!output_->ok()) throw ProgramEnd{1, "capture " + output_->error()};
}

// Defined here because the unique_ptr needs CaptureOutput complete to delete it, and the header
// only declares it.
Capture::~Capture() = default;

bool capture_makes_video() {
#ifdef DORVALEN_FFMPEG
    return ffmpeg_calls() != nullptr;
#else
    return false;
#endif
}

std::unique_ptr<CaptureSink> make_capture(const std::filesystem::path& file, int scale,
                                          int volume) {
    return std::make_unique<Capture>(file, scale, volume);
}

void Capture::picture(const Framebuffer& fb, std::uint64_t at_ms) { frames_.note(fb, at_ms); }

void Capture::tone(std::uint64_t at_ms, int hz) {
    // One change per millisecond: 440 Hz and then 0 Hz, both at 5 ms, leave only {5, 0}.
    if (!tones_.empty() && tones_.back().at_ms == at_ms) tones_.pop_back();
    tones_.push_back({at_ms, hz});
}

void Capture::write(std::uint64_t end_ms) {
    bool rendered = false;
    switch (kind_) {
        case Kind::Wav:
            rendered = render_wav(tones_, end_ms, volume_, *output_);
            break;
        case Kind::Apng:
            rendered = render_apng(frames_, palette_, end_ms, scale_, *output_);
            break;
        case Kind::Video:
#ifdef DORVALEN_FFMPEG
            rendered = render_video(frames_, palette_, tones_, end_ms, scale_, volume_, *output_);
#endif
            break;
    }
    // commit() runs only after a renderer succeeded, so a partly rendered file never takes the
    // name. discard() keeps the error text, which the exception still needs.
    if (!rendered || !output_->commit()) {
        output_->discard();
        throw ProgramEnd{1, "capture " + output_->error()};
    }
}

}  // namespace pc
