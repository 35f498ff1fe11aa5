/*
 * Packs a whole buffer into one zlib stream with a single compress2 call at level 6.
 */
#include "formats/zlib_stream.h"

#include <zlib.h>

namespace pc {

bool zlib_stream(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
    // The worst-case size; compress2 replaces it with the real length, to which `out` is then cut.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    out.resize(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 6) != Z_OK) {
        return false;
    }
    out.resize(size);
    return true;
}

}  // namespace pc
