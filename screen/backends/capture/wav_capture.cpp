// The speaker's sound as a WAV file.
#include <algorithm>
#include <vector>

#include "backends/capture/capture.h"
#include "backends/capture/capture_output.h"
#include "backends/capture/speaker_track.h"
#include "formats/wav.h"

namespace pc {

// Works in stretches of constant pitch. Changes due by the current sample are made first, the last
// of several at one moment winning; then the tone runs to the next change or the end. What remains
// lies ahead, so each round advances, and calls continue seamlessly.
void SpeakerTrack::fill(std::int16_t* out, std::size_t count) {
    const std::uint64_t end = at_ + count;
    while (at_ < end) {
        while (next_ < tones_.size() && tones_[next_].at_ms * kPerMs <= at_) {
            tone_.set_frequency(tones_[next_++].hz);
        }
        std::uint64_t until = end;
        if (next_ < tones_.size()) until = std::min(until, tones_[next_].at_ms * kPerMs);
        tone_.fill(out, static_cast<std::size_t>(until - at_));
        out += until - at_;
        at_ = until;
    }
}

bool render_wav(const std::vector<ToneChange>& tones, std::uint64_t end_ms, int volume,
                CaptureOutput& output) {
    // The last fade out plays whole.
    const std::uint64_t total = end_ms * SpeakerTrack::kPerMs + ToneGenerator::kRampSamples;
    // A WAV file counts its bytes in 32 bits: some twelve hours of sound.
    if (total > (0xFFFFFFFFull - 36) / 2) return output.refuse("the sound is too long for WAV");
    // The length is known beforehand, so the header goes out complete and needs no patching later.
    if (!output.write(wav_header(static_cast<std::uint32_t>(total), ToneGenerator::kSampleRate)))
        return false;
    SpeakerTrack track(tones, volume);
    CaptureProgress progress("second");
    // One second at a time, so memory stays small however long the session.
    std::vector<std::int16_t> samples(ToneGenerator::kSampleRate);
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    for (std::uint64_t at = 0; at < total;) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(total - at, samples.size()));
        track.fill(samples.data(), count);
        // WAV stores the low byte first, whatever the host's order: -2 is 0xFFFE and goes out as
        // FE, FF.
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<std::uint8_t>(v);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        if (!output.write({bytes.data(), count * 2})) return false;
        at += count;
        progress.report(at / ToneGenerator::kSampleRate, total / ToneGenerator::kSampleRate);
    }
    return true;
}

}  // namespace pc
