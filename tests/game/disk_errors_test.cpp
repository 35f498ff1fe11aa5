// A disk that fills up while the winner entry stores a record: the dialog says the record is
// not saved, DATA.DAT keeps every whole record it held byte for byte and stays a whole number
// of records, and once there is room again the next record lands after them and is listed.
#include <gtest/gtest.h>

#include <optional>

#include "game_rig.h"
#include "rig/disk_faults.h"

namespace {

using namespace game_test;
namespace fs = std::filesystem;

// X wins the top row, "n" ends the announcement, "y" answers, and the two names.
std::string win_and_store(std::string_view winner, std::string_view loser) {
    return "key 7 4 8 5 9 n y\ntext " + std::string(winner) + "\nkey Enter\ntext " +
           std::string(loser) + "\nkey Enter\n";
}

std::string old_records(int n) {
    std::string bytes;
    for (int i = 1; i <= n; ++i) bytes += record("Old" + std::to_string(i), "\r\n\x1a");
    return bytes;
}

struct FullCase {
    const char* name;
    std::optional<std::string> before;  // DATA.DAT before the round; none: no file
    long long room;                     // bytes the disk still takes
    bool saved;
};

void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

class FullDiskStore : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullDiskStore, SaysNotSavedKeepsTheWholeRecordsAndAppendsOnceThereIsRoom) {
    const FullCase& c = GetParam();
    GamePc g(win_and_store("Ann", "Bob"));
    if (c.before) g.write_file(kDataFile, *c.before);
    const std::string before = c.before.value_or("");
    const std::string kept = before.substr(0, before.size() - before.size() % 120);
    {
        pc::testing::FullDisk disk(c.room);
        EXPECT_EQ(g.play(), 3);
    }
    Picture dialog = g.screen();
    EXPECT_EQ(shows_text(dialog, 210, 325, 1, 15, "The record is not save.."), !c.saved);
    EXPECT_EQ(shows_text(dialog, 210, 325, 1, 15, "Press Enter To Save This Record."), c.saved);
    const std::string stored = kept + (c.saved ? record("Ann", "Bob") : "");
    EXPECT_EQ(g.read_file(kDataFile), stored);

    // The disk has room again: the next record follows the whole ones, and the list shows
    // them all in order. "x" after the entry goes on to a fresh board, "s" opens the list.
    g.pc().pc().keys().clear();
    g.pc().type(win_and_store("Cy", "Di") + "key x s\n");
    EXPECT_EQ(g.play(), 3);
    EXPECT_EQ(g.read_file(kDataFile), stored + record("Cy", "Di"));
    Picture list = g.screen();
    const int rows = static_cast<int>(stored.size() / 120) + 1;
    for (int i = 0; i + 1 < rows; ++i) {
        EXPECT_TRUE(shows_cells(list, 24, 11 + i, std::string(stored.data() + i * 120))) << i;
    }
    EXPECT_TRUE(shows_cells(list, 19, 10 + rows, std::to_string(rows) + ".)"));
    EXPECT_TRUE(shows_cells(list, 24, 10 + rows, "Cy"));
    EXPECT_TRUE(shows_cells(list, 45, 10 + rows, "Di"));
}

const FullCase kFullCases[] = {
    {"NoRoomAtAll", old_records(2), 0, false},
    {"RoomForOneByte", old_records(2), 1, false},
    {"RoomForHalfARecord", old_records(2), 60, false},
    {"OneByteShort", old_records(2), 119, false},
    {"RoomForExactlyOneRecord", old_records(2), 120, true},
    {"TornTailIsCutAndTheRecordStillFails", old_records(2) + "torn", 60, false},
    {"EmptyFileNoRoom", "", 0, false},
    {"NoFileYetHalfARecord", std::nullopt, 60, false},
};

INSTANTIATE_TEST_SUITE_P(Room, FullDiskStore, ::testing::ValuesIn(kFullCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
