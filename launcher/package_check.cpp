#include "package_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>

#include "text.h"

namespace fs = std::filesystem;

namespace launcher {
namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

class Sha256 {
  public:
    void add(const unsigned char* data, std::size_t size) {
        total_ += size;
        while (size > 0) {
            const std::size_t take = std::min(size, block_.size() - used_);
            std::memcpy(block_.data() + used_, data, take);
            used_ += take;
            data += take;
            size -= take;
            if (used_ == block_.size()) {
                compress();
                used_ = 0;
            }
        }
    }

    std::string hex() {
        const std::uint64_t bits = total_ * 8;
        const unsigned char one = 0x80;
        add(&one, 1);
        const unsigned char zero = 0;
        while (used_ != 56) add(&zero, 1);
        unsigned char length[8];
        for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
        add(length, 8);
        static const char kHex[] = "0123456789abcdef";
        std::string out;
        for (std::uint32_t word : state_) {
            for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(word >> shift) & 15];
        }
        return out;
    }

  private:
    void compress() {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            w[i] = std::uint32_t{block_[4 * i]} << 24 | std::uint32_t{block_[4 * i + 1]} << 16 |
                   std::uint32_t{block_[4 * i + 2]} << 8 | std::uint32_t{block_[4 * i + 3]};
        }
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::array<std::uint32_t, 8> v = state_;
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
            const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint32_t t1 = v[7] + s1 + choice + kRound[i] + w[i];
            const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
            const std::uint32_t major = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            const std::uint32_t t2 = s0 + major;
            v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
        }
        for (int i = 0; i < 8; ++i) state_[i] += v[i];
    }

    std::array<std::uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<unsigned char, 64> block_{};
    std::size_t used_ = 0;
    std::uint64_t total_ = 0;
};

constexpr const char* kPackageFiles[] = {"setup",
                                         "SUPPORT/GAME.EXE",
                                         "SUPPORT/END.EXE",
                                         "SUPPORT/EGAVGA.bgi",
                                         "SUPPORT/BOLD.chr",
                                         "SUPPORT/SANS.chr",
                                         "SUPPORT/TRIP.chr"};

}  // namespace

std::string sha256_of_file(const fs::path& file, std::string& error) {
    // Non-blocking for the open only, so that a pipe in the package cannot hang the launcher.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = fd < 0 ? std::strerror(errno) : "it is no regular file";
        if (fd >= 0) ::close(fd);
        return {};
    }
    Sha256 hash;
    unsigned char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return {};
        }
        if (got == 0) break;
        hash.add(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return hash.hex();
}

std::string check_package(const fs::path& package) {
    const fs::path list_file = package / kHashList;
    std::error_code ec;
    // A list is a few lines: anything else is no list, and is not read into memory.
    if (fs::is_regular_file(list_file, ec) && fs::file_size(list_file, ec) > 64 * 1024) {
        return join({"the package's list of hashes ", list_file.native(), " is damaged"});
    }
    std::ifstream in(list_file, std::ios::binary);
    if (!in || !fs::is_regular_file(list_file, ec)) {
        return join({"the package's list of hashes ", list_file.native(),
                     " is missing, so its files cannot be checked"});
    }
    // "HASH  NAME" lines; the name may be marked binary with '*', as sha256sum -b writes it.
    std::map<std::string, std::string> listed;
    for (std::string line; std::getline(in, line) && listed.size() < 64;) {
        if (line.size() < 67 || line[64] != ' ') continue;
        std::string name = line.substr(66);
        listed[name] = line.substr(0, 64);
    }
    for (const char* name : kPackageFiles) {
        const fs::path file = package / name;
        auto found = listed.find(name);
        if (found == listed.end()) {
            return join({"the package's ", file.native(), " is not in its list of hashes ",
                         list_file.native()});
        }
        std::string error;
        std::string hash = sha256_of_file(file, error);
        if (hash.empty())
            return join({"the package's ", file.native(), " cannot be read: ", error});
        if (hash != found->second) {
            return join({"the package's ", file.native(),
                         " is damaged: it differs from the hash made when it was built"});
        }
    }
    return {};
}

}  // namespace launcher
