// PNG reading for tests, enough for our snapshots and for plain PNGs of other tools.
#include "rig/png_read.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "formats/checksum.h"

namespace pc::testing {

namespace {

// The casts come before the shifts because a byte promotes to signed int, where a top byte of 0x80
// or more would not fit after << 24. Bytes 0, 0, 1, 2 give 258.
std::uint32_t be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. Ties go to a,
// then b; the format fixes that order, and another would decode wrong pixels. For a = 10, b = 20,
// c = 12 the estimate is 18, the distances are 8, 2 and 6, and the result is 20. The local `pc`
// hides the namespace of that name here.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Returns false so that callers can set the error and leave in one statement.
bool fail(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

// The image data `packed` of a `width` x `height` picture of `colour_type` into `image`.
bool decode_image(const std::vector<std::uint8_t>& packed, std::uint32_t width,
                  std::uint32_t height, int colour_type, const std::vector<Rgb>& plte,
                  PngImage& image, std::string& error) {
    // Samples are 8 bits wide, so this is also the number of bytes a pixel, which the row filters
    // step by.
    int channels = 0;
    switch (colour_type) {
        case 0:
            channels = 1;
            break;
        case 2:
            channels = 3;
            break;
        case 3:
            channels = 1;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            // Also reached when no IHDR came, as both decoders start colour_type at -1.
            return fail(error, "no IHDR or unsupported colour type");
    }
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    // Each row is preceded by one filter byte: a 4x2 RGB picture has a stride of 12 and 26 raw
    // bytes.
    std::vector<std::uint8_t> raw((stride + 1) * height);
    uLongf raw_size = static_cast<uLongf>(raw.size());
    // Data that inflates to more than the buffer makes uncompress fail; data that inflates to less
    // succeeds with a smaller raw_size. Both tests are needed to demand the exact size.
    if (uncompress(raw.data(), &raw_size, packed.data(), static_cast<uLong>(packed.size())) !=
            Z_OK ||
        raw_size != raw.size()) {
        return fail(error, "image data does not inflate to the image size");
    }

    // The filters treat the row above the first as zeros, so `prev` must start cleared.
    std::vector<std::uint8_t> prev(stride, 0), cur(stride);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = raw.data() + y * (stride + 1);
        const int filter = row[0];
        for (std::size_t i = 0; i < stride; ++i) {
            // The left neighbour is the same channel one pixel back, hence `channels` bytes and
            // not one; before the first pixel it counts as 0.
            const int a = i >= static_cast<std::size_t>(channels) ? cur[i - channels] : 0;
            const int b = prev[i];
            const int c = i >= static_cast<std::size_t>(channels) ? prev[i - channels] : 0;
            int predictor = 0;
            switch (filter) {
                case 0:
                    predictor = 0;
                    break;
                case 1:
                    predictor = a;
                    break;
                case 2:
                    predictor = b;
                    break;
                case 3:
                    predictor = (a + b) / 2;
                    break;
                case 4:
                    predictor = paeth(a, b, c);
                    break;
                default:
                    return fail(error, "unknown row filter " + std::to_string(filter));
            }
            // The sum is meant to wrap at 256: a stored 250 with predictor 10 gives 4. The result
            // goes into `cur` at once because later bytes of the row predict from it.
            cur[i] = static_cast<std::uint8_t>(row[1 + i] + predictor);
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = cur.data() + static_cast<std::size_t>(x) * channels;
            Rgb c{};
            if (colour_type == 2 || colour_type == 6) {
                c = Rgb{p[0], p[1], p[2]};
            } else if (colour_type == 3) {
                // A palette picture without a PLTE before its data is decoded fails here at its
                // first pixel, as `plte` is empty.
                if (p[0] >= plte.size()) return fail(error, "palette index beyond PLTE");
                c = plte[p[0]];
            } else {
                // Grey, with or without alpha, repeats its one sample for red, green and blue;
                // p[1] of grey+alpha is passed over.
                c = Rgb{p[0], p[0], p[0]};
            }
            std::uint8_t* o = image.rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
        }
        // The finished row becomes the row above. The old one left in `cur` does no harm: each
        // byte is rewritten before it is read.
        std::swap(prev, cur);
    }
    return true;
}

}  // namespace

Rgb PngImage::rgb_at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Rgb{0, 0, 0};
    const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    return Rgb{p[0], p[1], p[2]};
}

