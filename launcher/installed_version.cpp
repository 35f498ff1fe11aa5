#include "installed_version.h"

#include <charconv>
#include <fstream>
#include <system_error>
#include <vector>

#include "disk/atomic_file.h"

namespace fs = std::filesystem;

namespace launcher {
namespace {

// A hidden file at the drive's root: no program of the drive looks there.
constexpr const char* kFile = ".dorvalen-version";

std::vector<std::string> parts(const std::string& version) {
    std::vector<std::string> out(1);
    for (char c : version) {
        if (c == '.') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> installed_version(const fs::path& root) {
    std::ifstream in(root / kFile);
    std::string version;
    if (!in || !std::getline(in, version) || version.empty()) return std::nullopt;
    return version;
}

bool note_installed_version(const fs::path& root, const std::string& version) {
    if (installed_version(root) == version) return true;
    // Whole or not at all, and nothing left beside it by a full disk or a launcher beside.
    std::string error;
    return pc::write_file_atomically(root / kFile, version + "\n", error);
}

bool older(const std::string& a, const std::string& b) {
    const std::vector<std::string> pa = parts(a), pb = parts(b);
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const std::string x = i < pa.size() ? pa[i] : "0";
        const std::string y = i < pb.size() ? pb[i] : "0";
        unsigned long nx = 0, ny = 0;
        const bool numbers =
            std::from_chars(x.data(), x.data() + x.size(), nx).ptr == x.data() + x.size() &&
            std::from_chars(y.data(), y.data() + y.size(), ny).ptr == y.data() + y.size() &&
            !x.empty() && !y.empty();
        if (numbers ? nx != ny : x != y) return numbers ? nx < ny : x < y;
    }
    return false;
}

}  // namespace launcher
