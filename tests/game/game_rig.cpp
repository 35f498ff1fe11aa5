#include "game_rig.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "game.h"
#include "pc/machine.h"
#include "rig/png_read.h"

namespace game_test {

namespace fs = std::filesystem;

namespace {

const pc::DriverData& driver() { return pc::machine().driver(); }

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

Picture::Picture(HeadlessPc& pc) {
    const pc::Framebuffer& fb = pc.pc().fb();
    pixels.assign(fb.data(), fb.data() + 640 * 480);
}

std::uint8_t Picture::at(int x, int y) const {
    if (pixels.empty()) return 255;
    if (x < 0 || y < 0 || x >= 640 || y >= 480) return 0;
    return pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)];
}

GamePc::GamePc(std::string_view script, bool installed) {
    HeadlessPc::Options options;
    options.shots_dir = shots_.path();
    options.installed = installed;
    pc_ = std::make_unique<HeadlessPc>(script, options);
}

int GamePc::play() { return game_test::play(*pc_); }

Picture GamePc::screen() { return Picture(*pc_); }

int play(HeadlessPc& pc) {
    zero_board();
    return pc.run([] { submain(); }).value_or(-1);
}

Picture GamePc::shot(std::string_view name) {
    return Picture(pc::testing::read_screen_indices(shots_.path() / (std::string(name) + ".png")));
}

std::vector<std::uint64_t> GamePc::tone_starts(int hz) {
    std::vector<std::uint64_t> out;
    for (const pc::SoundEvent& e : pc_->sounds()) {
        if (e.hz == hz) out.push_back(e.at_ms);
    }
    return out;
}

std::string GamePc::read_file(std::string_view relative) const {
    return slurp(pc_->host(relative));
}

void GamePc::write_file(std::string_view relative, std::string_view bytes) const {
    std::ofstream out(pc_->host(relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void zero_board() {
    std::memset(matrix, 0, sizeof matrix);
    std::memset(mat, 0, sizeof mat);
}

int text_misses(const Picture& p, int x, int y, std::string_view text, int size, int colour) {
    int misses = 0;
    for (unsigned char c : text) {
        const auto& glyph = driver().font8[c];
        for (int row = 0; row < 8; ++row) {
            for (int bit = 0; bit < 8; ++bit) {
                if (!(glyph[row] & (0x80 >> bit))) continue;
                for (int dy = 0; dy < size; ++dy) {
                    for (int dx = 0; dx < size; ++dx)
                        misses += p.at(x + bit * size + dx, y + row * size + dy) != colour;
                }
            }
        }
        x += 8 * size;
    }
    return misses;
}

bool shows_text(const Picture& p, int x, int y, std::string_view text, int size, int colour) {
    return text_misses(p, x, y, text, size, colour) == 0;
}

bool shows_cells(const Picture& p, int column, int row, std::string_view text) {
    int left = 8 * (column - 1);
    int top = 16 * (row - 1);
    for (unsigned char c : text) {
        const auto& glyph = driver().font16[c];
        for (int r = 0; r < 16; ++r) {
            for (int bit = 0; bit < 8; ++bit) {
                int want = (glyph[r] & (0x80 >> bit)) ? 7 : 0;
                if (p.at(left + bit, top + r) != want) return false;
            }
        }
        left += 8;
    }
    return true;
}

bool shows_line(const Picture& p, int x1, int y1, int x2, int y2, int colour) {
    pc::Framebuffer expected;
    expected.draw_line(x1, y1, x2, y2, 1);
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        for (int x = 0; x < pc::kScreenWidth; ++x) {
            if (expected.at(x, y) == 1 && p.at(x, y) != colour) return false;
        }
    }
    return true;
}

int count(const Picture& p, int left, int top, int right, int bottom, int colour) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) n += p.at(x, y) == colour;
    }
    return n;
}

char mark_at(const Picture& p, int d) {
    // Top-left corners of the marks, by digit.
    static const int kX[10] = {0, 240, 305, 370, 240, 305, 370, 240, 305, 370};
    static const int kY[10] = {0, 270, 270, 270, 215, 215, 215, 160, 160, 160};
    int x = kX[d];
    int y = kY[d];
    if (count(p, x, y, x + 15, y + 15, 5) == 0) return ' ';
    for (char mark : {'X', 'O'}) {
        const auto& glyph = driver().font8[static_cast<unsigned char>(mark)];
        bool fits = true;
        for (int py = 0; py < 16 && fits; ++py) {
            for (int px = 0; px < 16 && fits; ++px) {
                bool set = glyph[py / 2] & (0x80 >> (px / 2));
                int got = p.at(x + px, y + py);
                // A strike line (cyan) may cross the mark.
                fits = set ? (got == 5 || got == 3) : got != 5;
            }
        }
        if (fits) return mark;
    }
    return '?';
}

std::string marks(const Picture& p) {
    std::string out;
    for (int d : {7, 8, 9, 4, 5, 6, 1, 2, 3}) out += mark_at(p, d);
    return out;
}

bool shows_board_screen(const Picture& p) {
    return shows_text(p, 30, 50, "DORVALEN GAME", 3, 4) && shows_line(p, 225, 190, 400, 190, 15) &&
           shows_line(p, 225, 250, 400, 250, 15) && shows_line(p, 275, 150, 275, 300, 15) &&
           shows_line(p, 350, 150, 350, 300, 15) &&
           shows_text(p, 25, 450,
                      "press `Esc' to Help.     press  `0'(zero) to exit.    press `R' to "
                      "restart.",
                      1, 14) &&
           shows_text(p, 25, 470, "Press `S' To Show the Winer List", 1, 14) &&
           shows_text(p, 50, 400, "ENTER  VALUE :", 1, 2);
}

bool shows_strip(const Picture& p) {
    // The shadow's left and bottom edges, the face's corners, and red in every block.
    if (p.at(150, 230) != 1 || p.at(300, 235) != 1) return false;
    if (p.at(155, 215) != 10 || p.at(470, 230) != 10) return false;
    for (int k = 0; k < 24; ++k) {
        if (count(p, 160 + 13 * k, 218, 170 + 13 * k, 228, 4) == 0) return false;
    }
    return true;
}

bool shows_frame(const Picture& p, int top, int bottom, std::string_view title) {
    return count(p, 130, top, 495, top + 9, 6) > 0 &&
           count(p, 130, bottom - 9, 495, bottom, 6) > 0 && p.at(140, top + 10) == 8 &&
           p.at(485, bottom - 10) == 8 && p.at(142, top + 12) == 11 && p.at(483, top + 23) == 11 &&
           shows_text(p, 433, top + 14, "_ [] X", 1, 0) &&
           shows_text(p, 145, top + 14, title, 1, 0);
}

std::string record(std::string_view win, std::string_view loss) {
    std::string r(120, '\0');
    r.replace(0, win.size(), win);
    r.replace(60, loss.size(), loss);
    return r;
}

}  // namespace game_test
