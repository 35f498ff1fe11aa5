// The package's own check of its files: the list of their SHA-256 hashes made when it was
// built (SHA256SUMS, as sha256sum writes it), held against the files before any is copied, so
// that a damaged package never replaces a player's good installation.
#pragma once

#include <filesystem>
#include <string>

namespace launcher {

// The list's name in the package folder.
inline constexpr const char* kHashList = "SHA256SUMS";

// SHA-256 of the file's bytes in lower-case hex; empty when it cannot be read (`error` says
// why).
std::string sha256_of_file(const std::filesystem::path& file, std::string& error);

// Empty when every file the list names is there and holds what it held when the list was
// made, and the list names setup and every file of SUPPORT/; else one line that names the
// first file that does not and says why.
std::string check_package(const std::filesystem::path& package);

}  // namespace launcher
