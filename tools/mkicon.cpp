// mkicon: draws the desktop icon with the game's own graphics on the headless PC and writes it
// as square PNGs the way snapshots are written, one per size.
//
//   mkicon SUPPORT_DIR OUT_DIR SIZE...     writes OUT_DIR/dorvalen-SIZE.png for each SIZE
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "formats/png.h"
#include "pc/machine.h"
#include "screen/graph.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSide = 256;           // the drawing, in screen pixels, at the top-left of the screen
constexpr int kLargest = 2 * kSide;  // larger sizes would only repeat pixels more
constexpr int kCell = 80;
constexpr int kGrid = 8;  // from the board's edge to the first line

// A won board: the board's white lines, the marks in the game's magenta font-0 letters, the
// winning diagonal struck through in cyan, as the board screen shows them, drawn large.
void draw_icon() {
    cleardevice();
    setfillstyle(1, 15);
    for (int i = 1; i <= 2; ++i) {
        int at = kGrid + i * kCell;
        bar(at - 3, kGrid, at + 3, kSide - kGrid);
        bar(kGrid, at - 3, kSide - kGrid, at + 3);
    }
    const char* marks[3][3] = {{"X", "O", "O"}, {"", "X", ""}, {"O", "", "X"}};
    setcolor(5);
    settextstyle(0, 0, 7);  // 56 x 56 letters
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            outtextxy(kGrid + col * kCell + 12, kGrid + row * kCell + 12, marks[row][col]);
        }
    }
    setcolor(3);
    for (int d = -4; d <= 4; ++d)
        line(kGrid + 16 + d, kGrid + 16, kSide - kGrid - 16 + d, kSide - kGrid - 16);
}

// The drawing scaled to `size` x `size`: each pixel the mean of the screen pixels it covers
// (above the drawing's own size, the one pixel it falls on).
std::vector<pc::Rgb> scaled(int size) {
    pc::Machine& pc = pc::machine();
    const auto& palette = pc.driver().palette;
    std::vector<pc::Rgb> out(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int x0 = x * kSide / size, x1 = std::max(x0 + 1, (x + 1) * kSide / size);
            int y0 = y * kSide / size, y1 = std::max(y0 + 1, (y + 1) * kSide / size);
            long r = 0, g = 0, b = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const pc::Rgb c = palette[pc.fb().at(sx, sy) & 0x0F];
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++n;
                }
            }
            out[static_cast<std::size_t>(y) * size + x] = {static_cast<std::uint8_t>(r / n),
                                                           static_cast<std::uint8_t>(g / n),
                                                           static_cast<std::uint8_t>(b / n)};
        }
    }
    return out;
}

int run(const fs::path& support, const fs::path& out, const std::vector<int>& sizes) {
    // A drive of its own in a scratch folder: the icon touches no player's drive C:.
    std::string scratch_template = (fs::temp_directory_path() / "mkicon-XXXXXX").string();
    if (!mkdtemp(scratch_template.data())) {
        std::fprintf(stderr, "mkicon: no scratch folder in %s\n",
                     fs::temp_directory_path().c_str());
        return 1;
    }
    const fs::path scratch = scratch_template;
    int status = 0;
    try {
        pc::Settings settings;
        settings.video = pc::Settings::Video::Headless;
        settings.real_clock = false;
        settings.drive_c = scratch / "drive_c";
        settings.start_dir = support;  // the driver is read from here, as setup reads it
        settings.login = "icon";
        settings.title = "mkicon";
        settings.environment = std::vector<std::string>{};
        pc::boot(settings);
        int driver = 0, mode = 0;
        initgraph(&driver, &mode, "");
        draw_icon();
        fs::create_directories(out);
        for (int size : sizes) {
            std::string error;
            std::string name = "dorvalen-";  // appended: GCC 12 warns falsely at "..." + string
            name += std::to_string(size);
            name += ".png";
            fs::path file = out / name;
            if (!pc::write_rgb_png(file, size, size, scaled(size), error)) {
                std::fprintf(stderr, "mkicon: %s\n", error.c_str());
                status = 1;
            }
        }
    } catch (const pc::ProgramEnd& end) {
        std::fprintf(stderr, "mkicon: %s\n", end.message.c_str());
        status = 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mkicon: %s\n", error.what());
        status = 1;
    }
    pc::shutdown();
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        if (size < 1 || size > kLargest) {
            std::fprintf(stderr, "mkicon: size '%s' is not from 1 to %d\n", argv[i], kLargest);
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
