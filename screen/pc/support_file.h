// The driver and font files a program loads at run time, read through drive C:.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// Reads the support file at `dos_path`; false when it is missing. When it is there but cannot
// be loaded (a folder or a pipe, far too large, unreadable), `problem` says why, for the caller
// to report as damage. `host` names the host file for messages.
bool read_support_file(const std::string& dos_path, std::vector<std::uint8_t>& bytes,
                       std::string& host, std::string& problem);

}  // namespace pc
