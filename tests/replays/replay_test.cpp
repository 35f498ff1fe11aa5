// The whole pictures: every key script of docs/screens/ played on the built package as
// docs/make_pictures.sh plays them (setup installs the game on a new drive, the installed
// programs run from their folders), each snapshot compared pixel for pixel with its picture in
// docs/pictures/, and the sound log and the record file a script leaves with the ones stored
// beside it. The predicate tests say what is wrong; this one says that anything is. A mismatch
// leaves the actual files and a difference picture in <build>/replay-mismatches/.
// docs/make_pictures.sh is the one way to store new pictures, sound logs and record files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rig/picture.h"
#include "rig/png_read.h"
#include "rig/process.h"
#include "rig/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using pc::testing::Picture;

const fs::path kScreens = fs::path(DORVALEN_SOURCE_DIR) / "docs" / "screens";
const fs::path kPictures = fs::path(DORVALEN_SOURCE_DIR) / "docs" / "pictures";
const fs::path kMismatches = fs::path(DORVALEN_BINARY_DIR) / "replay-mismatches";
const fs::path kMovies = fs::path(DORVALEN_SOURCE_DIR) / "docs" / "movies";

// Where a program starts, as a user starts it.
enum class Folder { Package, PackageSupport, Installed };

struct Replay {
    const char* script;  // docs/screens/<script>.keys
    Folder folder;
    const char* program;
    int status;
    bool hide_records = false;  // DATA.DAT is taken away for the run and put back after it
};

// In the order of docs/make_pictures.sh: each run finds the drive as the one before left it.
const Replay kReplays[] = {
    {"setup-install", Folder::Package, "setup", 0},
    {"setup-again", Folder::Package, "setup", 0},
    {"game-no-records", Folder::Installed, "GAME.EXE", 0},
    {"game-round", Folder::Installed, "GAME.EXE", 0},
    {"game-records", Folder::Installed, "GAME.EXE", 0},
    {"game-no-data", Folder::Installed, "GAME.EXE", 0, true},
    {"uninstall", Folder::Installed, "END.EXE", 0},
    {"uninstall-again", Folder::PackageSupport, "END.EXE", 0},
};

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names of the `shot NAME` lines of a key script, in order.
std::vector<std::string> shot_names(const fs::path& keys) {
    std::vector<std::string> names;
    std::ifstream in(keys);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string command, name;
        if (words >> command >> name && command == "shot") names.push_back(name);
    }
    return names;
}

// A file of the drive whatever the case of its name, as the drive matches names.
fs::path on_drive(const fs::path& drive, const fs::path& relative) {
    fs::path at = drive;
    for (const fs::path& part : relative) {
        fs::path found;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(at, ec)) {
            std::string a = entry.path().filename().string();
            std::string b = part.string();
            if (a.size() == b.size() &&
                std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
                    return std::tolower(x) == std::tolower(y);
                })) {
                found = entry.path();
            }
        }
        if (found.empty()) return {};
        at = found;
    }
    return at;
}

// The file the run left, against the one stored for it; both missing is a match. On a
// mismatch the actual file is kept as <name>.actual in the mismatch folder.
void expect_same_file(const fs::path& stored, const fs::path& actual, const std::string& name) {
    const bool have_stored = fs::exists(stored);
    const bool have_actual = !actual.empty() && fs::exists(actual);
    if (!have_stored && !have_actual) return;
    if (have_stored && have_actual && read_bytes(stored) == read_bytes(actual)) return;
    fs::path kept;
    if (have_actual) {
        fs::create_directories(kMismatches);
        kept = kMismatches / (name + ".actual");
        fs::copy_file(actual, kept, fs::copy_options::overwrite_existing);
    }
    ADD_FAILURE() << name << ": "
                  << (!have_stored   ? "the run left one and none is stored as " + stored.string()
                      : !have_actual ? "the run left none, but " + stored.string() + " is stored"
                                     : "differs from " + stored.string())
                  << (kept.empty() ? "" : "; the run's is " + kept.string());
}

void expect_same_picture(const std::string& name, const fs::path& shot) {
    const fs::path stored = kPictures / (name + ".png");
    const Picture expected = pc::testing::read_picture(stored);
    const Picture actual = pc::testing::read_picture(shot);
    ASSERT_TRUE(expected.read()) << name << ": " << expected.error;
    ASSERT_TRUE(actual.read()) << name << ": the run made no picture: " << actual.error;
    const pc::testing::PictureDifference difference =
        pc::testing::compare_pictures(expected, actual);
    if (difference.pixels == 0) return;
    fs::create_directories(kMismatches);
    const fs::path kept = kMismatches / (name + ".actual.png");
    const fs::path marked = kMismatches / (name + ".difference.png");
    fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
    std::string error;
    EXPECT_TRUE(pc::testing::write_picture(marked, difference.picture, error)) << error;
    ADD_FAILURE() << name << ": " << difference.pixels << " pixels differ from " << stored
                  << ", the first at (" << difference.first_x << ", " << difference.first_y
                  << "); the run's picture is " << kept << ", the difference (light red) "
                  << marked;
}

TEST(Replays, EveryKeyScriptOfTheDocsIsReplayed) {
    std::set<std::string> replayed;
    for (const Replay& r : kReplays) replayed.insert(r.script);
    for (const auto& entry : fs::directory_iterator(kScreens)) {
        if (entry.path().extension() != ".keys") continue;
        EXPECT_TRUE(replayed.count(entry.path().stem().string()))
            << entry.path() << " is not in the table of replays";
    }
}

