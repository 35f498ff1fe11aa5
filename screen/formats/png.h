// Snapshots: the screen written as a 640x480 RGB PNG.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "formats/driver_file.h"
#include "pc/framebuffer.h"

namespace pc {

// Writes `fb` in the colours of `palette`; false with `error` when the file cannot be written.
bool write_png(const std::filesystem::path& file, const Framebuffer& fb,
               const std::array<Rgb, 16>& palette, std::string& error);

}  // namespace pc
