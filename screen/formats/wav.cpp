/*
 * Builds the 44 bytes that go before 16-bit mono samples in a RIFF file, leaving the samples to
 * the caller. The fields are appended in file order, so the order of the calls is the layout.
 */
#include "formats/wav.h"

namespace pc {

namespace {

void put_le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The array type accepts only four-letter literals; their terminator isn't written.
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> wav_header(std::uint32_t samples, int rate) {
    const std::uint32_t data_bytes = samples * 2;
    std::vector<std::uint8_t> out;
    out.reserve(44);
    put_tag(out, "RIFF");
    // Counts what follows this field, so 44 - 8 = 36 plus the samples: 100 samples give 236.
    put_le(out, 36 + data_bytes, 4);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_le(out, 16, 4);  // the format's length
    put_le(out, 1, 2);   // integer samples
    put_le(out, 1, 2);   // one channel
    put_le(out, static_cast<std::uint32_t>(rate), 4);
    put_le(out, static_cast<std::uint32_t>(rate) * 2, 4);  // bytes a second
    put_le(out, 2, 2);                                     // bytes a sample
    put_le(out, 16, 2);                                    // bits a sample
    put_tag(out, "data");
    put_le(out, data_bytes, 4);
    return out;
}

}  // namespace pc
