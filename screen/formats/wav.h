// WAV: 16-bit mono samples after the 44-byte header that says so.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

// The header of a file of `samples` samples at `rate` per second.
std::vector<std::uint8_t> wav_header(std::uint32_t samples, int rate);

}  // namespace pc
