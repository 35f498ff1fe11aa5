#include "pc/support_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "pc/machine.h"

namespace pc {
namespace {

// The support files are a few kilobytes; one far larger is foreign, and is refused before it
// is read, so that it cannot fill the memory.
constexpr std::uintmax_t kLargestSupportFile = 1 << 20;

}  // namespace

bool read_support_file(const std::string& dos_path, std::vector<std::uint8_t>& bytes,
                       std::string& host, std::string& problem) {
    problem.clear();
    std::optional<std::filesystem::path> resolved = machine().drive().resolve(dos_path);
    host = resolved ? resolved->string() : std::string("nowhere on drive C:");
    if (!resolved) return false;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(*resolved, ec);
    if (!std::filesystem::exists(status)) return false;
    if (!std::filesystem::is_regular_file(status)) {
        problem = "not a plain file";
        return true;
    }
    const std::uintmax_t size = std::filesystem::file_size(*resolved, ec);
    if (!ec && size > kLargestSupportFile) {
        problem = std::to_string(size) + " bytes, larger than any support file";
        return true;
    }
    std::ifstream in(*resolved, std::ios::binary);
    try {
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        in.setstate(std::ios::badbit);
    }
    if (ec || !in.is_open() || in.bad()) problem = "cannot be read";
    return true;
}

}  // namespace pc
