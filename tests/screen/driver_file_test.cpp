// The graphics driver file: round trip, damage found with a reason, the built driver, and the
// line a missing one ends the program with.
#include "formats/driver_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "formats/checksum.h"
#include "rig/testing.h"
#include "screen/graph.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads raw bytes: binary mode prevents newline translation, and the stream buffer iterators do
// not skip whitespace. A file that cannot be opened yields an empty vector, so the failure shows
// up later, when the caller parses it.
Bytes slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fills the fields with position-dependent values, so that data read back from the wrong place
// tends to differ. Palette entry 5, for instance, becomes (5, 15, 250), with three different
// channels.
pc::DriverData sample() {
    pc::DriverData d;
    for (int i = 0; i < 16; ++i) {
        d.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3),
                        static_cast<std::uint8_t>(255 - i)};
    }
    for (int c = 0; c < 256; ++c) {
        for (int r = 0; r < 8; ++r) d.font8[c][r] = static_cast<std::uint8_t>(c ^ r);
        // The cast keeps the low eight bits: for c = 255 and r = 15 the sum is 360, stored as 104.
        for (int r = 0; r < 16; ++r) d.font16[c][r] = static_cast<std::uint8_t>(c + r * 7);
    }
    for (int p = 0; p < 12; ++p) d.patterns[p].fill(static_cast<std::uint8_t>(p * 21));
    return d;
}

// Stores the value least significant byte first, whatever the host's byte order; 2 at offset 8
// becomes 02 00 00 00. There is no bounds check, so at + 4 must not exceed the size of the buffer.
void put_u32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Rewrites the trailing CRC so that only the damage under test remains.
void reseal(Bytes& b) {
    // The checksum covers the payload alone, without the 16 header bytes before it and the 4
    // checksum bytes after it. The buffer must hold at least 20 bytes, or this unsigned
    // subtraction wraps round to a huge length.
    const std::size_t payload = b.size() - 16 - 4;
    put_u32(b, b.size() - 4, pc::crc32_of({b.data() + 16, payload}));
}

TEST(DriverFile, RoundTripsEveryField) {
    const pc::DriverData d = sample();
    const Bytes bytes = pc::serialize_driver(d);
    pc::DriverData back;
    std::string error;
    ASSERT_TRUE(pc::parse_driver(bytes, back, error)) << error;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(back.palette[i].r, d.palette[i].r);
        EXPECT_EQ(back.palette[i].g, d.palette[i].g);
        EXPECT_EQ(back.palette[i].b, d.palette[i].b);
    }
    EXPECT_EQ(back.font8, d.font8);
    EXPECT_EQ(back.font16, d.font16);
    EXPECT_EQ(back.patterns, d.patterns);
}

TEST(DriverFile, DamageIsRefusedWithAReason) {
    const Bytes good = pc::serialize_driver(sample());
    // None of the cases reseals its bytes. The version at offset 8 and the payload size at offset
    // 12 lie outside the range the checksum covers, so patching them leaves the checksum valid and
    // the expected reason has to come from the header fields themselves.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* reason;  // a word the error must contain
    };
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "not a graphics driver"},
        {"wrong magic", [](Bytes& b) { b[3] = 'X'; }, "not a graphics driver"},
        {"header cut", [](Bytes& b) { b.resize(12); }, "header"},
        {"version 2", [](Bytes& b) { put_u32(b, 8, 2); }, "version 2"},
        {"payload size", [](Bytes& b) { put_u32(b, 12, 100); }, "payload size"},
        {"cut in the payload", [](Bytes& b) { b.resize(b.size() / 2); }, "cut short"},
        {"checksum missing", [](Bytes& b) { b.resize(b.size() - 1); }, "cut short"},
        {"a stray byte", [](Bytes& b) { b.push_back(0); }, "stray"},
        {"a flipped payload byte", [](Bytes& b) { b[100] ^= 0x10; }, "checksum"},
        {"a flipped checksum byte", [](Bytes& b) { b.back() ^= 1; }, "checksum"},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        pc::DriverData out = sample();
        // In the sample, pattern 0 is all zeros, so 0x5A is a value the undamaged bytes cannot
        // supply. If the parser stored the patterns before noticing the damage, this marker would
        // be lost.
        out.patterns[0].fill(0x5A);
        std::string error;
        EXPECT_FALSE(pc::parse_driver(bytes, out, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(out.patterns[0][0], 0x5A) << c.what << ": output left alone on failure";
    }
    // A damaged payload that is resealed reads, so the checksum is all that stood in the way.
    Bytes resealed = good;
    resealed[100] ^= 0x10;
    reseal(resealed);
    pc::DriverData out;
    std::string error;
    EXPECT_TRUE(pc::parse_driver(resealed, out, error)) << error;
}

