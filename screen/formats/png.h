// Snapshots: the screen written as a 640x480 RGB PNG, and other pictures the same way.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/driver_file.h"
#include "raster/framebuffer.h"

namespace pc {

// Writes `fb` in the colours of `palette`; false with `error` when the file cannot be written.
bool write_png(const std::filesystem::path& file, const Framebuffer& fb,
               const std::array<Rgb, 16>& palette, std::string& error);
// Writes `width` x `height` pixels, row by row, as a snapshot is written (the icons).
bool write_rgb_png(const std::filesystem::path& file, int width, int height,
                   const std::vector<Rgb>& pixels, std::string& error);

}  // namespace pc
