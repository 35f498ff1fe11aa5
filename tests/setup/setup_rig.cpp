#include "setup_rig.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "screen/machine.h"
#include "setup/setup.h"

namespace setup_test {

const char* const kInstallDir = "WINDOWS/Dorvalen";
const char* const kProgramDir = "Program Files/Dorvalen";
const char* const kStartMenu = "Documents and Settings/player/Start Menu/Programs/dorvalen";

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(entry.path(), root).string();
        entries[name] = entry.is_directory() ? "<dir>" : read_file(entry.path());
    }
    return entries;
}

const std::map<std::string, std::string>& package_files() {
    static const std::map<std::string, std::string> files = [] {
        std::string every_byte;
        for (int round = 0; round < 3; ++round) {
            for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
        }
        return std::map<std::string, std::string>{
            {"GAME.EXE", every_byte + "\xFF\xFF"},
            {"END.EXE", std::string("MZ\r\n\x1A\0\x1A\r\n", 9)},
            {"EGAVGA.bgi", read_file(pc::testing::support_dir() / "EGAVGA.bgi")},
            {"BOLD.chr", ""},
            {"SANS.chr", "\xFF"},
            {"TRIP.chr", read_file(pc::testing::support_dir() / "TRIP.chr")},
        };
    }();
    return files;
}

std::vector<std::string> environment(std::string_view ninth, int count) {
    std::vector<std::string> env;
    for (int i = 1; i <= count; ++i) {
        env.push_back(i == 9 ? std::string(ninth) : "VAR" + std::to_string(i) + "=value");
    }
    return env;
}

std::string entry_naming(std::string_view name) {
    std::string entry = "USERPROFILE=C:\\DOCUMENTS AND SET\\";  // 33 characters
    return entry + std::string(name);
}

namespace {

fs::path make_folder() {
    std::string pattern = (fs::temp_directory_path() / "dorvalen-setup-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a package folder");
    return pattern;
}

}  // namespace

SetupRig::SetupRig(std::string_view script, std::vector<std::string> env, bool with_support,
                   bool shots)
    : package_(make_folder()), with_support_(with_support) {
    for (const auto& [name, bytes] : package_files()) write_file(support() / name, bytes);
    pc::testing::HeadlessPc::Options options;
    options.installed = false;
    options.environment = std::move(env);
    options.start_dir = package_;
    if (shots) options.shots_dir = package_ / "shots";
    pc_ = std::make_unique<pc::testing::HeadlessPc>(script, options);
}

SetupRig::~SetupRig() {
    pc_.reset();
    std::error_code ec;
    fs::remove_all(package_, ec);
}

std::optional<int> SetupRig::run_setup() { return pc_->run(setup_main); }
std::optional<int> SetupRig::run_uninstall() { return pc_->run(uninstall_main); }

Picture screen() {
    Picture picture;
    const pc::Framebuffer& fb = pc::machine().fb();
    picture.pixels.assign(fb.data(), fb.data() + 640 * 480);
    return picture;
}

namespace {

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

int paeth(int a, int b, int c) {
    int p = a + b - c;
    int da = std::abs(p - a), db = std::abs(p - b), dc = std::abs(p - c);
    if (da <= db && da <= dc) return a;
    return db <= dc ? b : c;
}

}  // namespace

Picture read_shot(const fs::path& png) {
    Picture picture;
    std::string bytes = read_file(png);
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return picture;
    std::string idat;
    std::uint32_t width = 0, height = 0;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        std::uint32_t length = big_endian(bytes, at);
        std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + length > bytes.size()) return picture;
        if (type == "IHDR") {
            width = big_endian(bytes, at + 8);
            height = big_endian(bytes, at + 12);
            // 8-bit RGB, no interlace: what snapshots are.
            if (bytes[at + 16] != 8 || bytes[at + 17] != 2 || bytes[at + 20] != 0) return picture;
        } else if (type == "IDAT") {
            idat += bytes.substr(at + 8, length);
        }
        at += 12 + length;
    }
    if (width != 640 || height != 480) return picture;
    const std::size_t stride = 1 + 640 * 3;
    std::vector<std::uint8_t> raw(stride * 480);
    uLongf raw_size = raw.size();
    if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(idat.data()),
                   idat.size()) != Z_OK ||
        raw_size != raw.size()) {
        return picture;
    }
    std::vector<std::uint8_t> rgb(640 * 3 * 480);
    for (int y = 0; y < 480; ++y) {
        int filter = raw[y * stride];
        for (int i = 0; i < 640 * 3; ++i) {
            int x = raw[y * stride + 1 + i];
            int a = i >= 3 ? rgb[y * 1920 + i - 3] : 0;
            int b = y > 0 ? rgb[(y - 1) * 1920 + i] : 0;
            int c = i >= 3 && y > 0 ? rgb[(y - 1) * 1920 + i - 3] : 0;
            int predicted = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? paeth(a, b, c)
                                          : 0;
            rgb[y * 1920 + i] = static_cast<std::uint8_t>(x + predicted);
        }
    }
    const auto& palette = pc::machine().driver().palette;
    picture.pixels.resize(640 * 480);
    for (int p = 0; p < 640 * 480; ++p) {
        int index = 0;
        for (int k = 0; k < 16; ++k) {
            if (palette[k].r == rgb[p * 3] && palette[k].g == rgb[p * 3 + 1] &&
                palette[k].b == rgb[p * 3 + 2]) {
                index = k;
            }
        }
        picture.pixels[p] = static_cast<std::uint8_t>(index);
    }
    return picture;
}

bool shows_text(const Picture& picture, int x, int y, int size, int colour, std::string_view text) {
    if (picture.pixels.empty()) return false;
    const auto& font = pc::machine().driver().font8;
    for (unsigned char c : text) {
        const auto& glyph = font[c];
        for (int row = 0; row < 8; ++row) {
            for (int bit = 0; bit < 8; ++bit) {
                bool set = glyph[row] & (0x80 >> bit);
                for (int dy = 0; dy < size; ++dy) {
                    for (int dx = 0; dx < size; ++dx) {
                        int px = x + bit * size + dx;
                        int py = y + row * size + dy;
                        if ((picture.at(px, py) == colour) != set) return false;
                    }
                }
            }
        }
        x += 8 * size;
    }
    return true;
}

bool shows_text(int x, int y, int size, int colour, std::string_view text) {
    return shows_text(screen(), x, y, size, colour, text);
}

}  // namespace setup_test
