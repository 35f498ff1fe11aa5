// Fuzz target for the graphics driver loader: any file is read or refused with a reason, a
// refusal leaves the caller's data alone, and a file that reads is exactly what writing its
// data gives back.
//
// The checksum would hide everything behind it from the fuzzer, so an input whose first byte
// is odd gets the checksum of its payload written into its last four bytes before loading;
// the rest of the input (from its second byte) is the file.
//
//   tests/fuzz/run.sh 600 driver_file_fuzz
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/driver_file.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "driver file: %s\n", what);
    std::abort();
}

constexpr std::size_t kHeader = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> file(data + 1, data + size);
    if ((data[0] & 1) != 0 && file.size() >= kHeader + 4) {
        std::size_t payload = file.size() - kHeader - 4;
        auto crc = static_cast<std::uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), file.data() + kHeader, static_cast<uInt>(payload)));
        for (int i = 0; i < 4; ++i)
            file[file.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }

    pc::DriverData out;
    out.patterns[3].fill(0xA5);
    out.palette[7] = {1, 2, 3};
    std::string error;
    if (!pc::parse_driver(file, out, error)) {
        check(!error.empty(), "refused without a reason");
        check(out.patterns[3][5] == 0xA5 && out.palette[7].g == 2, "a refusal changed the data");
        return 0;
    }
    std::vector<std::uint8_t> again = pc::serialize_driver(out);
    check(again == file, "a driver that reads is not what its data writes");
    return 0;
}
