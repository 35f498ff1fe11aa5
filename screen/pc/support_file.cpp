#include "pc/support_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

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
    // Plain descriptors rather than a file stream: the browser's build carries no locales.
    bool read = false;
    int fd = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        bytes.clear();
        unsigned char chunk[16384];
        for (;;) {
            ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                read = got == 0;
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        ::close(fd);
    }
    if (ec || !read) problem = "cannot be read";
    return true;
}

}  // namespace pc
