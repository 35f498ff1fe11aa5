// mkicon: draws the desktop icon with the game's own driver (its font and palette) and writes
// it as square PNGs the way snapshots are written, one per size.
//
//   mkicon SUPPORT_DIR OUT_DIR SIZE...     writes OUT_DIR/dorvalen-SIZE.png for each SIZE
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/driver_file.h"
#include "formats/png.h"
#include "pc/icon.h"

namespace fs = std::filesystem;

namespace {

int run(const fs::path& support, const fs::path& out, const std::vector<int>& sizes) {
    const fs::path driver_file = support / "EGAVGA.bgi";
    std::ifstream in(driver_file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    pc::DriverData driver;
    std::string error;
    if (!in.good() && !in.eof()) error = "cannot be read";
    if (error.empty() && !pc::parse_driver(bytes, driver, error)) error = "is damaged: " + error;
    if (!error.empty()) {
        std::fprintf(stderr, "mkicon: %s %s\n", driver_file.c_str(), error.c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(out, ec);
    int status = 0;
    for (int size : sizes) {
        std::string name = "dorvalen-";  // appended: GCC 12 warns falsely at "..." + string
        name += std::to_string(size);
        name += ".png";
        if (!pc::write_rgb_png(out / name, size, size, pc::draw_icon(driver, size), error)) {
            std::fprintf(stderr, "mkicon: %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        if (size < 1 || size > pc::kLargestIcon) {
            std::fprintf(stderr, "mkicon: size '%s' is not from 1 to %d\n", argv[i],
                         pc::kLargestIcon);
            return 2;
        }
        sizes.push_back(size);
    }
    if (sizes.empty()) {
        std::fprintf(stderr, "usage: mkicon SUPPORT_DIR OUT_DIR SIZE...\n");
        return 2;
    }
    return run(argv[1], argv[2], sizes);
}