TEST(DriverFile, EveryShorterFileIsRefused) {
    const Bytes good = pc::serialize_driver(sample());
    // Stops one byte short of the full length, which is the first length that has to parse.
    for (std::size_t n = 0; n < good.size(); ++n) {
        pc::DriverData out;
        std::string error;
        ASSERT_FALSE(pc::parse_driver(std::span(good).first(n), out, error)) << n;
        // A refusal without a message counts as a failure too.
        ASSERT_FALSE(error.empty()) << n;
    }
}

TEST(DriverFile, BuiltDriverHoldsThePaletteFontsAndPatterns) {
    const Bytes bytes = slurp(pc::testing::support_dir() / "EGAVGA.bgi");
    pc::DriverData d;
    std::string error;
    ASSERT_TRUE(pc::parse_driver(bytes, d, error)) << error;

    // The usual 16-colour palette as 0xRRGGBB, indexed by colour number. Entry 6 is brown,
    // 0xAA5500, with half the green that the regular bit scheme would give it.
    const std::uint32_t rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        const pc::Rgb c = d.palette[i];
        // Packs the channels with red on top, to match the table: entry 6 gives 0xAA << 16 | 0x55
        // << 8 | 0x00, which is 0xAA5500.
        EXPECT_EQ(static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b), rgb[i]) << i;
    }

    // Counts lit pixels, one bit for each. It is generic because it takes the 8-row patterns and
    // small glyphs as well as the 16-row glyphs.
    auto lit = [](const auto& rows) {
        int n = 0;
        for (std::uint8_t r : rows) n += __builtin_popcount(r);
        return n;
    };
    EXPECT_EQ(lit(d.patterns[0]), 0) << "pattern 0 is empty";
    // Eight rows of eight set bits.
    EXPECT_EQ(lit(d.patterns[1]), 64) << "pattern 1 is solid";
    // Pattern 9: a fine texture, half lit, both colours in every row and every column.
    EXPECT_EQ(lit(d.patterns[9]), 32);
    for (int r = 0; r < 8; ++r) {
        EXPECT_NE(d.patterns[9][r], 0x00) << r;
        EXPECT_NE(d.patterns[9][r], 0xFF) << r;
        // Here r serves as a bit number instead of a row. The loop collects bit r of the eight
        // rows into one byte, so a column lit in rows 0 and 2 alone would give 0x05; 0x00 means a
        // column never lit and 0xFF one lit throughout.
        std::uint8_t column = 0;
        for (int k = 0; k < 8; ++k) column |= ((d.patterns[9][k] >> r) & 1) << k;
        EXPECT_NE(column, 0x00) << r;
        EXPECT_NE(column, 0xFF) << r;
    }

    // The bitmap fonts have glyphs for the printable characters, and blanks where expected.
    for (int c = 33; c < 127; ++c) {
        EXPECT_GT(lit(d.font8[c]), 0) << c;
        EXPECT_GT(lit(d.font16[c]), 0) << c;
    }
    EXPECT_EQ(lit(d.font8[' ']), 0);
    EXPECT_EQ(lit(d.font16[' ']), 0);
    EXPECT_GT(lit(d.font16[0xC9]), 0) << "code page 437 box drawing";
    EXPECT_GT(lit(d.font16[0x82]), 0) << "code page 437 accented letter";
    // The 8x16 'I' is a narrow vertical bar: more lit rows than the 8x8 one.
    int rows8 = 0, rows16 = 0;
    // The comparison adds 1 for a row with any lit pixel, so this counts rows, not pixels as lit
    // does.
    for (std::uint8_t r : d.font8['I']) rows8 += r != 0;
    for (std::uint8_t r : d.font16['I']) rows16 += r != 0;
    EXPECT_GT(rows16, rows8);
}

TEST(MissingDriver, TheLineSaysWhereTheDriverComesFrom) {
    struct Case {
        const char* path;
        const char* says;
        const char* not_says;
    };
    // setup and the uninstaller before an installation look in the current directory, which
    // setup itself cannot install into; the game looks in the install directory.
    const Case cases[] = {
        {"", "it comes in the SUPPORT folder of the package", "setup installs it"},
        {"c:\\WINDOWS/Dorvalen/", "setup installs it", "SUPPORT"},
    };
    for (const Case& c : cases) {
        pc::testing::HeadlessPc::Options options;
        options.installed = false;
        pc::testing::HeadlessPc pc("", options);
        // The missing file must end the program inside initgraph; run then hands back the exit
        // status, and the text it ended with is read from end_message.
        auto status = pc.run([&] {
            int driver = 0, mode = 0;
            initgraph(&driver, &mode, c.path);
        });
        EXPECT_EQ(status, 1) << c.path;
        EXPECT_NE(pc.end_message().find("EGAVGA.BGI"), std::string::npos) << pc.end_message();
        EXPECT_NE(pc.end_message().find("is missing"), std::string::npos) << pc.end_message();
        EXPECT_NE(pc.end_message().find(c.says), std::string::npos) << pc.end_message();
        // The two hints exclude each other: a message that gave both would pass the check above
        // but fail here.
        EXPECT_EQ(pc.end_message().find(c.not_says), std::string::npos) << pc.end_message();
    }
}

}  // namespace
