// The picture in a window's own pixels: where it goes at which scale, and its rectangles
// written there, each pixel a square block. Shared by the presenters that draw the pixels
// themselves.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "backends/window/present/changed_rect.h"
#include "raster/framebuffer.h"

namespace pc {

// Where the picture goes in an output of `width` x `height`: the largest whole scale that
// fits, centred.
struct Placement {
    int scale, x, y;
};
Placement place(int width, int height);

// 32-bit pixels, `pitch` bytes a row, `width` x `height`.
struct PixelBuffer {
    std::uint8_t* pixels;
    int pitch, width, height;
};

// Rectangle `r` of `fb` into `out` as placed by `p`, in `colours` (the output's pixel by
// palette index); what falls outside `out` is left out. `row` is room for one scaled row.
void draw_scaled(const Framebuffer& fb, const ScreenRect& r, const Placement& p,
                 const std::array<std::uint32_t, 16>& colours, const PixelBuffer& out,
                 std::vector<std::uint32_t>& row);

}  // namespace pc
