/*
 * Loads the whole file, checks the RIFF header and walks the chunks until it has a format followed
 * by data. out.rate is set at the format chunk, so it may have changed even when reading fails
 * later.
 */
#include "rig/wav_read.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace pc::testing {

namespace {

// Little-endian: starts at the last byte, so the bytes 44 AC (hex) give AC, then AC44, which is
// 44100.
std::uint32_t le(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

}  // namespace

bool read_wav(const std::filesystem::path& file, WavSound& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        error = file.string() + ": not a WAV file";
        return false;
    }
    // The RIFF length leaves out the first 8 bytes: a 44-byte file must say 36.
    if (le(b.data() + 4, 4) != b.size() - 8) {
        error = file.string() + ": the RIFF length is not the file's";
        return false;
    }
    bool format = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t length = le(b.data() + at + 4, 4);
        const std::uint8_t* data = b.data() + at + 8;
        // The loop condition ensures that at + 8 fits, so the subtraction cannot wrap.
        if (length > b.size() - at - 8) break;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && length >= 16) {
            if (le(data, 2) != 1 || le(data + 2, 2) != 1 || le(data + 14, 2) != 16) {
                error = file.string() + ": not 16-bit mono PCM";
                return false;
            }
            out.rate = static_cast<int>(le(data + 4, 4));
            format = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0 && format) {
            out.samples.resize(length / 2);
            for (std::size_t i = 0; i < out.samples.size(); ++i) {
                out.samples[i] = static_cast<std::int16_t>(le(data + 2 * i, 2));
            }
            return true;
        }
        // Chunks are padded to an even length: one of 5 bytes moves at on by 14.
        at += 8 + length + (length & 1);
    }
    error = file.string() + ": no format and data chunks";
    return false;
}

}  // namespace pc::testing
