// The zlib stream that a PNG's image data is: zlib's own deflate where the build has zlib,
// stored (uncompressed) blocks where it has none (the browser build).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pc {

// `bytes` as one zlib stream into `out`; false when it cannot be made.
bool zlib_stream(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

}  // namespace pc
