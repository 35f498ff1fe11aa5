// Snapshots: the screen written as PNG and read back through the test reader.
#include "formats/png.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "rig/png_read.h"
#include "rig/temp_folder.h"
#include "rig/testing.h"

namespace {

namespace fs = std::filesystem;

// Writes a framebuffer to a temporary folder with write_png() and decodes it with the separate
// test reader, so that writer and reader check each other. The reader is also given damaged copies
// of a good file, because a reader that accepted anything would make the pixel comparison worth
// little.
class PngTest : public ::testing::Test {
  protected:
    pc::testing::TempFolder dir_{"dorvalen-png"};
};

TEST_F(PngTest, EveryPixelReadsBackAsItsPaletteIndex) {
    pc::Framebuffer fb;
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        // Mixes rows and columns so that swapped or shifted pixels show up. At (0, 30) it gives 0
        // + 6 + 0 = 6, the pixel used for the brown check below.
        for (int x = 0; x < pc::kScreenWidth; ++x) fb.plot(x, y, (x / 7 + y / 5 + x * y) % 16);
    }
    std::string error;
    ASSERT_TRUE(pc::write_png(dir_.path() / "shot.png", fb, pc::kStandardPalette, error)) << error;

    pc::testing::PngImage image;
    ASSERT_TRUE(pc::testing::read_png(dir_.path() / "shot.png", image, error)) << error;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        for (int x = 0; x < pc::kScreenWidth; ++x) {
            // Stops at the first wrong pixel instead of reporting up to 307200 of them.
            ASSERT_EQ(image.index_at(x, y), fb.at(x, y)) << x << "," << y;
        }
    }
    ASSERT_EQ(fb.at(0, 30), 6);
    const pc::Rgb brown = image.rgb_at(0, 30);
    EXPECT_EQ(brown.r, 0xAA);
    EXPECT_EQ(brown.g, 0x55);
    EXPECT_EQ(brown.b, 0x00);
    EXPECT_EQ(image.index_at(-1, 0), -1);
}

TEST_F(PngTest, UnwritableFileIsReportedWithItsName) {
    pc::Framebuffer fb;
    std::string error;
    // The folder `missing` is never made, so the file cannot be created.
    const fs::path file = dir_.path() / "missing" / "shot.png";
    EXPECT_FALSE(pc::write_png(file, fb, pc::kStandardPalette, error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

TEST_F(PngTest, ReaderRefusesDamage) {
    pc::Framebuffer fb;
    fb.clear(3);
    std::string error;
    ASSERT_TRUE(pc::write_png(dir_.path() / "shot.png", fb, pc::kStandardPalette, error)) << error;
    std::ifstream in(dir_.path() / "shot.png", std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    const std::vector<std::uint8_t> good((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    struct Case {
        const char* what;
        std::size_t at;  // byte flipped, or the length kept when `cut`
        bool cut;
    };
    // A PNG signature is 8 bytes, followed by the header's length and type, 4 bytes each. Offset
    // 20 is therefore the first byte of the height, and changing it breaks the header's CRC.
    for (const Case c :
         {Case{"signature", 1, false}, Case{"header CRC", 20, false}, Case{"image data", 50, false},
          Case{"cut short", good.size() - 20, true}, Case{"only the signature", 8, true}}) {
        std::vector<std::uint8_t> bytes = good;
        if (c.cut) {
            bytes.resize(c.at);
        } else {
            // Flipping one bit with XOR changes the byte whatever its value was.
            bytes[c.at] ^= 0x40;
        }
        pc::testing::PngImage image;
        EXPECT_FALSE(pc::testing::decode_png(bytes, image, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
