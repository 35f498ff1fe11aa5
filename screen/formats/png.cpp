// Snapshots as PNG: 8-bit RGB (colour type 2), one zlib stream in one IDAT chunk.
#include "formats/png.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

#include "formats/png_chunks.h"
#include "formats/zlib_stream.h"

namespace pc {

// `pixels` must hold at least `width` * `height` entries, as the pointer walks through them
// without a check.
bool write_rgb_png(const std::filesystem::path& file, int width, int height,
                   const std::vector<Rgb>& pixels, std::string& error) {
    // Each row: filter type 0, then the RGB bytes.
    const std::size_t row_bytes = 1 + 3 * static_cast<std::size_t>(width);
    // A 640x480 picture has rows of 1 + 3 * 640 = 1921 bytes, 922080 in all.
    std::vector<std::uint8_t> raw(row_bytes * static_cast<std::size_t>(height));
    const Rgb* pixel = pixels.data();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * row_bytes;
        *row++ = 0;
        for (int x = 0; x < width; ++x, ++pixel) {
            *row++ = pixel->r;
            *row++ = pixel->g;
            *row++ = pixel->b;
        }
    }
    std::vector<std::uint8_t> packed;
    // Compressed before the file is opened, since opening empties it: a failure here leaves an
    // older snapshot as it was.
    if (!zlib_stream(raw, packed)) {
        error = "snapshot " + file.string() + " could not be compressed";
        return false;
    }

    std::vector<std::uint8_t> png(std::begin(kPngSignature), std::end(kPngSignature));
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(),
                  {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
    // PNG wants IHDR first and IEND last; IEND carries no data.
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", std::span<const std::uint8_t>{});

    // Plain descriptors rather than a file stream: the browser's build carries no locales.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool written = fd >= 0;
    // A write may take only part of the bytes, so `done` counts what went out and the next call
    // goes on from there. One interrupted by a signal is repeated. After a failed open the loop
    // doesn't run.
    for (std::size_t done = 0; written && done < png.size();) {
        ssize_t n = ::write(fd, png.data() + done, png.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is supplied for the message below.
            if (n == 0) errno = ENOSPC;
            written = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    // Kept now because the close below may change errno.
    int error_number = errno;
    // Close can be the first to report a failed write. Its error counts only when all went well
    // until then, so the earliest cause is the one reported.
    if (fd >= 0 && ::close(fd) != 0 && written) {
        error_number = errno;
        written = false;
    }
    if (!written) {
        error = "snapshot " + file.string() + " cannot be written: " + std::strerror(error_number);
        return false;
    }
    return true;
}

bool write_png(const std::filesystem::path& file, const Framebuffer& fb,
               const std::array<Rgb, 16>& palette, std::string& error) {
    std::vector<Rgb> pixels(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    const std::uint8_t* index = fb.data();
    // The mask keeps the index within the 16 colours: 0x1F gives entry 15.
    for (Rgb& pixel : pixels) pixel = palette[*index++ & 0x0F];
    return write_rgb_png(file, kScreenWidth, kScreenHeight, pixels, error);
}

}  // namespace pc
