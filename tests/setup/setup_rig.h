// A package folder for setup (SUPPORT/ with its six files) and a headless PC started beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rig/picture.h"
#include "rig/temp_folder.h"
#include "rig/testing.h"

namespace setup_test {

namespace fs = std::filesystem;

// The bytes of a host file; empty when it cannot be read.
std::string read_file(const fs::path& file);
void write_file(const fs::path& file, std::string_view bytes);

// Every file and folder under `root`, by relative path: a file's bytes, or "<dir>" for a folder.
std::map<std::string, std::string> tree(const fs::path& root);

// The six sources of the package: the real driver, and sources that make copy faults show
// (every byte value, a trailing 0xFF, the DOS end-of-file mark, an empty file).
const std::map<std::string, std::string>& package_files();

// An environment of `count` entries whose ninth (when count >= 9) is `ninth`.
std::vector<std::string> environment(std::string_view ninth, int count = 10);
// A ninth entry whose characters from the 34th on are `name`.
std::string entry_naming(std::string_view name);

// Host paths, on a drive of the login name "player", where a standard install puts its files.
extern const char* const kInstallDir;  // WINDOWS/Dorvalen
extern const char* const kProgramDir;  // Program Files/Dorvalen
extern const char* const kStartMenu;   // Documents and Settings/player/Start Menu/Programs/dorvalen

using pc::testing::Picture;
using pc::testing::screen;
using pc::testing::shows_text;

// A folder holding SUPPORT/ (or the six files directly, `with_support` false), and a headless
// PC that starts in it with a new drive (no earlier installation) and a controlled environment;
// with `shots`, the script's snapshots can be read back with shot().
class SetupRig {
  public:
    explicit SetupRig(std::string_view script, std::vector<std::string> env = environment("", 3),
                      bool with_support = true, bool shots = false);

    pc::testing::HeadlessPc& pc() { return *pc_; }
    const fs::path& package() const { return package_; }
    fs::path support() const { return with_support_ ? package_ / "SUPPORT" : package_; }
    fs::path drive() const { return pc_->drive(); }
    Picture shot(std::string_view name) const {
        return pc::testing::read_picture(package_ / "shots" / (std::string(name) + ".png"));
    }
    // Opens graphics with the package's driver, for screens run on their own.
    void open_graphics();
    // Runs setup as a whole, started in the package folder as a new program is, and returns
    // its exit status.
    std::optional<int> run_setup();
    // Runs the uninstaller, started in the host folder `start`.
    std::optional<int> run_uninstall(const fs::path& start);

  private:
    pc::testing::TempFolder folder_{"dorvalen-setup"};  // outlives pc_, which writes exit.png
    const fs::path& package_ = folder_.path();
    bool with_support_;
    std::unique_ptr<pc::testing::HeadlessPc> pc_;
};

}  // namespace setup_test
