// Several games on one drive C: storing winners at the same moments, on the real clock, one of
// them killed at a random moment in some rounds; and writers of our own that hold the record
// file's locks while a game wants to store. No record that a game stored may be lost, doubled
// or torn, whatever the others do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "program_session.h"
#include "screen_checks.h"

namespace acceptance {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGames = 4;
constexpr int kWins = 80;  // each, typed at once: stored about a millisecond apart

void write_file(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Names of one win, unique to the game, the round and the win.
std::string name(char side, int round, int game, int win) {
    return std::string(1, side) + std::to_string(round) + "g" + std::to_string(game) + "w" +
           std::to_string(win);
}

// X wins the top row, the announcement ends at a key typed ahead, Y and the two names store
// the record, 0 and NO start the move loop over. The run ends at the key wait after the last.
std::string wins_script(int round, int game, int wins, std::vector<std::string>& records) {
    std::string s;
    for (int w = 0; w < wins; ++w) {
        const std::string winner = name('w', round, game, w);
        const std::string loser = name('l', round, game, w);
        s += "key 7 4 8 5 9 Space y\ntext " + winner + "\nkey Enter\ntext " + loser +
             "\nkey Enter 0 Enter\n";
        records.push_back(record(winner, loser));
    }
    return s;
}

std::uint64_t seed() {
    if (const char* s = std::getenv("DORVALEN_CRASH_SEED")) return std::strtoull(s, nullptr, 10);
    return std::random_device{}();
}

struct Round {
    const char* name;
    bool kill_one;
};

void PrintTo(const Round& r, std::ostream* os) { *os << r.name; }

class GamesStoringAtOnce : public ::testing::TestWithParam<Round> {};

TEST_P(GamesStoringAtOnce, KeepEveryStoredRecordOnceAndWhole) {
    const Round& round = GetParam();
    const std::uint64_t s = seed();
    std::cout << "seed " << s << " (DORVALEN_CRASH_SEED=" << s << " repeats it)\n";
    std::mt19937_64 random(s);
    TempFolder scratch(std::string("dorvalen-shared-") + round.name);
    const fs::path drive = scratch.path() / "drive_c";
    install_game(drive);

    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE("seed " + std::to_string(s) + ", round " + std::to_string(r));
        const std::string before = read_bytes(data_file(drive));
        std::vector<std::vector<std::string>> records(kGames);
        std::vector<std::unique_ptr<Process>> games(kGames);
        for (int g = 0; g < kGames; ++g) {
            Pc pc;
            pc.drive = drive;
            // Appended: GCC 12 warns falsely (-Wrestrict) at "r" + string in Release.
            std::string keys = "r";
            keys += std::to_string(r) + "g" + std::to_string(g) + ".keys";
            pc.keys = scratch.path() / keys;
            pc.real_clock = true;
            write_file(pc.keys, wins_script(r, g, kWins, records[g]));
            games[g] = start(program_dir(drive) / "GAME.EXE", program_dir(drive), pc);
            ASSERT_GT(games[g]->pid(), 0);
        }
        // The intro ends at the first key after about a second; the wins follow.
        const int victim = round.kill_one ? static_cast<int>(random() % kGames) : -1;
        if (victim >= 0) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(1000 + static_cast<int>(random() % 150)));
            ::kill(games[victim]->pid(), SIGKILL);
        }
        for (int g = 0; g < kGames; ++g) {
            const ProgramRun& ended = games[g]->wait();
            if (g == victim) continue;
            EXPECT_EQ(ended.status, 3) << "game " << g << ": " << ended.error_text;
            EXPECT_EQ(ended.error_text, "input script ended\n") << "game " << g;
        }

