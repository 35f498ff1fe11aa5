// What the game's tests share: the move loop on a headless PC, pictures of its screen (now, or
// snapshots taken during the run) with the game's own looks at them (the marks, the board
// screen, the strip), and looks at the speaker and drive C: from the outside.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rig/picture.h"
#include "rig/temp_folder.h"
#include "rig/testing.h"

namespace game_test {

using pc::testing::count;
using pc::testing::HeadlessPc;
using pc::testing::Picture;
using pc::testing::shows_cells;
using pc::testing::shows_frame;
using pc::testing::shows_line;
using pc::testing::shows_text;
using pc::testing::text_misses;

// The record file as a test reaches it on the host.
inline constexpr const char* kDataFile = "WINDOWS/Dorvalen/DATA.DAT";

// A headless PC with a folder for the snapshots of `shot` lines; with the game's driver and
// triplex font installed unless `installed` is false.
class GamePc {
  public:
    explicit GamePc(std::string_view script = {}, bool installed = true);

    HeadlessPc& pc() { return *pc_; }
    // The board as at program start (all cells 0 and free), then the move loop until the
    // program ends or the script runs out; the exit status (3: the script ran out).
    int play();
    // The screen as it is now.
    Picture screen();
    // The snapshot `name` of the script.
    Picture shot(std::string_view name);
    std::uint64_t now_ms() { return pc_->now_ms(); }
    // Times at which the speaker started `hz`.
    std::vector<std::uint64_t> tone_starts(int hz);
    const std::vector<pc::SoundEvent>& sounds() { return pc_->sounds(); }
    std::filesystem::path host(std::string_view relative) const { return pc_->host(relative); }
    std::string read_file(std::string_view relative) const;
    void write_file(std::string_view relative, std::string_view bytes) const;

  private:
    pc::testing::TempFolder shots_{"dorvalen-shots"};  // outlives pc_, which writes exit.png
    std::unique_ptr<HeadlessPc> pc_;
};

// The board as at program start: every cell 0 and free.
void zero_board();
// zero_board(), then the move loop on `pc`; the exit status (3: the script ran out).
int play(HeadlessPc& pc);

// 'X' or 'O' when that magenta mark (a cyan strike may cross it) is in the cell of digit `d`,
// ' ' when its mark square holds no magenta, '?' for anything else.
char mark_at(const Picture& p, int d);
// The marks of the nine cells in board order (7 8 9 4 5 6 1 2 3), e.g. "X  O     ".
std::string marks(const Picture& p);
// True when the board screen's title, grid, help lines and input label are drawn.
bool shows_board_screen(const Picture& p);
// True when the game's progress strip (blue shadow, light-green face, 24 red blocks) shows.
bool shows_strip(const Picture& p);
// A 120-byte record of two names, zero-filled after each.
std::string record(std::string_view win, std::string_view loss);

}  // namespace game_test
