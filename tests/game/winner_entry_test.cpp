// The winner entry dialog's record: its bytes, its place in DATA.DAT, and a file that fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "game_rig.h"

namespace {

using namespace game_test;
namespace fs = std::filesystem;

// X wins the top row; "n" ends the announcement and "y" answers.
constexpr const char* kWinAndYes = "key 7 4 8 5 9 n y\n";

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

struct NameCase {
    const char* name;
    std::string typing;  // script lines for both names
    std::string stored;  // the record appended
    std::size_t beeps;   // characters refused
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameEntry : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameEntry, AppendsOneRecordOfTheTypedNames) {
    const NameCase& c = GetParam();
    GamePc g(std::string(kWinAndYes) + c.typing);
    EXPECT_EQ(g.play(), 3);
    EXPECT_EQ(g.read_file(kDataFile), c.stored);
    EXPECT_EQ(g.tone_starts(2589).size(), c.beeps);
}

const NameCase kNameCases[] = {
    {"AnnAndBob", "text Ann\nkey Enter\ntext Bob\nkey Enter\n", record("Ann", "Bob"), 0},
    {"TwoEmptyNames", "key Enter Enter\n", record("", ""), 0},
    {"FiftyNineCharactersFillTheField",
     "text " + repeat('w', 59) + "\nkey Enter\ntext " + repeat('l', 59) + "\nkey Enter\n",
     record(repeat('w', 59), repeat('l', 59)), 0},
    {"LongerNamesAreRefusedPastFiftyNine",
     "text " + repeat('w', 70) + "\nkey Enter\ntext " + repeat('l', 61) + "\nkey Enter\n",
     record(repeat('w', 59), repeat('l', 59)), 11 + 2},
    {"BackspaceErases", "text Annx\nkey Backspace Enter\ntext Bob\nkey Enter\n",
     record("Ann", "Bob"), 0},
    {"RawBytesAreData", "text A\nbyte 26 10 255\nkey Enter\ntext B\nkey Enter\n",
     record("A\x1a\n\xff", "B"), 0},
};

INSTANTIATE_TEST_SUITE_P(Names, NameEntry, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WinnerEntry, NoStaleBytesReachTheFile) {
    // The second record is built where the first, of long names, was: after each short name
    // and its 0 byte the field holds zeros, not the first record's letters.
    std::string long_names =
        "text " + repeat('w', 59) + "\nkey Enter\ntext " + repeat('l', 59) + "\nkey Enter\nkey x\n";
    GamePc g(std::string(kWinAndYes) + long_names + "wait 2000\n" + kWinAndYes +
             "text Ann\nkey Enter\ntext Bob\nkey Enter\n");
    EXPECT_EQ(g.play(), 3);
    EXPECT_EQ(g.read_file(kDataFile),
              record(repeat('w', 59), repeat('l', 59)) + record("Ann", "Bob"));
}

struct FileCase {
    const char* name;
    std::size_t before;  // bytes of whole records and torn tail already in the file
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class AppendTo : public ::testing::TestWithParam<FileCase> {};

// The new record starts on a record boundary: a torn tail is cut, the whole records before it
// stay byte for byte.
TEST_P(AppendTo, KeepsTheWholeRecordsAndAddsOneAtTheBoundary) {
    const FileCase& c = GetParam();
    std::string old;
    for (std::size_t i = 0; i < c.before; ++i)
        old += static_cast<char>(
            "\r\n\x1a"
            "ab"[i % 5]);
    GamePc g(std::string(kWinAndYes) + "text Ann\nkey Enter\ntext Bob\nkey Enter\n");
    g.write_file(kDataFile, old);
    EXPECT_EQ(g.play(), 3);
    std::size_t whole = c.before - c.before % 120;
    EXPECT_EQ(g.read_file(kDataFile), old.substr(0, whole) + record("Ann", "Bob"));
}

const FileCase kFileCases[] = {
    {"Empty", 0},
    {"ShortOfOneRecord", 119},
    {"OneRecord", 120},
    {"TwoRecordsAndATornTail", 250},
};

INSTANTIATE_TEST_SUITE_P(Files, AppendTo, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WinnerEntry, AnyOtherAnswerErasesTheFootAndTouchesNoFile) {
    GamePc g("key 7 4 8 5 9 n Esc\n");
    EXPECT_EQ(g.play(), 3);
    Picture s = g.screen();
    EXPECT_TRUE(shows_text(s, 210, 325, 1, 15, "The record is not save.."));
    // The dark-grey bar wiped "Press Enter To Save This Record." but for the new text.
    int text = text_misses(s, 210, 325, 1, -1, "The record is not save..");
    EXPECT_EQ(count(s, 200, 320, 485, 340, 8), 286 * 21 - text);
    EXPECT_FALSE(fs::exists(g.host(kDataFile)));
}

// The file cannot take the record: the dialog says so, and nothing already stored is harmed.
TEST(WinnerEntry, ARecordThatCannotBeStoredIsReportedNotSaved) {
    struct Case {
        const char* name;
        void (*spoil)(GamePc&);
    };
    const Case cases[] = {
        {"FolderMissing", [](GamePc& g) { fs::remove_all(g.host("WINDOWS/Dorvalen")); }},
        {"NameIsAFolder", [](GamePc& g) { fs::create_directory(g.host(kDataFile)); }},
    };
    for (const Case& c : cases) {
        GamePc g(std::string(kWinAndYes) + "text Ann\nkey Enter\ntext Bob\nkey Enter\n");
        c.spoil(g);
        EXPECT_EQ(g.play(), 3) << c.name;
        Picture s = g.screen();
        EXPECT_TRUE(shows_text(s, 210, 325, 1, 15, "The record is not save..")) << c.name;
        EXPECT_TRUE(shows_cells(s, 41, 16, "Ann")) << c.name;
        EXPECT_FALSE(fs::is_regular_file(g.host(kDataFile))) << c.name;
    }
}

TEST(WinnerEntry, AWriteThatFailsLeavesTheFileAsItWas) {
    GamePc g(std::string(kWinAndYes) + "text Ann\nkey Enter\ntext Bob\nkey Enter\n");
    std::string old = record("Old", "One") + record("Old", "Two");
    g.write_file(kDataFile, old);
    // The disk takes 60 more bytes, half a record.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 300;
    auto previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    int status = g.play();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);

    EXPECT_EQ(status, 3);
    EXPECT_TRUE(shows_text(g.screen(), 210, 325, 1, 15, "The record is not save.."));
    EXPECT_EQ(g.read_file(kDataFile), old);
}

}  // namespace