        const std::string now = read_bytes(data_file(drive));
        ASSERT_TRUE(now.compare(0, before.size(), before) == 0) << "earlier records changed";
        // Only a kill in the middle of a write may leave a torn tail, and only at the end.
        const std::size_t torn = now.size() % 120;
        if (victim < 0) {
            EXPECT_EQ(torn, 0u) << "a torn record";
        }
        std::map<std::string, int> seen;
        std::map<int, std::vector<std::string>> order;
        for (std::size_t at = before.size(); at + 120 <= now.size(); at += 120) {
            const std::string r120 = now.substr(at, 120);
            ++seen[r120];
            // "w<round>g<game>w<win>": the game that stored it.
            order[r120[3] - '0'].push_back(r120);
        }
        for (int g = 0; g < kGames; ++g) {
            std::size_t present = 0;
            for (const std::string& rec : records[g]) {
                const int count = seen.count(rec) ? seen[rec] : 0;
                EXPECT_LE(count, 1) << "a record stored twice: " << rec.c_str();
                if (g != victim) {
                    EXPECT_EQ(count, 1) << "a stored record lost: " << rec.c_str();
                }
                present += count == 1 ? 1 : 0;
            }
            // Each game's records stand in the order it stored them.
            std::vector<std::string> expected(
                records[g].begin(), records[g].begin() + static_cast<std::ptrdiff_t>(present));
            EXPECT_EQ(order[g], expected) << "game " << g;
        }
        std::size_t whole = 0;
        for (const auto& [rec, count] : seen) whole += static_cast<std::size_t>(count);
        std::size_t known = 0;
        for (int g = 0; g < kGames; ++g) known += order[g].size();
        EXPECT_EQ(whole, known) << "records that no game stored";
        if (torn != 0) {
            // The next store cuts the torn tail; the next round starts from whole records.
            std::filesystem::resize_file(data_file(drive), now.size() - torn);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rounds, GamesStoringAtOnce,
                         ::testing::Values(Round{"AllToTheEnd", false}, Round{"OneKilled", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both locks or one of them, as a foreign writer may take them.
struct Locks {
    const char* name;
    bool flock;
    bool record_lock;
};

void PrintTo(const Locks& l, std::ostream* os) { *os << l.name; }

// A writer of our own holding the file, for as long as the scope lasts.
class LockedRecordFile {
  public:
    LockedRecordFile(const fs::path& file, const Locks& locks)
        : fd_(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)) {
        if (fd_ < 0) return;
        if (locks.flock) ::flock(fd_, LOCK_EX);
        if (locks.record_lock) {
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            ::fcntl(fd_, F_SETLKW, &whole);  // a classic record lock, held by the process
        }
    }
    ~LockedRecordFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    LockedRecordFile(const LockedRecordFile&) = delete;
    LockedRecordFile& operator=(const LockedRecordFile&) = delete;
    bool write(const std::string& bytes) {
        return fd_ >= 0 &&
               ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

  private:
    int fd_;
};

// True once process `pid` holds `file` open; false when it ended first or after a minute.
bool waits_on(pid_t pid, const fs::path& file) {
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    const auto give_up = Clock::now() + std::chrono::minutes(1);
    while (Clock::now() < give_up) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(fds, ec)) {
            std::error_code link_ec;
            if (fs::read_symlink(entry.path(), link_ec) == file) return true;
        }
        if (ec) return false;  // it has ended
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

class ForeignWriter : public ::testing::TestWithParam<Locks> {};

// The writer puts its record down in two halves while the game wants to store: the game waits
// for it, and both records end whole, the writer's first.
TEST_P(ForeignWriter, IsWaitedForAndBothRecordsEndWhole) {
    TempFolder scratch(std::string("dorvalen-writer-") + GetParam().name);
    const fs::path drive = scratch.path() / "drive_c";
    install_game(drive);
    const fs::path file = fs::canonical(data_file(drive));
    const std::string ours = record("foreign winner", "foreign loser");
    std::vector<std::string> theirs;
    Pc pc;
    pc.drive = drive;
    pc.keys = scratch.path() / "store.keys";
    pc.real_clock = true;
    write_file(pc.keys, wins_script(0, 0, 1, theirs));
    std::unique_ptr<Process> game;
    {
        LockedRecordFile writer(file, GetParam());
        ASSERT_TRUE(writer.write(ours.substr(0, 60)));
        game = start(program_dir(drive) / "GAME.EXE", program_dir(drive), pc);
        ASSERT_GT(game->pid(), 0);
        EXPECT_TRUE(waits_on(game->pid(), file)) << "the game never opened DATA.DAT";
        EXPECT_EQ(read_bytes(file), ours.substr(0, 60)) << "the game did not wait";
        ASSERT_TRUE(writer.write(ours.substr(60)));
    }
    const ProgramRun& ended = game->wait();
    EXPECT_EQ(ended.status, 3) << ended.error_text;
    EXPECT_EQ(read_bytes(file), ours + theirs[0]);
}

INSTANTIATE_TEST_SUITE_P(Locks, ForeignWriter,
                         ::testing::Values(Locks{"Both", true, true},
                                           Locks{"FlockOnly", true, false},
                                           Locks{"RecordLockOnly", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A writer that never lets go: the game gives up after its patience (a fifth of a second here,
// 5 s by default) and says so, and the file keeps what the writer left.
TEST(ForeignWriter, ThatNeverEndsLeavesTheRecordNotSaved) {
    TempFolder scratch("dorvalen-writer-stuck");
    const fs::path drive = scratch.path() / "drive_c";
    install_game(drive);
    const fs::path file = fs::canonical(data_file(drive));
    std::vector<std::string> theirs;
    Pc pc;
    pc.drive = drive;
    pc.keys = scratch.path() / "store.keys";
    pc.shots = scratch.path() / "shots";
    pc.real_clock = true;
    pc.lock_patience_ms = 200;
    // Without "0 Enter": the key wait after the dialog ends the run on its last screen.
    std::string keys = wins_script(0, 0, 1, theirs);
    write_file(pc.keys, keys.substr(0, keys.rfind(" 0 Enter")) + "\n");
    LockedRecordFile writer(file, Locks{"Both", true, true});
    ASSERT_TRUE(writer.write("half"));
    ProgramRun ended = run(program_dir(drive) / "GAME.EXE", program_dir(drive), pc);
    EXPECT_EQ(ended.status, 3) << ended.error_text;
    EXPECT_EQ(read_bytes(file), "half");
    Picture shot = pc::testing::read_picture(pc.shots / "exit.png");
    ASSERT_EQ(shot.error, "");
    EXPECT_EQ(text(210, 325, 1, 15, "The record is not save..").first_fault(shot), "");
}

}  // namespace
}  // namespace acceptance
