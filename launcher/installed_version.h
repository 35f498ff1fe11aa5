// Which package version installed the game on a drive: kept by the launcher beside the drive's
// folders, so that an older package replacing a newer installation says so.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace launcher {

// The version last noted on the drive at `root`; nothing when none was.
std::optional<std::string> installed_version(const std::filesystem::path& root);
// Notes `version` on the drive; false when it cannot be written (the game plays all the same).
bool note_installed_version(const std::filesystem::path& root, const std::string& version);
// True when version `a` comes before `b` ("1.2.0" before "1.10.0"), part by part.
bool older(const std::string& a, const std::string& b);

}  // namespace launcher
