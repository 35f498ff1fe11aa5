// Ctrl+F5's pictures: PNGs in $XDG_DATA_HOME/dorvalen/screenshots/ (~/.local/share/... when
// unset), named after the program and the moment.
#pragma once

#include <array>
#include <ctime>
#include <filesystem>
#include <string>

#include "formats/driver_file.h"
#include "raster/framebuffer.h"

namespace pc {

// Saves the screen; gives the picture's name without ".png", or empty (with a line on standard
// error) when it could not be saved.
std::string save_screenshot(const Framebuffer& fb, const std::array<Rgb, 16>& palette,
                            const std::string& title);

// A file not there yet in the screenshots folder, named as a screenshot taken now with
// `extension` (".wav"); empty, with a line on standard error that begins with `what`, when there
// is no folder for it.
std::filesystem::path new_capture_file(const std::string& title, const std::string& extension,
                                       const char* what);

// The title in lower-case words joined by '-', then the local time `at`: "DORVALEN GAME" at
// 2026-12-22 10:57:03 gives "dorvalen-game-20261222-105703".
std::string screenshot_stem(const std::string& title, const std::tm& at);

}  // namespace pc
