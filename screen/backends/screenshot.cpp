/*
 * Chooses the folder for pictures and builds their file names from a program title and a time.
 */
#include "backends/screenshot.h"

#include <cctype>
#include <cstdlib>

namespace pc {

std::filesystem::path screenshot_folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset; with no usable HOME either, the result is an empty
    // path.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "dorvalen/screenshots";
    }
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local/share/dorvalen/screenshots";
    return {};
}

std::string screenshot_stem(const std::string& title, const std::tm& at) {
    std::string stem;
    for (char c : title) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            stem += static_cast<char>(std::tolower(u));
        } else if (!stem.empty() && stem.back() != '-') {
            stem += '-';
        }
    }
    // Runs of other characters become one dash and leading ones vanish, so "Go! 2" gives "go-2-"
    // before the time.
    if (stem.empty() || stem.back() != '-') stem += '-';
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &at);
    return stem + stamp;
}

}  // namespace pc
