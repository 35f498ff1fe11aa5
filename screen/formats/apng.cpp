/*
 * Builds an animated PNG piece by piece, as byte vectors the caller joins in order: header() once,
 * frame() for each picture, then trailer(). Both ends are const; frame() alone moves the state on,
 * through the sequence number and the count of frames done, so one encoder serves one animation.
 * Each rectangle is packed by itself into a buffer that later frames reuse.
 */
#include "formats/apng.h"

#include <cstring>
#include <iterator>

#include "formats/png_chunks.h"
#include "formats/zlib_stream.h"

namespace pc {

ApngEncoder::ApngEncoder(int width, int height, const std::array<Rgb, 16>& palette,
                         std::uint32_t frame_count)
    : width_(width), height_(height), palette_(palette), frame_count_(frame_count) {}

std::vector<std::uint8_t> ApngEncoder::header() const {
    std::vector<std::uint8_t> out(std::begin(kPngSignature), std::end(kPngSignature));
    std::vector<std::uint8_t> data;
    put_u32(data, static_cast<std::uint32_t>(width_));
    put_u32(data, static_cast<std::uint32_t>(height_));
    data.insert(data.end(), {8, 3, 0, 0, 0});  // 8-bit palette indices, deflate, no interlace
    put_chunk(out, "IHDR", data);
    data.clear();
    // Sixteen colours give 48 bytes, so indices must stay within 0 to 15.
    for (const Rgb& c : palette_) data.insert(data.end(), {c.r, c.g, c.b});
    put_chunk(out, "PLTE", data);
    data.clear();
    // Written before any frame exists, so the caller must then make exactly this many frame()
    // calls.
    put_u32(data, frame_count_);
    put_u32(data, 0);  // played over and over
    put_chunk(out, "acTL", data);
    return out;
}

bool ApngEncoder::frame(int x, int y, int w, int h, const std::uint8_t* indices, std::uint32_t ms,
                        std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> control;
    put_u32(control, sequence_++);
    put_u32(control, static_cast<std::uint32_t>(w));
    put_u32(control, static_cast<std::uint32_t>(h));
    put_u32(control, static_cast<std::uint32_t>(x));
    put_u32(control, static_cast<std::uint32_t>(y));
    put_u16(control, static_cast<std::uint16_t>(ms));
    // The delay is a fraction of a second: 1500 over 1000 shows the frame for 1.5 s.
    put_u16(control, 1000);
    control.push_back(0);  // dispose: leave the frame as it is
    control.push_back(0);  // blend: the rectangle replaces what was there
    put_chunk(out, "fcTL", control);

    // Each row: filter type 0, then its indices; a palette picture gains little by filters.
    const std::size_t row = static_cast<std::size_t>(w);
    // A 3 x 2 rectangle takes (3 + 1) * 2 = 8 bytes; `indices` itself has no gap between rows.
    raw_.resize((row + 1) * static_cast<std::size_t>(h));
    for (int r = 0; r < h; ++r) {
        std::uint8_t* to = raw_.data() + static_cast<std::size_t>(r) * (row + 1);
        to[0] = 0;
        std::memcpy(to + 1, indices + static_cast<std::size_t>(r) * row, row);
    }
    if (!zlib_stream(raw_, packed_)) return false;
    // The first picture goes into IDAT, which carries no sequence number, so viewers without APNG
    // support still show it. Numbers thus run fcTL 0, then fcTL 1 and fdAT 2, then 3 and 4.
    if (frames_done_++ == 0) {
        put_chunk(out, "IDAT", packed_);
        return true;
    }
    std::vector<std::uint8_t> data;
    data.reserve(4 + packed_.size());
    put_u32(data, sequence_++);
    data.insert(data.end(), packed_.begin(), packed_.end());
    put_chunk(out, "fdAT", data);
    return true;
}

std::vector<std::uint8_t> ApngEncoder::trailer() const {
    std::vector<std::uint8_t> out;
    put_chunk(out, "IEND", std::span<const std::uint8_t>{});
    return out;
}

}  // namespace pc
