// A user's whole day with the built package, each program run from a key script of this folder
// on one drive: setup installs, two games store a winner each and list them, the uninstaller
// removes the game and keeps the records. Every snapshot is checked at the pixels
// the screens are drawn at, DATA.DAT byte for byte, the sound log line for line, the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_session.h"
#include "screen_checks.h"

namespace acceptance {
namespace {

// The expectations are data and the test at the end is a plain loop over them: whole_day() returns
// the sessions in the order they run, and for each one the loop starts the program, then compares
// exit status, error text, sound log, DATA.DAT and snapshots. The sessions share one drive, so
// each starts from what the one before left there, and their order cannot change without changing
// the expected records. The helper functions build lists of checks for screens or parts of them
// that several snapshots share, and a snapshot joins them with + to whatever is particular to its
// moment.
enum class Program { kSetup, kGame, kUninstall };

// The name is the stem of the PNG in the session's shots folder. The checks may cover just a part
// of the screen: "yes_chosen" looks at the selector alone, as that is what the key changed.
struct Snapshot {
    const char* name;
    Checks checks;
};

struct Session {
    // Also names the session's shots folder and its sound log, so it must be unique in the table.
    const char* script;  // <script>.keys in this folder
    Program program;
    // 3 stands for a run that stopped because its key script ran out; the test then wants that
    // message in the error text, and with 0 it wants no error text at all.
    int status;
    std::string sound_log;
    // The whole file, not what this run added: "round_ends" stores Cy and Di but lists Ann and Bob
    // before them, and "uninstall" repeats both records to show that they outlive the game.
    std::string records;  // DATA.DAT after the run
    std::vector<Snapshot> shots;
};

// Given to board_screen and marks so that they leave out the pixels the strike line covers. Those
// pixels are then covered by the separate line check in colour 3, which has to stand beside them
// in each such snapshot.
const Segment kTopRow{220, 170, 410, 170};

// The spellings are those the program draws and are compared glyph by glyph, so correcting one
// here makes the check fail. The prompt at (210, 325) is left to the callers.
Checks dialog_texts_of_winner_entry() {
    return frame(200, 350, "Meassage Box") +
           Checks{
               text(160, 250, 1, 15, "ENTER WINER NAME  :-"),
               text(160, 280, 1, 15, "ENTER LOOSER NAME :-"),
               text(140, 230, 1, 15, " Press 'Y'to enter winer and losser name.."),
           };
}

// Takes up the same frame, 200 to 350, as the winner entry dialog. It hides part of the grid, so
// callers pair it with board_texts() and not with board_screen().
Checks quit_dialog(bool yes) {
    return frame(200, 350, "Meassage Box") +
           Checks{
               text(180, 250, 1, 15, "Are You Want To Sure Quit Game?"),
               text(210, 310, 1, 15, "Press TAB To Select Option."),
               text(210, 325, 1, 15, "Press Enter To Select Choice."),
           } +
           selector(yes);
}

// The list window with its heads, rows 11 on as given, nothing below them down to the final
// prompt.
Checks winner_list(const std::vector<std::pair<std::string, std::string>>& rows) {
    // The panel reaches down to 380, but the rows have to end above the prompt at y 325.
    Checks checks =
        frame(100, 380, "WINER LIST BOX") + Checks{
                                                text(160, 130, 1, 15, "WINER NAME"),
                                                text(380, 130, 1, 15, "LOOSER NAME "),
                                                line(150, 147, 477, 147, 0),
                                                text(210, 325, 1, 15, "Press any key to back."),
                                            };
    // Cells count from 1 and are 16 pixels high, so row 11 covers y 160 to 175, the first full row
    // below the line at y 147.
    int row = 11;
    for (const auto& [win, loss] : rows) {
        // Row 11 is numbered "1.)", row 12 "2.)". The columns are fixed: a winner's name has
        // columns 24 to 39, so one longer than 16 characters would run into the cells where "Vs"
        // is expected.
        checks = checks + Checks{cells(19, row, std::to_string(row - 10) + ".)"),
                                 cells(24, row, win), cells(40, row, "Vs"), cells(45, row, loss)};
        ++row;
    }
    // Here row is one past the last entry, and 16 * (row - 1) is the first pixel line below it:
    // with two entries row is 13 and the area starts at y 192. A leftover row from an earlier
    // drawing would show up here. With ten entries the top would be 320, below the bottom of 319,
    // so this fits lists of up to nine.
    return checks + Checks{solid(140, 16 * (row - 1), 485, 319, 8)};
}

// Leaves out the box from (150, 270) to (475, 305), where the two summary snapshots differ: all
// white in one, in the other a text line at y 280 to 287 with white above and below it.
Checks summary_texts() {
    return wizard_window() + Checks{
                                 text(150, 130, 1, 1, "[*]  list of installed files ____"),
                                 text(150, 235, 1, 1, "[*]  can not display database name and"),
                                 text(200, 245, 1, 1, "location for security"),
                                 text(310, 320, 1, 1, "press any key to EXIT"),
                                 text(150, 260, 1, 14, "[*]  Starting file to run this project"),
                                 text(150, 142, 1, 0, "c:\\PROGRAM FILES\\ Dorvalen \\ BOLD.CHR"),
                                 text(150, 152, 1, 0, "c:\\PROGRAM FILES\\ Dorvalen \\ GAME.EXE"),
                                 text(150, 162, 1, 0, "c:\\PROGRAM FILES\\ Dorvalen \\ SANS.CHR"),
                                 text(150, 172, 1, 0, "c:\\PROGRAM FILES\\ Dorvalen \\ SCRI.CHR"),
                                 text(150, 182, 1, 0, "c:\\PROGRAM FILES\\ Dorvalen \\ TRIP.CHR"),
                             };
}

// Says nothing about y 400 to 435, where a message comes and goes; "help" and "help_blank" check
// that band themselves. The large X and O stand in the gaps of the sentences beside them: with 8
// pixels a character, the gap in the first player's line runs from x 354 to 401, and the X takes
// 380 to 395. Their colour differs from the sentence's, so neither text check trips over the
// other.
Checks help_screen() {
    return Checks{
        solid(0, 0, 639, 24, 7),
        solid(0, 436, 639, 459, 7),
        text(50, 25, 2, 14, "THE INSTRUCTIONS TO PLAY THE GAME"),
        text(380, 100, 2, 5, "X"),
        text(387, 118, 2, 5, "O"),
        text(220, 185, 2, 1, "7   8   9"),
        text(220, 225, 2, 1, "4   5   6"),
        text(220, 275, 2, 1, "1   2   3"),
        text(50, 90, 1, 0, "[*]   Two players must need to play this game."),
        text(50, 105, 1, 0, "[*]   First player holds the simbol of      ."),
        text(50, 120, 1, 0, "[*]   Second player holds the simbol of      ."),
        text(50, 320, 1, 0,
             "[*]   Which player creats a straight line into the box, he is the winer."),
        text(50, 335, 1, 0, "[*]   To restart the game as fresh, press  `R'."),
        text(50, 350, 1, 0, "[*]   press  `0' (zero)  to exit the game."),
        text(330, 460, 1, 0, "press any key to return back into game"),
        line(250, 170, 250, 300, 0),
        line(320, 170, 320, 300, 0),
        line(200, 210, 375, 210, 0),
        line(200, 260, 375, 260, 0),
        text(150, 150, 1, 4, "The Keywords which contains the value of puzzle box"),
    };
}

// Longer than the 24 characters of the announcement: from column 50 it reaches column 78, which is
// x 392 to 623. "second_dialog" checks the same rectangle as a solid area.
const std::string kBlankWinnerLine(29, ' ');

// In marks() the string follows the keypad from the top row down, so "  X X O  " is X on 9 and 5
// and O on 1. Where a dialog covers the lower rows their six cells are '?', while the top row and
// its strike line at y 170 stay visible above the frame and are still checked.
const std::vector<Session>& whole_day() {
    // Built once, at the first call, so the returned reference stays valid for the whole test.
    static const std::vector<Session> sessions = {
        {"install",
         Program::kSetup,
         0,
         "",
         "",
         {
             {"welcome",
              wizard_window() +
                  Checks{
                      text(185, 165, 1, 1, "welcome into         programming"),
                      text(145, 200, 1, 10, "You open the setup window of your personal"),
                      text(145, 210, 1, 10, "software,which works on a Game Name-"),
                      text(145, 220, 1, 10, "DORVALEN GAME"),
                      text(215, 255, 1, 4, "DO YOU WANT TO INSTALL ?"),
                      text(155, 283, 1, 4, "select your choice"),
                      text(145, 325, 1, 0, "press `TAB' to change your choice"),
                      some(305, 150, 336, 181, 14),
                  } +
                  selector(false)},
             {"yes_chosen", selector(true)},
             {"thank_you", wizard_window() +
                               Checks{text(165, 130, 1, 14, "THANK YOU FOR START THE INSTALLATION"),
                                      solid(140, 140, 485, 340, 8)}},
             {"first_strip", wizard_window() +
                                 Checks{text(150, 135, 2, 10, "INSTALL  START"),
                                        text(185, 190, 1, 1, "system files are loading ....")} +
                                 strip(false, 3)},
             {"second_strip", Checks{text(150, 135, 2, 10, "INSTALL  START"),
                                     text(185, 190, 1, 1, "supporting files are loading ....")} +
                                  strip(false, 2)},
             {"success", Checks{solid(180, 185, 460, 200, 8), text(450, 320, 1, 1, "wait"),
                                text(150, 250, 2, 1, "INSTALL  SUCCESSFULL")} +
                             strip(false, 24)},
             {"summary", summary_texts() + Checks{solid(150, 270, 475, 305, 15)}},
             {"summary_line",
              summary_texts() +
                  Checks{text(160, 280, 1, 0, "C:\\PROGRAM FILES \\dorvalen\\ GAME(.exe)"),
                         solid(150, 270, 475, 279, 15), solid(150, 288, 475, 305, 15)}},
         }},
        {"first_win",
         Program::kGame,
         0,
         "1500 200\n2500 0\n3000 200\n4000 0\n6000 2589\n6150 0\n",
         record("Ann", "Bob"),
         {
             {"intro_skipped", board_screen() + marks("X        ")},
             {"announced",
              board_screen(&kTopRow) + marks("XXXOO    ", &kTopRow) +
                  Checks{line(220, 170, 410, 170, 3), cells(50, 24, "FIRST  PLAYER  IS  WINER")}},
             {"blanked", board_screen(&kTopRow) + marks("XXXOO    ", &kTopRow) +
                             Checks{line(220, 170, 410, 170, 3), cells(50, 24, kBlankWinnerLine)}},
             {"winner_dialog",
              board_texts() + dialog_texts_of_winner_entry() + marks("XXX??????", &kTopRow) +
                  Checks{line(220, 170, 410, 170, 3), cells(50, 24, kBlankWinnerLine),
                         text(210, 325, 1, 15, "Press Enter To Save This Record.")}},
             {"names_typed", dialog_texts_of_winner_entry() +
                                 Checks{cells(41, 16, "Ann"), cells(41, 18, "Bob"),
                                        text(210, 325, 1, 15, "Press Enter To Save This Record.")}},
             {"fresh_board", board_screen() + marks("         ") + Checks{none(0, 0, 639, 479, 3)}},
             {"winner_list", board_texts() + winner_list({{"Ann", "Bob"}})},
             {"quit_no", board_texts() + quit_dialog(false)},
             {"after_no", board_screen() + marks("  X X O  ")},
             {"quit_yes", board_texts() + quit_dialog(true)},
         }},
        {"round_ends",
         Program::kGame,
         3,
         "14000 50\n15000 65\n16000 0\n19000 2589\n19150 0\n",
         record("Ann", "Bob") + record("Cy", "Di"),
         {
             // Phase 2 and the credits on a screen made white again: no trail of phase 1.
             {"credits",
              Checks{solid(0, 0, 60, 170, 15), none(0, 28, 639, 479, 0), some(385, 6, 639, 27, 0),
                     some(270, 0, 370, 479, 4), some(0, 180, 639, 280, 4)}},
             {"first_board", board_screen() + marks("         ")},
             {"help", help_screen() + Checks{some(125, 400, 520, 415, 10)}},
             {"help_blank", help_screen() + Checks{solid(123, 398, 520, 435, 7)}},
             {"after_help", board_screen() + marks("    X    ")},
             {"restart_strip",
              strip(true, 24) + Checks{solid(0, 0, 639, 214, 0), solid(0, 236, 639, 479, 0)}},
             {"restarted", board_screen() + marks("         ")},
             {"incomplete",
              board_screen() + marks("XOXXOOOXX") +
                  Checks{text(250, 400, 1, 2, "Incomplite game press any key to reset the game")}},
             {"incomplete_blank",
              board_screen() + marks("XOXXOOOXX") + Checks{solid(240, 390, 639, 410, 0)}},
             {"new_round",
              board_screen() + marks("    X    ") + Checks{solid(240, 390, 639, 410, 0)}},
             // Space was typed ahead of the win: no announcement, the dialog at once.
             {"second_dialog",
              board_texts() + dialog_texts_of_winner_entry() + marks("OOO??????", &kTopRow) +
                  Checks{line(220, 170, 410, 170, 3), solid(392, 368, 623, 383, 0),
                         text(210, 325, 1, 15, "Press Enter To Save This Record.")}},
             {"round_three", board_screen() + marks("         ")},
             {"two_winners", board_texts() + winner_list({{"Ann", "Bob"}, {"Cy", "Di"}})},
             {"exit", winner_list({{"Ann", "Bob"}, {"Cy", "Di"}})},
         }},
        {"uninstall",
         Program::kUninstall,
         0,
         "",
         record("Ann", "Bob") + record("Cy", "Di"),
         {
             {"question", wizard_window() +
                              Checks{text(185, 165, 1, 1, "remove the DORVALEN GAME"),
                                     text(205, 255, 1, 4, "DO YOU WANT TO UNINSTALL ?")} +
                              selector(false)},
             {"yes_chosen", selector(true)},
             {"removed",
              wizard_window() + Checks{text(150, 150, 2, 1, "UNINSTALL  COMPLETE"),
                                       text(150, 220, 1, 0, "the players' records are kept in"),
                                       text(150, 232, 1, 0, "c:\\WINDOWS\\Dorvalen\\DATA.DAT"),
                                       text(310, 320, 1, 1, "press any key to EXIT")}},
         }},
    };
    return sessions;
}

// Hex of the first bytes where two files differ, for a readable failure.
std::string first_difference(const std::string& got, const std::string& want) {
    // Stops at the first unequal byte or at the end of the shorter string. If got is the first 120
    // bytes of a 240-byte want, the result is "length 120 (want 240), first difference at byte
    // 120".
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    // The lengths must be compared too, since a string that is merely the beginning of the other
    // also runs to its end without a mismatch.
    if (got.size() == want.size() && i == got.size()) return "equal";
    return "length " + std::to_string(got.size()) + " (want " + std::to_string(want.size()) +
           "), first difference at byte " + std::to_string(i);
}

TEST(WholeDay, InstallTwoGamesAndUninstall) {
    TempFolder scratch("dorvalen-whole-day");
    // Declared outside the loop because the installed game and the records must carry over from
    // one session to the next.
    const fs::path drive = scratch.path() / "drive_c";
    for (const Session& session : whole_day()) {
        SCOPED_TRACE(session.script);
        // A new Pc for each session, so that no setting but the drive passes from one run to
        // another.
        Pc pc;
        pc.drive = drive;
        pc.keys = script_dir() / (std::string(session.script) + ".keys");
        // A folder of its own for each session: "yes_chosen" is a snapshot of both install and
        // uninstall, and in a common folder one could be taken for the other.
        pc.shots = scratch.path() / session.script;
        pc.sound_log = scratch.path() / (std::string(session.script) + ".log");
        fs::path program;
        fs::path cwd;
        // Setup runs from the package folder, as nothing is installed yet. The game and the
        // uninstaller run from the folder on the drive, so these runs also show that setup put
        // GAME.EXE and END.EXE there.
        switch (session.program) {
            case Program::kSetup:
                cwd = dist_dir();
                program = cwd / "setup";
                break;
            case Program::kGame:
                cwd = program_dir(drive);
                program = cwd / "GAME.EXE";
                break;
            case Program::kUninstall:
                cwd = program_dir(drive);
                program = cwd / "END.EXE";
                break;
        }
        ProgramRun ended = run(program, cwd, pc);
        // Ends the test at once, because later sessions build on what this one should have left on
        // the drive.
        ASSERT_EQ(ended.status, session.status) << program << ": " << ended.error_text;
        if (session.status == 3) {
            EXPECT_NE(ended.error_text.find("input script ended"), std::string::npos)
                << ended.error_text;
        } else {
            EXPECT_EQ(ended.error_text, "");
        }
        EXPECT_EQ(read_bytes(pc.sound_log), session.sound_log);
        std::string records = read_bytes(data_file(drive));
        // EXPECT_TRUE keeps the raw record bytes out of the failure message; first_difference is
        // called only when the comparison fails.
        EXPECT_TRUE(records == session.records) << first_difference(records, session.records);
        for (const Snapshot& snapshot : session.shots) {
            Picture shot =
                pc::testing::read_picture(pc.shots / (std::string(snapshot.name) + ".png"));
            // Without a picture its checks have nothing to look at, so a snapshot that was not
            // taken ends the test here.
            ASSERT_EQ(shot.error, "") << snapshot.name;
            for (const Check& check : snapshot.checks) {
                // Goes on after a failure, so one run reports each broken check of the snapshot,
                // with the first pixel that breaks it.
                EXPECT_EQ(check.first_fault(shot), "") << snapshot.name << ": " << check.what;
            }
        }
    }
    // Both game sessions were started from this very path, so the file was there before the
    // uninstaller ran.
    EXPECT_FALSE(fs::exists(program_dir(drive) / "GAME.EXE")) << "the uninstaller left the game";
}

}  // namespace
}  // namespace acceptance
