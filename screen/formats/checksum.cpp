#include "formats/checksum.h"

#include <zlib.h>

namespace pc {

std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), bytes.data(), bytes.size()));
}

}  // namespace pc