int PngImage::index_at(int x, int y) const {
    // Tested here as well as in rgb_at, whose black for outside places would otherwise come back
    // as the index of black.
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    return palette_index(rgb_at(x, y));
}

// Exact match on all three channels; a colour that is merely close gives -1.
int palette_index(Rgb c) {
    for (std::size_t i = 0; i < kStandardPalette.size(); ++i) {
        if (kStandardPalette[i].r == c.r && kStandardPalette[i].g == c.g &&
            kStandardPalette[i].b == c.b) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Walks the chunks, gathering header, palette and packed data, and decodes the image only after
// IEND. `out` is assigned last, so it keeps its old value on failure.
bool decode_png(std::span<const std::uint8_t> bytes, PngImage& out, std::string& error) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
        return fail(error, "not a PNG (no signature)");
    }
    std::size_t pos = 8;
    std::uint32_t width = 0, height = 0;
    int colour_type = -1;
    std::vector<std::uint8_t> packed;
    std::vector<Rgb> plte;
    bool ended = false;
    while (!ended) {
        // A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC, so 12 at least. `pos`
        // never passes the end, because each length is checked before the step, and the
        // subtraction cannot wrap.
        if (bytes.size() - pos < 12) return fail(error, "cut short inside a chunk header");
        const std::uint32_t length = be32(&bytes[pos]);
        // Must come before the data and CRC are touched. Subtracting from what is left avoids a
        // sum that a huge length could overflow.
        if (length > bytes.size() - pos - 12) return fail(error, "chunk longer than the file");
        const std::uint8_t* type = &bytes[pos + 4];
        const std::uint8_t* data = type + 4;
        const std::uint32_t stored = be32(data + length);
        // The CRC covers type and data but not the length field, hence length + 4 bytes starting
        // at `type`.
        if (stored != pc::crc32_of({type, length + 4})) {
            return fail(error, "bad CRC in chunk " + std::string(type, type + 4));
        }
        const std::string name(type, type + 4);
        if (name == "IHDR") {
            if (length != 13) return fail(error, "IHDR of wrong size");
            width = be32(data);
            height = be32(data + 4);
            colour_type = data[9];
            if (data[8] != 8) return fail(error, "bit depth " + std::to_string(data[8]));
            if (data[10] != 0 || data[11] != 0 || data[12] != 0) {
                return fail(error, "unsupported compression, filter or interlace method");
            }
            // The upper bound also limits what decode_image allocates from these numbers.
            if (width == 0 || height == 0 || width > 16384 || height > 16384) {
                return fail(error, "image size out of range");
            }
        } else if (name == "PLTE") {
            // Takes whole three-byte entries only: a length of 7 gives two colours and ignores the
            // last byte.
            for (std::uint32_t i = 0; i + 2 < length; i += 3) {
                plte.push_back(Rgb{data[i], data[i + 1], data[i + 2]});
            }
        } else if (name == "IDAT") {
            // The image data is one zlib stream that may be split anywhere between IDAT chunks, so
            // the pieces are joined before inflating.
            packed.insert(packed.end(), data, data + length);
        } else if (name == "IEND") {
            ended = true;
        }
        // Chunks of other names are stepped over too, once their CRC has matched.
        pos += 12 + length;
    }
    PngImage image;
    if (!decode_image(packed, width, height, colour_type, plte, image, error)) return false;
    out = std::move(image);
    return true;
}

