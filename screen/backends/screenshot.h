// Ctrl+F5's pictures: PNGs in $XDG_DATA_HOME/dorvalen/screenshots/ (~/.local/share/... when
// unset), named after the program and the moment.
#pragma once

#include <array>
#include <string>

#include "formats/driver_file.h"
#include "pc/framebuffer.h"

namespace pc {

// Saves the screen; gives the picture's name without ".png", or empty (with a line on standard
// error) when it could not be saved.
std::string save_screenshot(const Framebuffer& fb, const std::array<Rgb, 16>& palette,
                            const std::string& title);

}  // namespace pc
