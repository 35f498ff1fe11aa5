// Where the window's Ctrl+F5 puts its pictures, and what it calls them.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace pc {

// $XDG_DATA_HOME/dorvalen/screenshots (when absolute), else ~/.local/share/dorvalen/screenshots;
// empty when there is no home to put them in.
std::filesystem::path screenshot_folder();

// The title in lower-case words joined by '-', then the local time `at`: "DORVALEN GAME" at
// 2026-12-22 10:57:03 gives "dorvalen-game-20261222-105703".
std::string screenshot_stem(const std::string& title, const std::tm& at);

}  // namespace pc
