// SIGKILL at random moments of real-clock games that store winners as fast as keys come: the
// record file never holds a torn record, loses or changes none stored before, and the next run
// lists every record and appends after them. The only test here on the real clock: a kill must
// land while the game works, so it waits real milliseconds; what it asserts holds at any moment.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "program_session.h"
#include "screen_checks.h"

namespace acceptance {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 6;          // rounds of kills, each on drives that hold more records
constexpr int kDrivesPerRound = 4;  // every game of every round killed side by side
constexpr int kDrives = kRounds * kDrivesPerRound;
constexpr int kRecordsPerRound = 40;  // records stored before a round: 0, 40, 80, ...
constexpr int kWinsPerRun = 160;      // typed at once; stored from the intro's end (1 s) on
constexpr int kKillFromMs = 950;      // kill window after the start: just before the first win
constexpr int kKillToMs = 1250;       // ... to after the last (about 1 ms a win, plain build)

// Names of one win, different in every run, 6 to 16 characters long.
std::string name(char side, int drive, int run, int win) {
    std::string s = std::string(1, side) + std::to_string(drive) + "r" + std::to_string(run) + "n" +
                    std::to_string(win);
    s.append(static_cast<std::size_t>(win % 9), side == 'w' ? 'x' : 'o');
    return s.substr(0, 16);
}

// One run's key script: the digit that ends the intro is X's first move; each win of X is
// announced to a key typed ahead, stored with its two names, and followed by 0 and NO, which
// start the move loop over without a progress strip. The last key comes long after any kill.
std::string win_script(int drive, int run, std::string& records) {
    std::string s;
    for (int w = 0; w < kWinsPerRun; ++w) {
        s += "key 7 4 8 5 9 Space y\ntext " + name('w', drive, run, w) + "\nkey Enter\ntext " +
             name('l', drive, run, w) + "\nkey Enter 0 Enter\n";
        records += record(name('w', drive, run, w), name('l', drive, run, w));
    }
    return s + "wait 20000\nkey Space\n";
}

void write_file(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::uint64_t crash_seed() {
    if (const char* s = std::getenv("DORVALEN_CRASH_SEED")) return std::strtoull(s, nullptr, 10);
    return std::random_device{}();
}

struct Drive {
    fs::path root;
    fs::path drive;
    std::string stored;  // DATA.DAT as it must begin
};

// The installed files the game needs, placed as setup places them (setup itself is proven by
// the whole day; copying its 11 MB programs byte by byte would slow a sanitizer build here),
// with the records that earlier rounds of wins left: `round` times kRecordsPerRound.
void install(const Drive& d, int round) {
    const fs::path support = dist_dir() / "SUPPORT";
    fs::create_directories(install_dir(d.drive));
    fs::create_directories(program_dir(d.drive));
    fs::copy_file(support / "EGAVGA.bgi", install_dir(d.drive) / "EGAVGA.BGI");
    fs::copy_file(support / "TRIP.chr", install_dir(d.drive) / "TRIP.CHR");
    std::string earlier;
    for (int r = 0; r < round * kRecordsPerRound; ++r) {
        earlier += record("earlier" + std::to_string(r), "before" + std::to_string(r));
    }
    write_file(install_dir(d.drive) / "data.dat", earlier);
    std::error_code ec;
    fs::create_hard_link(support / "GAME.EXE", program_dir(d.drive) / "GAME.EXE", ec);
    if (ec) fs::copy_file(support / "GAME.EXE", program_dir(d.drive) / "GAME.EXE");
}

// The next run on the virtual clock: one more win stored, then the whole list paged through to
// its last page, which must show the last records with their numbers.
void list_and_append(const Drive& d) {
    const std::string before = read_bytes(data_file(d.drive));
    const std::string added = record("after", "the kills");
    const std::string all = before + added;
    const int n = static_cast<int>(all.size() / 120);
    // With a last page of ten rows the list stops at its page prompt; otherwise at the end.
    const int pages_before_last = (n - 1) / 10;
    std::string keys =
        "key 7\nwait 1500\nkey 4 8 5 9 Space y\ntext after\nkey Enter\n"
        "text the kills\nkey Enter s\nwait 2000\nkey S\n";
    for (int p = 0; p < pages_before_last; ++p) keys += "key Enter\n";
    keys += "wait 100\nshot last_page\n";
    Pc pc;
    pc.drive = d.drive;
    pc.keys = d.root / "list.keys";
    pc.shots = d.root / "shots";
    write_file(pc.keys, keys);
    ProgramRun ended = run(program_dir(d.drive) / "GAME.EXE", program_dir(d.drive), pc);
    EXPECT_EQ(ended.status, 3) << ended.error_text;
    EXPECT_TRUE(read_bytes(data_file(d.drive)) == all) << "the record after the kills";

    Picture shot = pc::testing::read_picture(pc.shots / "last_page.png");
    ASSERT_EQ(shot.error, "");
    Checks checks;
    int row = 11;
    for (int number = pages_before_last * 10 + 1; number <= n; ++number, ++row) {
        const char* r = all.data() + static_cast<std::size_t>(number - 1) * 120;
        checks.push_back(cells(19, row, std::to_string(number) + ".)"));
        checks.push_back(cells(24, row, r));
        checks.push_back(cells(40, row, "Vs"));
        checks.push_back(cells(45, row, r + 60));
    }
    checks.push_back(n % 10 == 0 ? cells(19, 23, "Press enter key to continue & `E' to exit ")
                                 : text(210, 325, 1, 15, "Press any key to back."));
    for (const Check& check : checks) {
        EXPECT_EQ(check.first_fault(shot), "") << n << " records: " << check.what;
    }
}

TEST(CrashSafety, KilledWhileStoringKeepsEveryWholeRecord) {
    const std::uint64_t seed = crash_seed();
    std::cout << "crash seed " << seed << " (DORVALEN_CRASH_SEED=" << seed << " repeats it)\n";
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> kill_after(kKillFromMs, kKillToMs);

    TempFolder scratch("dorvalen-crash");
    std::vector<Drive> drives(kDrives);
    for (int i = 0; i < kDrives; ++i) {
        drives[i].root = scratch.path() / ("pc" + std::to_string(i));
        drives[i].drive = drives[i].root / "drive_c";
        fs::create_directories(drives[i].root);
        install(drives[i], i / kDrivesPerRound);
    }

    struct Started {
        std::unique_ptr<Process> process;
        Clock::time_point kill_at;
        int after_ms;
        std::string records;  // what this run stores, in order
    };
    std::vector<Started> started(kDrives);
    for (int i = 0; i < kDrives; ++i) {
        Drive& d = drives[i];
        d.stored = read_bytes(data_file(d.drive));
        Pc pc;
        pc.drive = d.drive;
        pc.keys = d.root / "run.keys";
        pc.real_clock = true;
        write_file(pc.keys,
                   win_script(i % kDrivesPerRound, i / kDrivesPerRound, started[i].records));
        started[i].after_ms = kill_after(random);
        started[i].process = start(program_dir(d.drive) / "GAME.EXE", program_dir(d.drive), pc);
        started[i].kill_at = Clock::now() + std::chrono::milliseconds(started[i].after_ms);
        ASSERT_GT(started[i].process->pid(), 0);
    }
    std::vector<int> order(kDrives);
    for (int i = 0; i < kDrives; ++i) order[i] = i;
    std::ranges::sort(order, {}, [&](int i) { return started[i].kill_at; });
    for (int i : order) {
        std::this_thread::sleep_until(started[i].kill_at);
        ::kill(started[i].process->pid(), SIGKILL);
    }
    std::vector<ProgramRun> ended(kDrives);
    for (int i = 0; i < kDrives; ++i) ended[i] = started[i].process->wait();
    int mid_run = 0;  // kills that fell between the first and the last win of a run
    for (int i = 0; i < kDrives; ++i) {
        const Drive& d = drives[i];
        const std::string now = read_bytes(data_file(d.drive));
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " +
                     std::to_string(i / kDrivesPerRound) + ", drive " + std::to_string(i) +
                     ", killed after " + std::to_string(started[i].after_ms) + " ms, DATA.DAT " +
                     std::to_string(now.size()) + " bytes");
        EXPECT_EQ(ended[i].signal, SIGKILL)
            << "the game ended before the kill: " << ended[i].error_text;
        ASSERT_EQ(now.size() % 120, 0u) << "a torn record";
        ASSERT_GE(now.size(), d.stored.size()) << "records lost";
        ASSERT_TRUE(now.compare(0, d.stored.size(), d.stored) == 0)
            << "a record stored before the kill changed";
        const std::string added = now.substr(d.stored.size());
        ASSERT_LE(added.size(), started[i].records.size());
        ASSERT_TRUE(started[i].records.compare(0, added.size(), added) == 0)
            << "the records of this run are not the wins typed, in order";
        const std::size_t wins = added.size() / 120;
        if (wins > 0 && wins < static_cast<std::size_t>(kWinsPerRun)) ++mid_run;
    }
    std::cout << "kills between the first and the last win of their run: " << mid_run << " of "
              << kDrives << "\n";
    for (const Drive& d : drives) list_and_append(d);
}

}  // namespace
}  // namespace acceptance
