// The game on drive C: as setup leaves it, held against the package the launcher came with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "disk/dos_path.h"

namespace launcher {

// The package folder beside the launcher: `setup` and SUPPORT/ with its six files. Looked for
// at `relative` from the launcher's folder (an install or an unpacked .deb), then at dist/
// (the build tree). Nothing when neither holds one; `looked` names the places tried.
std::optional<std::filesystem::path> find_package(const std::filesystem::path& launcher_dir,
                                                  const std::filesystem::path& relative,
                                                  std::string& looked);

struct SyncReport {
    std::vector<std::string> replaced;  // DOS paths of the files written
    bool incomplete = false;            // some of them were missing
    std::string error;                  // one line when a file could not be written
};

// How long a launcher waits for another one that is bringing the same drive up to date.
inline constexpr int kDriveLockPatienceSeconds = 60;

class Installation {
  public:
    Installation(const pc::DosDrive& drive, std::filesystem::path package);

    // The installed driver is there: setup's own mark of an installation.
    bool installed() const;
    // Host path of the installed GAME.EXE, or of END.EXE; nothing when it is missing.
    std::optional<std::filesystem::path> game() const;
    std::optional<std::filesystem::path> uninstaller() const;
    // Host path of the players' records, DATA.DAT; nothing when there is none.
    std::optional<std::filesystem::path> records() const;

    // Every installed file the game needs to run is there: the programs, the driver, the fonts.
    bool whole() const;
    // One line naming the driver's folder when it is there but cannot be read, which hides
    // whether the game is installed; empty otherwise.
    std::string unreadable_folder() const;

    // Every installed program, the driver and the fonts made equal, byte for byte, to the
    // package's, creating the folders of setup that are missing; DATA.DAT is never touched.
    // Runs under an exclusive lock of the drive's folder, so that launchers started together
    // take turns; a file that already equals the package's once the lock is taken is left
    // alone, so a current installation writes nothing. Before any file is copied the package
    // is held against its list of hashes, and nothing is copied from one that differs. Each
    // file is replaced whole or not at all, and nothing is left beside it.
    SyncReport bring_up_to_date() const;

  private:
    struct Row {
        std::string folder;  // DOS path of the installed folder
        std::string name;    // installed name
        std::string source;  // name in SUPPORT/
    };
    std::vector<Row> rows() const;
    std::optional<std::filesystem::path> existing(const std::string& dos_path) const;
    // Why `dos_path` reaches no host file that could be written: an unreadable folder, a
    // missing one, a file in a folder's place, a link out of the drive. Empty when it does.
    std::string why_unreachable(const std::string& dos_path) const;

    const pc::DosDrive& drive_;
    std::filesystem::path package_;
};

}  // namespace launcher