// Works in 64 bits because delay_num * 1000 can exceed 32. 3/100 gives 30 ms; 1/30 leaves a
// remainder of 10 and gives -1; 5/0 is read as 5/100 and gives 50.
long long ApngFrame::ms() const {
    const std::uint32_t den = delay_den == 0 ? 100 : delay_den;
    if (static_cast<unsigned long long>(delay_num) * 1000 % den != 0) return -1;
    return static_cast<long long>(static_cast<unsigned long long>(delay_num) * 1000 / den);
}

// A frame is complete only when the next fcTL or the end of the file arrives, so finish_frame runs
// at both points. `each` is called as frames complete: it may already have seen some when a later
// chunk makes this return false.
bool decode_apng(std::span<const std::uint8_t> bytes,
                 const std::function<void(const ApngFrame&)>& each, std::string& error) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
        return fail(error, "not a PNG (no signature)");
    }
    struct Control {
        std::uint32_t width, height, x, y, num, den;
        int dispose, blend;
    };
    std::uint32_t width = 0, height = 0, declared = 0, sequence = 0;
    int colour_type = -1;
    bool animated = false;
    std::vector<Rgb> plte;
    std::size_t frames = 0;
    PngImage canvas;
    std::optional<Control> control;  // of the frame whose data comes next
    std::vector<std::uint8_t> packed;
    // Puts the frame read so far onto the canvas, as its fcTL says.
    auto finish_frame = [&]() -> bool {
        // Nothing is pending when the first fcTL arrives.
        if (!control) return true;
        const Control c = *control;
        control.reset();
        PngImage part;
        if (!decode_image(packed, c.width, c.height, colour_type, plte, part, error)) return false;
        // Empties the buffer for the next frame's data, which would otherwise be appended to this
        // frame's stream.
        packed.clear();
        if (frames == 0 && (c.x != 0 || c.y != 0 || c.width != width || c.height != height)) {
            return fail(error, "the first frame does not cover the canvas");
        }
        if (c.x + c.width > width || c.y + c.height > height) {
            return fail(error, "frame " + std::to_string(frames) + " outside the canvas");
        }
        // Saved before the frame is drawn, since dispose 2 has to bring back this state.
        const PngImage before = canvas;
        for (std::uint32_t y = 0; y < c.height; ++y) {
            std::memcpy(canvas.rgb.data() + ((c.y + y) * static_cast<std::size_t>(width) + c.x) * 3,
                        part.rgb.data() + y * static_cast<std::size_t>(c.width) * 3,
                        static_cast<std::size_t>(c.width) * 3);
        }
        // Called before the disposal below, which shows only in the frames that follow. The frame
        // gets its own copy of the canvas.
        each(ApngFrame{canvas, c.num, c.den});
        ++frames;
        // Dispose 1 clears just this frame's rectangle to black; dispose 2 restores the canvas; 0
        // leaves the frame for the next to draw over.
        if (c.dispose == 1) {
            for (std::uint32_t y = 0; y < c.height; ++y) {
                std::memset(
                    canvas.rgb.data() + ((c.y + y) * static_cast<std::size_t>(width) + c.x) * 3, 0,
                    static_cast<std::size_t>(c.width) * 3);
            }
        } else if (c.dispose == 2) {
            canvas = before;
        }
        return true;
    };
    std::size_t pos = 8;
    for (bool ended = false; !ended;) {
        if (bytes.size() - pos < 12) return fail(error, "cut short inside a chunk header");
        const std::uint32_t length = be32(&bytes[pos]);
        if (length > bytes.size() - pos - 12) return fail(error, "chunk longer than the file");
        const std::uint8_t* type = &bytes[pos + 4];
        const std::uint8_t* data = type + 4;
        if (be32(data + length) != pc::crc32_of({type, length + 4})) {
            return fail(error, "bad CRC in chunk " + std::string(type, type + 4));
        }
        const std::string name(type, type + 4);
        if (name == "IHDR") {
            if (length != 13) return fail(error, "IHDR of wrong size");
            width = be32(data);
            height = be32(data + 4);
            colour_type = data[9];
            if (data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
                return fail(error, "unsupported bit depth, compression, filter or interlace");
            }
            if (width == 0 || height == 0 || width > 16384 || height > 16384) {
                return fail(error, "image size out of range");
            }
            canvas.width = static_cast<int>(width);
            canvas.height = static_cast<int>(height);
            // The canvas starts black and takes its full size here; finish_frame copies rows into
            // it without resizing.
            canvas.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
        } else if (name == "PLTE") {
            for (std::uint32_t i = 0; i + 2 < length; i += 3) {
                plte.push_back(Rgb{data[i], data[i + 1], data[i + 2]});
            }
        } else if (name == "acTL") {
            if (length != 8) return fail(error, "acTL of wrong size");
            animated = true;
            declared = be32(data);
        } else if (name == "fcTL" || name == "fdAT") {
            // fcTL and fdAT share one counter from 0: fcTL 0, IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT
            // 4. The length test comes first because the number fills the first four bytes.
            if (length < 4 || be32(data) != sequence++) return fail(error, "sequence out of order");
            if (name == "fcTL") {
                if (length != 26) return fail(error, "fcTL of wrong size");
                // Completes the previous frame before `control` is overwritten, while `packed`
                // still holds that frame's data alone.
                if (!finish_frame()) return false;
                // Fields start at byte 4, after the sequence number. The delay's two parts are
                // 16-bit, high byte first: 1, 44 gives 300.
                control = Control{be32(data + 4),
                                  be32(data + 8),
                                  be32(data + 12),
                                  be32(data + 16),
                                  static_cast<std::uint32_t>(data[20] << 8 | data[21]),
                                  static_cast<std::uint32_t>(data[22] << 8 | data[23]),
                                  data[24],
                                  data[25]};
                if (control->width == 0 || control->height == 0 || control->dispose > 2 ||
                    control->blend > 1) {
                    return fail(error, "fcTL out of range");
                }
            } else {
                // `frames` counts finished frames, so it is 0 while the first is being read; that
                // one takes its data from IDAT.
                if (!control || frames == 0) return fail(error, "fdAT without its fcTL");
                // Skips the sequence number, which is not part of the zlib stream.
                packed.insert(packed.end(), data + 4, data + length);
            }
        } else if (name == "IDAT") {
            // An IDAT before any fcTL is a still image outside the animation, which this reader
            // refuses.
            if (!control) return fail(error, "the default image is no frame");
            packed.insert(packed.end(), data, data + length);
        } else if (name == "IEND") {
            ended = true;
        }
        pos += 12 + length;
    }
    if (!animated) return fail(error, "no acTL: not an animated PNG");
    // No fcTL follows the last frame, so it is completed here, before the count is compared with
    // acTL.
    if (!finish_frame()) return false;
    if (frames != declared) {
        return fail(error, "acTL declares " + std::to_string(declared) + " frames, the file has " +
                               std::to_string(frames));
    }
    return true;
}

bool read_apng(const std::filesystem::path& file, std::vector<ApngFrame>& out, std::string& error) {
    // Collected locally, so `out` is untouched on failure. Every frame holds a full canvas, so
    // long captures are better read through the callback form.
    std::vector<ApngFrame> frames;
    if (!read_apng(
            file, [&](const ApngFrame& f) { frames.push_back(f); }, error))
        return false;
    out = std::move(frames);
    return true;
}

bool read_apng(const std::filesystem::path& file, const std::function<void(const ApngFrame&)>& each,
               std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(error, file.string() + " cannot be opened");
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (!decode_apng(bytes, each, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

bool read_png(const std::filesystem::path& file, PngImage& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(error, file.string() + " cannot be opened");
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (!decode_png(bytes, out, error)) {
        // decode_png knows nothing of the file, so its name is put in front here.
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

}  // namespace pc::testing
