// A small WAV reader for tests: 16-bit mono samples and their rate.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pc::testing {

struct WavSound {
    int rate = 0;
    std::vector<std::int16_t> samples;
};

// Reads a 16-bit mono PCM WAV file; false with `error` on anything else or on damage.
bool read_wav(const std::filesystem::path& file, WavSound& out, std::string& error);

}  // namespace pc::testing
