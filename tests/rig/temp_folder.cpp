/*
 * Makes a uniquely named folder and removes it, contents included, at the object's end.
 */
#include "rig/temp_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace pc::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder(std::string_view prefix) {
    std::string pattern = (fs::temp_directory_path() / prefix).string() + "-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder " + pattern);
    path_ = fs::canonical(pattern);
}

TempFolder::~TempFolder() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace pc::testing
