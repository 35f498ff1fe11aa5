/*
 * Turns a title and the local time into a file name not yet taken, makes the folder for it, and
 * writes the screen there as a PNG. new_capture_file() does the naming for captures of any
 * extension, and save_screenshot() adds the writing. Both report a failure with a line on standard
 * error and an empty result.
 */
#include "backends/window/screenshot.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "formats/png.h"
#include "settings/message_line.h"

namespace pc {
namespace {

// Where Ctrl+F5 puts its pictures; empty when there is no home to put them in.
std::filesystem::path screenshot_folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative path counts as unset, as the XDG rules ask, and HOME is tried next.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "dorvalen/screenshots";
    }
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local/share/dorvalen/screenshots";
    return {};
}

}  // namespace

std::string screenshot_stem(const std::string& title, const std::tm& at) {
    std::string stem;
    for (char c : title) {
        // isalnum() and tolower() are undefined for a negative char, which a non-ASCII byte can
        // be.
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            stem += static_cast<char>(std::tolower(u));
        } else if (!stem.empty() && stem.back() != '-') {
            // A run of other characters gives one dash, and none at the start: " A -- B!" becomes
            // "a-b-".
            stem += '-';
        }
    }
    // "Go!" already ends in its dash; an empty stem becomes "-".
    if (stem.empty() || stem.back() != '-') stem += '-';
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &at);
    return stem + stamp;
}

std::filesystem::path new_capture_file(const std::string& title, const std::string& extension,
                                       const char* what) {
    std::filesystem::path folder = screenshot_folder();
    if (folder.empty()) {
        std::fprintf(stderr, "%s: neither XDG_DATA_HOME nor HOME is set\n", what);
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "%s: folder %s cannot be made: %s\n", what,
                     printable(folder.string()).c_str(), ec.message().c_str());
        return {};
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string first = screenshot_stem(title, local);
    std::filesystem::path file = folder / (first + extension);
    // A second capture within the same second gets "-2", the next "-3". An error from exists()
    // reads as false and ends the search.
    for (int n = 2; std::filesystem::exists(file, ec); ++n) {
        file = folder / (first + "-" + std::to_string(n) + extension);
    }
    return file;
}

std::string save_screenshot(const Framebuffer& fb, const std::array<Rgb, 16>& palette,
                            const std::string& title) {
    std::string error;
    const std::filesystem::path file = new_capture_file(title, ".png", "screenshot");
    if (file.empty()) return {};
    if (!write_png(file, fb, palette, error)) {
        std::fprintf(stderr, "screenshot %s: %s\n", printable(file.string()).c_str(),
                     error.c_str());
        return {};
    }
    std::fprintf(stderr, "screenshot saved as %s\n", printable(file.string()).c_str());
    return file.stem().string();
}

}  // namespace pc
