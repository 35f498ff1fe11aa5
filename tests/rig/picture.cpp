#include "rig/picture.h"

#include "formats/driver_file.h"
#include "formats/png.h"
#include "pc/framebuffer.h"
#include "rig/png_read.h"
#include "rig/testing.h"

namespace pc::testing {

namespace {

constexpr std::size_t kPixels = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;

}  // namespace

Picture::Picture(HeadlessPc& pc) {
    const std::uint8_t* data = pc.pc().fb().data();
    pixels.assign(data, data + kPixels);
}

std::uint8_t Picture::at(int x, int y) const {
    if (pixels.empty()) return 255;
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
    return pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

Picture read_picture(const std::filesystem::path& file) {
    Picture picture;
    PngImage image;
    if (!read_png(file, image, picture.error)) return picture;
    if (image.width != kScreenWidth || image.height != kScreenHeight) {
        picture.error = file.string() + ": " + std::to_string(image.width) + "x" +
                        std::to_string(image.height) + ", not the screen's 640x480";
        return picture;
    }
    picture.pixels.resize(kPixels);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const int index = image.index_at(x, y);
            picture
                .pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(index < 0 ? 255 : index);
        }
    }
    return picture;
}

bool write_picture(const std::filesystem::path& file, const Picture& picture, std::string& error) {
    Framebuffer fb;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) fb.plot(x, y, picture.at(x, y) & 15);
    }
    return write_png(file, fb, kStandardPalette, error);
}

PictureDifference compare_pictures(const Picture& expected, const Picture& actual) {
    constexpr std::uint8_t kDiffering = 12;  // light red
    constexpr std::uint8_t kDimmed = 8;      // dark grey, for what is not black
    PictureDifference difference;
    difference.picture.pixels.resize(kPixels);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::uint8_t want = expected.at(x, y);
            const bool differs = want != actual.at(x, y) || want == 255;
            std::uint8_t& shown =
                difference.picture.pixels[static_cast<std::size_t>(y) * kScreenWidth +
                                          static_cast<std::size_t>(x)];
            shown = differs ? kDiffering : (want == 0 ? 0 : kDimmed);
            if (!differs) continue;
            if (difference.pixels++ == 0) {
                difference.first_x = x;
                difference.first_y = y;
            }
        }
    }
    return difference;
}

}  // namespace pc::testing
