/*
 * Builds the host-side fixture for runs of setup: a package folder filled from a fixed table of
 * bytes, and a headless PC that starts in it. The constructor writes the package first and then
 * creates the PC; each later run sets the current folder again before it enters a program. The
 * drive's root stays the same between runs, so what one run installs is there for the next. The
 * file helpers work on the host side and let tests compare whole drives byte for byte.
 */
#include "setup_rig.h"

#include <fstream>
#include <sstream>

#include "pc/machine.h"
#include "rig/png_read.h"
#include "screen/graph.h"
#include "setup.h"

namespace setup_test {

// Relative on purpose: joined to the drive's root with "/", a path with a leading slash would
// replace the root.
const char* const kInstallDir = "WINDOWS/Dorvalen";
const char* const kProgramDir = "Program Files/Dorvalen";
const char* const kStartMenu = "Documents and Settings/player/Start Menu/Programs/dorvalen";

std::string read_file(const fs::path& file) {
    // Binary mode, so that no line end or 0x1A byte is altered on the way to a comparison.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(entry.path(), root).string();
        entries[name] = entry.is_directory() ? "<dir>" : read_file(entry.path());
    }
    return entries;
}

const std::map<std::string, std::string>& package_files() {
    static const std::map<std::string, std::string> files = [] {
        std::string every_byte;
        for (int round = 0; round < 3; ++round) {
            for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
        }
        // GAME.EXE comes to 3 * 256 + 2 = 770 bytes. END.EXE needs its explicit length of 9, since
        // the literal holds a zero byte that would otherwise end the string after five.
        return std::map<std::string, std::string>{
            {"GAME.EXE", every_byte + "\xFF\xFF"},
            {"END.EXE", std::string("MZ\r\n\x1A\0\x1A\r\n", 9)},
            {"EGAVGA.bgi", read_file(pc::testing::support_dir() / "EGAVGA.bgi")},
            {"BOLD.chr", ""},
            {"SANS.chr", "\xFF"},
            {"TRIP.chr", read_file(pc::testing::support_dir() / "TRIP.chr")},
        };
    }();
    return files;
}

std::vector<std::string> environment(std::string_view ninth, int count) {
    std::vector<std::string> env;
    for (int i = 1; i <= count; ++i) {
        // With a count below 9 this never picks `ninth`, so environment("", 3) gives just VAR1 to
        // VAR3.
        env.push_back(i == 9 ? std::string(ninth) : "VAR" + std::to_string(i) + "=value");
    }
    return env;
}

std::string entry_naming(std::string_view name) {
    std::string entry = "USERPROFILE=C:\\DOCUMENTS AND SET\\";  // 33 characters
    return entry + std::string(name);
}

SetupRig::SetupRig(std::string_view script, std::vector<std::string> env, bool with_support,
                   bool shots)
    : with_support_(with_support) {
    for (const auto& [name, bytes] : package_files()) write_file(support() / name, bytes);
    pc::testing::HeadlessPc::Options options;
    options.installed = false;
    options.environment = std::move(env);
    options.start_dir = package_;
    if (shots) options.shots_dir = package_ / "shots";
    pc_ = std::make_unique<pc::testing::HeadlessPc>(script, options);
}

// A program starts in the folder it is started from, whatever the one before left current.
static void start_in(pc::testing::HeadlessPc& rig, const fs::path& start) {
    pc::Machine& m = rig.pc();
    // Same root and login, new start folder: the files on the drive stay.
    m.drive() = pc::DosDrive(m.drive().root(), start, m.settings().login);
}

void SetupRig::open_graphics() {
    pc_->run([this] {
        start_in(*pc_, support());
        int driver = 0, mode = 0;
        // The empty path makes initgraph look for the driver in the current folder, hence the
        // start in support() just before.
        initgraph(&driver, &mode, "");
    });
}

std::optional<int> SetupRig::run_setup() {
    start_in(*pc_, package_);
    return pc_->run(setup_main);
}

std::optional<int> SetupRig::run_uninstall(const fs::path& start) {
    start_in(*pc_, start);
    return pc_->run(uninstall_main);
}

}  // namespace setup_test
