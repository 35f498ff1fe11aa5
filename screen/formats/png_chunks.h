// The pieces every PNG we write is made of: big-endian numbers and chunks with their CRC.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/checksum.h"

namespace pc {

inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The length field counts the data alone, while the CRC covers type and data. An empty IEND thus
// has length 0 and a CRC over its four letters. `data` must not point into `out`, whose storage
// may move as it grows.
inline void put_chunk(std::vector<std::uint8_t>& out, const char type[4],
                      std::span<const std::uint8_t> data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    // An index, not a pointer, as the inserts below may move the buffer.
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, crc32_of({out.data() + type_at, 4 + data.size()}));
}

inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace pc
