// The drive C: a recording carries: written down as its session begins, and built anew, on a
// throw-away folder, for its replay; a replay never writes the player's drive.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "installation.h"

namespace launcher {

// The file beside `recording` that holds the record file as the session began:
// NAME-records.dat for NAME.keys (blanks in NAME as '_', so that the drive line names it).
std::filesystem::path records_beside(const std::filesystem::path& recording);

// What the recording's drive line says of `installation` as its session begins: the record
// file copied beside `recording` (when there is one), and `installed`, or `new` when setup
// installed the game just before. Throws std::runtime_error with the line to show when the
// copy cannot be written.
std::string note_drive(const Installation& installation, bool was_installed,
                       const std::filesystem::path& recording);

// A drive C: for one replay in a scratch folder, removed with everything on it at the end.
class ReplayDrive {
  public:
    // The game installed from `package`, and the record file that the drive line of
    // `recording` names; a recording without one (a key script written by hand) gets a copy
    // of the records of `player_drive`, which is only read. Throws std::runtime_error with the
    // line to show, ScriptError for the recording's bad line.
    ReplayDrive(const std::filesystem::path& recording, const std::filesystem::path& package,
                const std::filesystem::path& player_drive, const std::string& login);
    ~ReplayDrive();
    ReplayDrive(const ReplayDrive&) = delete;
    ReplayDrive& operator=(const ReplayDrive&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // Host path of the installed GAME.EXE.
    std::filesystem::path game() const;
    // The record file the replay left, copied into `folder`; false (and `error`) when it
    // cannot be, empty `error` when the replay left none.
    bool keep_records(const std::filesystem::path& folder, std::filesystem::path& kept,
                      std::string& error) const;

  private:
    std::filesystem::path scratch_;
    std::filesystem::path root_;
    std::string login_;
};

}  // namespace launcher