TEST(Replays, GiveTheStoredPicturesSoundLogsAndRecordFiles) {
    std::error_code ec;
    fs::remove_all(kMismatches, ec);  // what an earlier run left
    pc::testing::TempFolder work("dorvalen-replays");
    const fs::path drive = work.path() / "drive_c";
    const fs::path home = work.path() / "home";
    fs::create_directories(home);
    const fs::path package = pc::testing::dist_dir();
    const fs::path records_file = fs::path("WINDOWS") / "Dorvalen" / "DATA.DAT";

    for (const Replay& r : kReplays) {
        SCOPED_TRACE(r.script);
        const fs::path shots = work.path() / "shots" / r.script;
        const fs::path sounds = work.path() / "sounds" / (std::string(r.script) + ".log");
        fs::create_directories(shots);
        fs::create_directories(sounds.parent_path());

        fs::path folder = package;
        if (r.folder == Folder::PackageSupport) folder = package / "SUPPORT";
        if (r.folder == Folder::Installed) {
            folder = on_drive(drive, fs::path("Program Files") / "Dorvalen");
            ASSERT_FALSE(folder.empty()) << "setup installed no Program Files/Dorvalen";
        }
        const fs::path hidden = work.path() / "DATA.DAT";
        const fs::path records = on_drive(drive, records_file);
        if (r.hide_records) {
            ASSERT_FALSE(records.empty()) << "no DATA.DAT to take away";
            fs::rename(records, hidden);
        }

        // The environment of docs/make_pictures.sh, and a sanitizer build's own settings.
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "HOME=" + home.string(),
            "DORVALEN_VIDEO=headless",
            "DORVALEN_CLOCK=virtual",
            "DORVALEN_DRIVE_C=" + drive.string(),
            "DORVALEN_INPUT=" + (kScreens / (std::string(r.script) + ".keys")).string(),
            "DORVALEN_SHOTS=" + shots.string(),
            "DORVALEN_SOUND_LOG=" + sounds.string(),
        };
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        }
        pc::testing::Process run(folder / r.program, folder, env);
        const pc::testing::ProgramRun& ended = run.wait();
        EXPECT_EQ(ended.status, r.status) << ended.error_text;

        for (const std::string& name : shot_names(kScreens / (std::string(r.script) + ".keys"))) {
            expect_same_picture(name, shots / (name + ".png"));
        }
        // An empty log is no log: a script without a tone leaves none.
        const bool sounded = fs::exists(sounds) && fs::file_size(sounds) > 0;
        expect_same_file(kScreens / (std::string(r.script) + ".sound"),
                         sounded ? sounds : fs::path(), std::string(r.script) + ".sound");
        expect_same_file(kScreens / (std::string(r.script) + ".DATA.DAT"),
                         on_drive(drive, records_file), std::string(r.script) + ".DATA.DAT");
        if (r.hide_records) fs::rename(hidden, records);
    }
}

// The animated pictures of docs/movies/, rendered as docs/make_pictures.sh renders them by the
// installed game, frame for frame and time for time as stored in docs/pictures/.
TEST(Replays, GiveTheStoredAnimatedPictures) {
    pc::testing::TempFolder work("dorvalen-movies");
    const fs::path drive = work.path() / "drive_c";
    const fs::path dir = drive / "WINDOWS" / "Dorvalen";
    fs::create_directories(dir);
    const fs::path support = pc::testing::dist_dir() / "SUPPORT";
    fs::copy_file(support / "EGAVGA.bgi", dir / "EGAVGA.BGI");
    fs::copy_file(support / "TRIP.chr", dir / "TRIP.CHR");
    int movies = 0;
    for (const auto& entry : fs::directory_iterator(kMovies)) {
        if (entry.path().extension() != ".keys") continue;
        ++movies;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const fs::path made = work.path() / (name + ".png");
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "HOME=" + work.path().string(),
            "DORVALEN_VIDEO=headless",
            "DORVALEN_CLOCK=virtual",
            "DORVALEN_DRIVE_C=" + drive.string(),
            "DORVALEN_INPUT=" + entry.path().string(),
            "DORVALEN_CAPTURE=" + made.string(),
        };
        for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(variable))
                env.push_back(std::string(variable) + "=" + value);
        }
        pc::testing::Process run(support / "GAME.EXE", support, env);
        const pc::testing::ProgramRun& ended = run.wait();
        EXPECT_TRUE(ended.status == 0 || ended.status == 3) << ended.error_text;

        std::vector<pc::testing::ApngFrame> stored, actual;
        std::string error;
        ASSERT_TRUE(pc::testing::read_apng(kPictures / (name + ".png"), stored, error)) << error;
        ASSERT_TRUE(pc::testing::read_apng(made, actual, error)) << error;
        bool same = stored.size() == actual.size();
        EXPECT_EQ(actual.size(), stored.size()) << "frames";
        for (std::size_t i = 0; same && i < stored.size(); ++i) {
            if (actual[i].ms() != stored[i].ms() ||
                actual[i].picture.rgb != stored[i].picture.rgb) {
                ADD_FAILURE() << "frame " << i << " differs: " << actual[i].ms() << " ms, stored "
                              << stored[i].ms() << " ms";
                same = false;
            }
        }
        if (!same) {
            fs::create_directories(kMismatches);
            fs::copy_file(made, kMismatches / (name + ".actual.png"),
                          fs::copy_options::overwrite_existing);
        }
    }
    EXPECT_GT(movies, 0) << "no key scripts in " << kMovies;
}

}  // namespace
