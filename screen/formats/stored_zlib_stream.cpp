// A zlib stream of stored deflate blocks: what every PNG reader takes, made without zlib.
#include <algorithm>

#include "formats/zlib_stream.h"

namespace pc {
namespace {

// A stored block gives its length in 16 bits.
constexpr std::size_t kLargestBlock = 65535;

// Reducing at every byte keeps both sums below 65521, so they can't overflow and each fits its
// half of the result. The single byte 97 gives a = 98 and b = 98, so 0x00620062.
std::uint32_t adler32_of(std::span<const std::uint8_t> bytes) {
    constexpr std::uint32_t kModulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : bytes) {
        a = (a + byte) % kModulus;
        b = (b + a) % kModulus;
    }
    return b << 16 | a;
}

}  // namespace

bool zlib_stream(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
    out.clear();
    // Five header bytes for each full block; the 16 covers the 2-byte start, the last block's
    // header and the 4-byte checksum.
    out.reserve(bytes.size() + bytes.size() / kLargestBlock * 5 + 16);
    out.insert(out.end(), {0x78, 0x01});  // deflate, 32 KiB window, no dictionary
    std::size_t at = 0;
    // The body runs at least once, so empty input still gets its final block, of length 0. 70000
    // bytes make blocks of 65535 and 4465.
    do {
        const std::size_t length = std::min(kLargestBlock, bytes.size() - at);
        const bool last = at + length == bytes.size();
        const auto low = static_cast<std::uint8_t>(length & 0xFF);
        const auto high = static_cast<std::uint8_t>(length >> 8);
        // The final-block flag, then the length low byte first, then its complement, which readers
        // check.
        out.insert(out.end(), {static_cast<std::uint8_t>(last ? 1 : 0), low, high,
                               static_cast<std::uint8_t>(~low), static_cast<std::uint8_t>(~high)});
        out.insert(out.end(), bytes.begin() + static_cast<long>(at),
                   bytes.begin() + static_cast<long>(at + length));
        at += length;
    } while (at < bytes.size());
    const std::uint32_t check = adler32_of(bytes);
    // The checksum goes high byte first, unlike the block lengths.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(check >> shift));
    return true;
}

}  // namespace pc
