// The graphics driver file (EGAVGA.BGI): palette, bitmap fonts and fill patterns.
// Layout (little endian): "DVGADRV1", u32 version 1, u32 payload size, payload, u32 CRC-32 of
// the payload. Payload: 16 x RGB, 256 x 8 bytes (8x8 font), 256 x 16 bytes (8x16 console font,
// code page 437), 12 x 8 bytes (fill patterns 0..11).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "raster/framebuffer.h"
#include "raster/palette.h"

namespace pc {

struct DriverData {
    std::array<Rgb, 16> palette{};
    std::array<std::array<std::uint8_t, 8>, 256> font8{};
    std::array<std::array<std::uint8_t, 16>, 256> font16{};
    std::array<FillPattern, 12> patterns{};
};

// Checks sizes, version and CRC; on failure returns false and says why in `error`.
bool parse_driver(std::span<const std::uint8_t> bytes, DriverData& out, std::string& error);
std::vector<std::uint8_t> serialize_driver(const DriverData& data);

}  // namespace pc
