// The speaker's sound as the window plays it, sample by sample at the program's clock: the
// window's own tone generator, fed each change at the sample of its millisecond.
#include <algorithm>
#include <vector>

#include "backends/capture/capture.h"
#include "backends/capture/capture_output.h"
#include "backends/window/sound/tone.h"
#include "formats/wav.h"

namespace pc {

bool render_wav(const std::vector<ToneChange>& tones, std::uint64_t end_ms, int volume,
                CaptureOutput& output) {
    constexpr std::uint64_t kPerMs = ToneGenerator::kSampleRate / 1000;
    // The last fade out plays whole.
    const std::uint64_t total = end_ms * kPerMs + ToneGenerator::kRampSamples;
    // A WAV file counts its bytes in 32 bits: some twelve hours of sound.
    if (total > (0xFFFFFFFFull - 36) / 2) return output.refuse("the sound is too long for WAV");
    if (!output.write(wav_header(static_cast<std::uint32_t>(total), ToneGenerator::kSampleRate)))
        return false;
    ToneGenerator tone(volume);
    CaptureProgress progress("second");
    std::vector<std::int16_t> samples(ToneGenerator::kSampleRate);
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::size_t next = 0;
    for (std::uint64_t at = 0; at < total;) {
        const std::uint64_t block_end = std::min<std::uint64_t>(total, at + samples.size());
        std::size_t filled = 0;
        while (at < block_end) {
            while (next < tones.size() && tones[next].at_ms * kPerMs <= at) {
                tone.set_frequency(tones[next++].hz);
            }
            std::uint64_t until = block_end;
            if (next < tones.size()) until = std::min(until, tones[next].at_ms * kPerMs);
            tone.fill(samples.data() + filled, static_cast<std::size_t>(until - at));
            filled += static_cast<std::size_t>(until - at);
            at = until;
        }
        for (std::size_t i = 0; i < filled; ++i) {
            const auto v = static_cast<std::uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<std::uint8_t>(v);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        if (!output.write({bytes.data(), filled * 2})) return false;
        progress.report(at / ToneGenerator::kSampleRate, total / ToneGenerator::kSampleRate);
    }
    return true;
}

}  // namespace pc
