// Scratch folders of tests, each new and of its own, so that test binaries of other build
// folders running at the same moment never meet in one.
#pragma once

#include <filesystem>
#include <string_view>

namespace pc::testing {

class TempFolder {
  public:
    // Makes "<host temporary folder>/<prefix>-XXXXXX"; throws std::runtime_error when it cannot.
    explicit TempFolder(std::string_view prefix = "dorvalen");
    // Removes the folder with all it holds.
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, with every link of the way resolved.
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace pc::testing
