// The CRC-32 that the driver file, the stroke fonts and PNG chunks carry (zlib's polynomial).
#pragma once

#include <cstdint>
#include <span>

namespace pc {

// CRC-32 of `bytes`, as PNG and zlib compute it.
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes);

}  // namespace pc
