// The winner list: counting and listing DATA.DAT ten to a page, and the way back to the board.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "game_rig.h"
#include "rig/disk_faults.h"

namespace {

using namespace game_test;
namespace fs = std::filesystem;

constexpr const char* kPrompt = "Press enter key to continue & `E' to exit ";

// "w7", "l7": built by appending, since GCC 12 warns falsely (-Wrestrict) at "w" + string.
std::string numbered(char letter, int i) {
    std::string name(1, letter);
    name += std::to_string(i);
    return name;
}

// Records "w1"/"l1", "w2"/"l2", ... as the game would have stored them.
std::string records(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += record(numbered('w', i), numbered('l', i));
    return out;
}

// True when text row `row` lists record `number` with the names of records(n).
bool shows_row(const Picture& p, int row, int number) {
    std::string n = std::to_string(number);
    return shows_cells(p, 19, row, n + ".)") && shows_cells(p, 24, row, "w" + n) &&
           shows_cells(p, 40, row, "Vs") && shows_cells(p, 45, row, "l" + n);
}

// Rows 11 to 20 of the panel hold no console text.
bool rows_empty(const Picture& p, int from_row) {
    return count(p, 140, 16 * (from_row - 1), 485, 16 * 20 - 1, 7) == 0;
}

bool shows_window(const Picture& p) {
    return shows_frame(p, 100, 380, "WINER LIST BOX") &&
           shows_text(p, 160, 130, 1, 15, "WINER NAME") &&
           shows_text(p, 380, 130, 1, 15, "LOOSER NAME ") && shows_line(p, 150, 147, 477, 147, 0);
}

struct EmptyCase {
    const char* name;
    std::optional<std::string> file;  // none: no DATA.DAT
    const char* message;
    std::optional<int> opens = std::nullopt;  // files the disk opens before it fails
    bool held = false;  // another game holds the file's lock all along, as one stopped would
};
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class NothingToList : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(NothingToList, SaysWhyInRedAndWaitsForAKey) {
    const EmptyCase& c = GetParam();
    GamePc g("key 7 4 S\nwait 100\nshot list\nkey x 5\n");
    if (c.file) g.write_file(kDataFile, *c.file);
    pc::testing::set_open_failure_after(c.opens);
    int holder = c.held ? ::open(g.host(kDataFile).c_str(), O_WRONLY | O_CLOEXEC) : -1;
    if (c.held) {
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        pc::testing::set_lock_patience(std::chrono::milliseconds(0));
    }
    EXPECT_EQ(g.play(), 3);
    Picture list = g.shot("list");
    EXPECT_TRUE(shows_window(list));
    EXPECT_TRUE(shows_text(list, 225, 230, 1, 4, c.message));
    EXPECT_TRUE(shows_text(list, 210, 325, 1, 15, "Press any key to back."));
    EXPECT_TRUE(rows_empty(list, 11));
    // Back on the board with its marks; the first player moves next.
    Picture s = g.screen();
    EXPECT_TRUE(shows_board_screen(s));
    EXPECT_EQ(marks(s), "X  OX    ");
    if (holder >= 0) ::close(holder);
}

const EmptyCase kEmptyCases[] = {
    {"NoFile", std::nullopt, "NO DATA FILE WAS FOUND"},
    {"EmptyFile", std::string(), "NO RECORD WAS FOUND"},
    {"ShortOfOneRecord", std::string(119, 'x'), "NO RECORD WAS FOUND"},
    // The counting pass finds three records, then the file cannot be opened again.
    {"ListingPassCannotReopen", records(3), "NO DATA FILE WAS FOUND", 1},
    // The file is there and whole, only busy.
    {"HeldByAnotherGame", records(3), "DATA FILE IS BUSY", std::nullopt, true},
};

INSTANTIATE_TEST_SUITE_P(Files, NothingToList, ::testing::ValuesIn(kEmptyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WinnerList, ListsWholeRecordsOnlyAndNoPromptBeforeTen) {
    struct Case {
        std::string file;
        int rows;
    };
    for (const Case& c :
         {Case{records(1), 1}, Case{records(2) + "0123456789", 2}, Case{records(3), 3}}) {
        GamePc g("key S\n");
        g.write_file(kDataFile, c.file);
        EXPECT_EQ(g.play(), 3);
        Picture s = g.screen();
        for (int i = 1; i <= c.rows; ++i)
            EXPECT_TRUE(shows_row(s, 10 + i, i)) << c.rows << ":" << i;
        EXPECT_TRUE(rows_empty(s, 11 + c.rows)) << c.rows;
        EXPECT_FALSE(shows_text(s, 225, 230, 1, 4, "NO RECORD WAS FOUND"));
        EXPECT_FALSE(shows_cells(s, 19, 23, kPrompt)) << c.rows;
        EXPECT_TRUE(shows_text(s, 210, 325, 1, 15, "Press any key to back.")) << c.rows;
    }
}

TEST(WinnerList, PagesOfTenNumberedOnAcrossPages) {
    GamePc g(
        "key S\nwait 100\nshot page1\nkey Enter\nwait 100\nshot page2\nkey x\n"
        "wait 100\nshot page3\nkey x\n");
    g.write_file(kDataFile, records(25));
    EXPECT_EQ(g.play(), 3);
    Picture page1 = g.shot("page1");
    for (int i = 1; i <= 10; ++i) EXPECT_TRUE(shows_row(page1, 10 + i, i)) << i;
    EXPECT_TRUE(shows_cells(page1, 19, 23, kPrompt));
    Picture page2 = g.shot("page2");
    EXPECT_TRUE(shows_window(page2));
    for (int i = 11; i <= 20; ++i) EXPECT_TRUE(shows_row(page2, i, i)) << i;
    EXPECT_TRUE(shows_cells(page2, 19, 23, kPrompt));
    Picture page3 = g.shot("page3");
    for (int i = 21; i <= 25; ++i) EXPECT_TRUE(shows_row(page3, i - 10, i)) << i;
    EXPECT_TRUE(rows_empty(page3, 16));
    // The last page has no prompt of its own: the final message follows at once.
    EXPECT_FALSE(shows_cells(page3, 19, 23, kPrompt));
    EXPECT_TRUE(shows_text(page3, 210, 325, 1, 15, "Press any key to back."));
    EXPECT_TRUE(shows_board_screen(g.screen()));
}

struct PromptCase {
    const char* name;
    const char* key;
    bool ends;          // the list ends with the page still showing
    bool back_at_once;  // the key's second code ends the final wait
};
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class PageKey : public ::testing::TestWithParam<PromptCase> {};

// Ten records: the prompt follows the tenth row although nothing follows.
TEST_P(PageKey, EEndsTheListAnyOtherKeyTurnsThePage) {
    const PromptCase& c = GetParam();
    GamePc g(std::string("key 7 S\nwait 100\nkey ") + c.key + "\nwait 100\nshot final\n");
    g.write_file(kDataFile, records(10));
    EXPECT_EQ(g.play(), 3);
    Picture final = g.shot("final");
    if (c.back_at_once) {
        EXPECT_TRUE(shows_board_screen(final));
        EXPECT_EQ(marks(final), "X        ");
        return;
    }
    EXPECT_TRUE(shows_window(final));
    EXPECT_TRUE(shows_text(final, 210, 325, 1, 15, "Press any key to back."));
    if (c.ends) {
        for (int i = 1; i <= 10; ++i) EXPECT_TRUE(shows_row(final, 10 + i, i)) << i;
        EXPECT_TRUE(shows_cells(final, 19, 23, kPrompt));
    } else {
        EXPECT_TRUE(rows_empty(final, 11));
        EXPECT_FALSE(shows_cells(final, 19, 23, kPrompt));
    }
}

const PromptCase kPromptCases[] = {
    {"UppercaseE", "E", true, false},
    {"LowercaseE", "e", true, false},
    {"Enter", "Enter", false, false},
    {"OtherKey", "q", false, false},
    {"ArrowTurnsThePageItsScanCodeEndsTheFinalWait", "Left", false, true},
};

INSTANTIATE_TEST_SUITE_P(Keys, PageKey, ::testing::ValuesIn(kPromptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WinnerList, EAtTheFirstPromptAndTheNextViewingStartsAtOne) {
    GamePc g(
        "key S\nwait 100\nkey E\nwait 100\nshot first\nkey x\nkey S\nwait 100\n"
        "shot again\n");
    g.write_file(kDataFile, records(25));
    EXPECT_EQ(g.play(), 3);
    Picture first = g.shot("first");
    EXPECT_TRUE(shows_row(first, 20, 10));
    Picture again = g.shot("again");
    for (int i = 1; i <= 10; ++i) EXPECT_TRUE(shows_row(again, 10 + i, i)) << i;
}

TEST(WinnerList, CountsPastWhatSixteenBitsHold) {
    // 65,536 records would count as none in a 16-bit count.
    GamePc g("key S\nwait 100\nshot page1\nkey E\n");
    g.write_file(kDataFile, records(10) + std::string(120 * (65536 - 10), 'r'));
    EXPECT_EQ(g.play(), 3);
    Picture page1 = g.shot("page1");
    EXPECT_EQ(count(page1, 225, 230, 376, 237, 4), 0);  // no "NO RECORD WAS FOUND", not in part
    for (int i = 1; i <= 10; ++i) EXPECT_TRUE(shows_row(page1, 10 + i, i)) << i;
}

TEST(WinnerList, RawBytesInARecordKeepTheNextOnItsBoundary) {
    std::string odd = record("Ann", "Bob");
    odd.replace(4, 3, "\r\n\x1a");
    odd.replace(64, 3, "\x1a\n\r");
    GamePc g("key S\n");
    g.write_file(kDataFile, odd + record("w2", "l2"));
    EXPECT_EQ(g.play(), 3);
    Picture s = g.screen();
    EXPECT_TRUE(shows_cells(s, 24, 11, "Ann"));
    EXPECT_TRUE(shows_cells(s, 45, 11, "Bob"));
    EXPECT_TRUE(shows_row(s, 12, 2));
}

TEST(WinnerList, AFieldWithoutItsEndShowsItsSixtyBytesAndNoMore) {
    // The winner's field is 60 'W' with no 0 byte, and the loser's name follows it directly.
    std::string damaged = std::string(60, 'W') + record("", "Bob").substr(60);
    GamePc g("key S\n");
    g.write_file(kDataFile, damaged);
    EXPECT_EQ(g.play(), 3);
    Picture s = g.screen();
    // 57 cells from column 24 to the end of row 11, then 3 more at the start of row 12, where
    // nothing of the list writes afterwards; the cell after them stays as the board left it.
    EXPECT_TRUE(shows_cells(s, 1, 12, "WWW"));
    EXPECT_EQ(count(s, 24, 176, 31, 191, 7), 0);
    EXPECT_TRUE(shows_cells(s, 45, 11, "Bob"));
}

// Texts at the cursor paint whole cells over whatever they reach: a number from 1000 on runs
// into the winner's column, long names run over "Vs" and past the window, and what lies outside
// the window outlasts the next page.
TEST(WinnerList, LongTextsCoverTheCellsTheyReach) {
    struct Row {
        int row;
        int column;
        std::string text;
    };
    struct Case {
        const char* name;
        std::string file;
        int pages_turned;  // Enter at that many page prompts before the look
        std::vector<Row> rows;
    };
    std::string thousand = records(1000) + record("W", "y") + record("", "z");
    std::string long_names = record(std::string(20, 'A'), std::string(25, 'B')) + records(10);
    const Case cases[] = {
        // Number 1001 reaches column 24, where its winner's name then covers the ")";
        // an empty name covers nothing.
        {"NumbersFromOneThousand", thousand, 100, {{11, 19, "1001.W"}, {12, 19, "1002.)"}}},
        // The winner's 17th to 20th letters go under "Vs" and the loser's name; the loser's
        // 25 letters run onto the border and past the window's right edge (x 495).
        {"LongNames",
         long_names,
         0,
         {{11, 24, std::string(16, 'A') + "VsAA"}, {11, 45, std::string(25, 'B')}}},
        // The next page's window covers the first 18 of those letters, not the 7 beyond it.
        {"PastTheWindowOutlastsThePage",
         long_names,
         1,
         {{11, 63, std::string(7, 'B')}, {11, 19, "11.)"}}},
    };
    for (const Case& c : cases) {
        std::string script = "key S\n";
        for (int i = 0; i < c.pages_turned; ++i) script += "key Enter\n";
        GamePc g(script + "wait 100\nshot page\nkey x\n");
        g.write_file(kDataFile, c.file);
        EXPECT_EQ(g.play(), 3) << c.name;
        Picture page = g.shot("page");
        for (const Row& r : c.rows)
            EXPECT_TRUE(shows_cells(page, r.column, r.row, r.text)) << c.name << ": " << r.text;
    }
    // Column 62 is the window's last one, so the letters from column 63 on lie outside it.
    static_assert(8 * (63 - 1) == 496);
}

// A key that sends two codes at the final wait: its 0 ends the viewer, and the move loop,
// started over, reads its second code as its first key (75, an invalid key).
TEST(WinnerList, TheSecondCodeOfTheKeyThatEndsItGoesToTheMoveLoop) {
    GamePc g("key 7 S\nwait 100\nkey Left\n");
    g.write_file(kDataFile, records(1));
    EXPECT_EQ(g.play(), 3);
    EXPECT_EQ(g.tone_starts(2589), (std::vector<std::uint64_t>{100}));
    Picture s = g.screen();
    EXPECT_TRUE(shows_board_screen(s));
    EXPECT_EQ(marks(s), "X        ");
    EXPECT_TRUE(shows_text(s, 300, 400, 1, 2, "Invalid key press"));
}

TEST(WinnerList, StoredAThenBListsAAsOneAndBAsTwo) {
    GamePc g(
        "key 7 4 8 5 9 n y\ntext Ann\nkey Enter\ntext Bob\nkey Enter\nkey x\n"
        "wait 2000\nkey 4 7 5 8 6 n y\ntext Cy\nkey Enter\ntext Di\nkey Enter\nkey x\n"
        "wait 2000\nkey S\n");
    EXPECT_EQ(g.play(), 3);
    Picture s = g.screen();
    EXPECT_TRUE(shows_cells(s, 19, 11, "1.)") && shows_cells(s, 24, 11, "Ann") &&
                shows_cells(s, 45, 11, "Bob"));
    EXPECT_TRUE(shows_cells(s, 19, 12, "2.)") && shows_cells(s, 24, 12, "Cy") &&
                shows_cells(s, 45, 12, "Di"));
    EXPECT_EQ(g.read_file(kDataFile), record("Ann", "Bob") + record("Cy", "Di"));
}

}  // namespace
