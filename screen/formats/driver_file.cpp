// The graphics driver file: a fixed payload between a small header and a CRC-32 trailer.
#include "formats/driver_file.h"

#include <cstdio>
#include <cstring>

#include "formats/checksum.h"

namespace pc {

namespace {

// Eight characters with no terminator, so the mark is compared and copied by its size, not as a
// string.
constexpr char kMagic[8] = {'D', 'V', 'G', 'A', 'D', 'R', 'V', '1'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = sizeof(kMagic) + 4 + 4;
// 48 palette + 2048 + 4096 font + 96 pattern bytes make 6288, so a whole file is 16 + 6288 + 4 =
// 6308 bytes. A change to a section of DriverData must change this sum and both the reading and
// the writing loops.
constexpr std::size_t kPayloadSize = 16 * 3 + 256 * 8 + 256 * 16 + 12 * 8;

// Built from single bytes, so neither the host's byte order nor the alignment of `p` matters. The
// caller must have checked that four bytes are there.
std::uint32_t read_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::string hex32(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

}  // namespace

// Each check guards the reads that come after it, so their order matters. `out` is assigned only
// after the last one passes and keeps its old contents on failure.
bool parse_driver(std::span<const std::uint8_t> bytes, DriverData& out, std::string& error) {
    const std::size_t whole = kHeaderSize + kPayloadSize + 4;
    if (bytes.size() < sizeof(kMagic) || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
        error = "not a graphics driver file (no DVGADRV1 mark)";
        return false;
    }
    // The mark alone passes with 8 bytes, but the two fields behind it end at byte 16: a 12-byte
    // file stops here.
    if (bytes.size() < kHeaderSize) {
        error = "cut short in its header (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    const std::uint32_t version = read_u32(bytes.data() + 8);
    if (version != kVersion) {
        error = "driver version " + std::to_string(version) + " is not supported (only " +
                std::to_string(kVersion) + ")";
        return false;
    }
    const std::uint32_t payload = read_u32(bytes.data() + 12);
    if (payload != kPayloadSize) {
        error = "payload size " + std::to_string(payload) + " bytes, expected " +
                std::to_string(kPayloadSize);
        return false;
    }
    // The payload size is known to be the expected one by now, so `whole` is the exact length the
    // file must have.
    if (bytes.size() < whole) {
        error = "cut short: " + std::to_string(bytes.size()) + " of " + std::to_string(whole) +
                " bytes";
        return false;
    }
    if (bytes.size() > whole) {
        error = std::to_string(bytes.size() - whole) + " stray bytes after the checksum";
        return false;
    }
    const std::uint8_t* p = bytes.data() + kHeaderSize;
    // With the length exact, these are the last four bytes of the file.
    const std::uint32_t stored = read_u32(p + kPayloadSize);
    const std::uint32_t computed = crc32_of({p, kPayloadSize});
    if (stored != computed) {
        error = "checksum mismatch (stored " + hex32(stored) + ", contents give " +
                hex32(computed) + ")";
        return false;
    }

    DriverData data;
    // `p` walks through the sections in file order, and each loop leaves it at the start of the
    // next one. After the patterns it has moved 6288 bytes and stands on the checksum.
    for (Rgb& c : data.palette) {
        c = Rgb{p[0], p[1], p[2]};
        p += 3;
    }
    for (auto& glyph : data.font8) {
        std::memcpy(glyph.data(), p, glyph.size());
        p += glyph.size();
    }
    for (auto& glyph : data.font16) {
        std::memcpy(glyph.data(), p, glyph.size());
        p += glyph.size();
    }
    for (FillPattern& pattern : data.patterns) {
        std::memcpy(pattern.data(), p, pattern.size());
        p += pattern.size();
    }
    out = data;
    return true;
}

std::vector<std::uint8_t> serialize_driver(const DriverData& data) {
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof(kMagic));
    append_u32(out, kVersion);
    append_u32(out, kPayloadSize);
    for (const Rgb& c : data.palette) out.insert(out.end(), {c.r, c.g, c.b});
    for (const auto& glyph : data.font8) out.insert(out.end(), glyph.begin(), glyph.end());
    for (const auto& glyph : data.font16) out.insert(out.end(), glyph.begin(), glyph.end());
    for (const FillPattern& pattern : data.patterns) {
        out.insert(out.end(), pattern.begin(), pattern.end());
    }
    // The checksum covers the payload only, so the 16 header bytes are skipped. It must come last,
    // when the buffer holds exactly the header and the payload.
    append_u32(out, crc32_of({out.data() + kHeaderSize, kPayloadSize}));
    return out;
}

}  // namespace pc
