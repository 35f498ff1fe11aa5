// Animated PNG: a picture of palette indices whose frames are the rectangles that changed, each
// with its time, in the chunks of APNG (acTL, fcTL, fdAT) that browsers play.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "raster/palette.h"

namespace pc {

class ApngEncoder {
  public:
    // The longest time one frame can carry: a delay is a 16-bit count of milliseconds.
    static constexpr std::uint32_t kLongestFrameMs = 65535;

    // `frame_count` frames of a `width` x `height` picture in the colours of `palette`.
    ApngEncoder(int width, int height, const std::array<Rgb, 16>& palette,
                std::uint32_t frame_count);

    // The signature and the chunks before the first frame.
    std::vector<std::uint8_t> header() const;
    // The next frame into `out`: the rectangle at (`x`, `y`) of `w` x `h` indices, row by
    // row, that replaces what was there, shown for `ms` (1 to kLongestFrameMs). The first
    // frame covers the whole picture. False when it cannot be compressed.
    bool frame(int x, int y, int w, int h, const std::uint8_t* indices, std::uint32_t ms,
               std::vector<std::uint8_t>& out);
    // The end of the file.
    std::vector<std::uint8_t> trailer() const;

  private:
    int width_;
    int height_;
    std::array<Rgb, 16> palette_;
    std::uint32_t frame_count_;
    std::uint32_t sequence_ = 0;  // fcTL and fdAT share one count
    std::uint32_t frames_done_ = 0;
    std::vector<std::uint8_t> raw_;
    std::vector<std::uint8_t> packed_;
};

}  // namespace pc
