// Drive C: of the PC on a host folder: DOS paths resolved to host paths.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

class DosDrive {
  public:
    // `root` is the host folder of drive C: (a missing or empty folder becomes a new drive
    // with "Program Files" and "Documents and Settings/<login>/Start Menu/Programs");
    // `start_dir` is the host folder current at start. Throws std::runtime_error (the reason)
    // when the folder cannot be made a drive.
    DosDrive(std::filesystem::path root, std::filesystem::path start_dir, std::string login);

    // Host path that `dos_path` names: every level but the last must exist and is matched
    // without regard to case (short names like PROGRA~1 included), to the first matching entry
    // in byte order; the last level is matched the same way, or kept as spelled when nothing
    // matches. Nothing when a level is missing or no folder, or the path would leave its root.
    std::optional<std::filesystem::path> resolve(std::string_view dos_path) const;
    // True when `host`, a path resolve() gave, lies on the drive rather than in the start
    // folder off it.
    bool holds(const std::filesystem::path& host) const;
    // Makes `dos_path` (an existing directory) current; false leaves the current one.
    bool change_dir(std::string_view dos_path);

    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& current() const { return current_; }

  private:
    std::filesystem::path root_;
    std::filesystem::path start_;
    std::filesystem::path current_;
};

}  // namespace pc
