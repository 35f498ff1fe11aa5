/*
 * Runs the move loop on a headless PC and reads back what it left: pixels, tones and files. A
 * GamePc owns the machine and its snapshot folder, and its play() goes through the free play(),
 * which clears the global board before starting the loop. The picture checks take any Picture, so
 * they work alike on the live screen and on a snapshot.
 */
#include "game_rig.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "game.h"

namespace game_test {

namespace fs = std::filesystem;

namespace {

const pc::DriverData& driver() { return pc::testing::package_driver(); }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

GamePc::GamePc(std::string_view script, bool installed) {
    HeadlessPc::Options options;
    options.shots_dir = shots_.path();
    options.installed = installed;
    pc_ = std::make_unique<HeadlessPc>(script, options);
}

int GamePc::play() { return game_test::play(*pc_); }

Picture GamePc::screen() { return Picture(*pc_); }

int play(HeadlessPc& pc) {
    // The board is global and outlives a PC, so without this a second run in one test would start
    // with the first one's marks.
    zero_board();
    // No status means submain() returned without ending the program; -1 keeps that apart from real
    // exit codes.
    return pc.run([] { submain(); }).value_or(-1);
}

Picture GamePc::shot(std::string_view name) {
    return pc::testing::read_picture(shots_.path() / (std::string(name) + ".png"));
}

std::vector<std::uint64_t> GamePc::tone_starts(int hz) {
    std::vector<std::uint64_t> out;
    for (const pc::SoundEvent& e : pc_->sounds()) {
        // The end of a tone is logged as 0 Hz, so asking for 0 gives the stops.
        if (e.hz == hz) out.push_back(e.at_ms);
    }
    return out;
}

std::string GamePc::read_file(std::string_view relative) const {
    return slurp(pc_->host(relative));
}

void GamePc::write_file(std::string_view relative, std::string_view bytes) const {
    std::ofstream out(pc_->host(relative), std::ios::binary | std::ios::trunc);
    // Writing by length keeps the zero bytes that pad a record.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void zero_board() {
    std::memset(matrix, 0, sizeof matrix);
    std::memset(mat, 0, sizeof mat);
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
                // The 8x8 glyph is drawn at double size: pixel (5, 3) tests row 1, bit 0x20.
                bool set = glyph[py / 2] & (0x80 >> (px / 2));
                // Magenta outside the glyph rules the letter out, so an overprinted cell gives
                // '?'.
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
    return shows_text(p, 30, 50, 3, 4, "DORVALEN GAME") && shows_line(p, 225, 190, 400, 190, 15) &&
           shows_line(p, 225, 250, 400, 250, 15) && shows_line(p, 275, 150, 275, 300, 15) &&
           shows_line(p, 350, 150, 350, 300, 15) &&
           shows_text(p, 25, 450, 1, 14,
                      "press `Esc' to Help.     press  `0'(zero) to exit.    press `R' to "
                      "restart.") &&
           shows_text(p, 25, 470, 1, 14, "Press `S' To Show the Winer List") &&
           shows_text(p, 50, 400, 1, 2, "ENTER  VALUE :");
}

bool shows_strip(const Picture& p) {
    // The shadow's left and bottom edges, the face's corners, and red in every block.
    if (p.at(150, 230) != 1 || p.at(300, 235) != 1) return false;
    if (p.at(155, 215) != 10 || p.at(470, 230) != 10) return false;
    for (int k = 0; k < 24; ++k) {
        // Blocks start 13 pixels apart; the last, k = 23, spans x 459 to 469, just inside the
        // face's corner at 470.
        if (count(p, 160 + 13 * k, 218, 170 + 13 * k, 228, 4) == 0) return false;
    }
    return true;
}

std::string record(std::string_view win, std::string_view loss) {
    // Each name must fit in 60 bytes: a longer win is cut by loss, and a longer loss lengthens the
    // record.
    std::string r(120, '\0');
    r.replace(0, win.size(), win);
    r.replace(60, loss.size(), loss);
    return r;
}

}  // namespace game_test
