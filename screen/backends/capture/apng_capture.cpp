// The pictures as an animated PNG: every picture with its time, each frame the rectangle that
// changed, enlarged to whole blocks at the capture's scale.
#include <algorithm>
#include <cstring>

#include "backends/capture/capture.h"
#include "backends/capture/capture_output.h"
#include "formats/apng.h"

namespace pc {

namespace {

// Browsers show a frame of 10 ms or less for 100 ms, so a picture shorter than this is left
// to the one after it, which takes its time; what a screen refreshed at 60 Hz would show of
// such pictures is the later one as well.
constexpr std::uint64_t kShortestMs = 11;

constexpr std::size_t kPixels = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct PlannedFrame {
    Rect rect;
    std::vector<std::uint8_t> indices;  // at scale 1
    std::uint64_t ms;
};

// The box around what differs between two screens.
Rect difference(const std::uint8_t* a, const std::uint8_t* b) {
    int left = kScreenWidth, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
        if (std::memcmp(a + row, b + row, kScreenWidth) == 0) continue;
        int first = 0;
        while (a[row + first] == b[row + first]) ++first;
        int last = kScreenWidth - 1;
        while (a[row + last] == b[row + last]) --last;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

std::vector<std::uint8_t> cut(const std::uint8_t* screen, const Rect& r) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(r.width) * r.height);
    for (int y = 0; y < r.height; ++y) {
        std::memcpy(out.data() + static_cast<std::size_t>(y) * r.width,
                    screen + static_cast<std::size_t>(r.y + y) * kScreenWidth + r.x,
                    static_cast<std::size_t>(r.width));
    }
    return out;
}

void paste(std::uint8_t* screen, const Rect& r, const std::uint8_t* indices) {
    for (int y = 0; y < r.height; ++y) {
        std::memcpy(screen + static_cast<std::size_t>(r.y + y) * kScreenWidth + r.x,
                    indices + static_cast<std::size_t>(y) * r.width,
                    static_cast<std::size_t>(r.width));
    }
}

// The frames to write: the pictures with their times, those too short joined to the next.
std::vector<PlannedFrame> plan(const FrameLog& log, std::uint64_t end_ms) {
    const std::vector<LoggedFrame>& frames = log.frames();
    std::vector<std::uint8_t> screen(kPixels, 0);
    std::vector<std::uint8_t> shown(kPixels, 0);  // what the planned frames show
    std::vector<PlannedFrame> planned;
    std::uint64_t start = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const LoggedFrame& f = frames[i];
        paste(screen.data(), {f.x, f.y, f.width, f.height}, f.indices.data());
        const bool last = i + 1 == frames.size();
        const std::uint64_t end =
            last ? std::max(end_ms, f.at_ms) + kFinalHoldMs : frames[i + 1].at_ms;
        if (!last && end - start < kShortestMs) continue;
        Rect changed = planned.empty() ? Rect{0, 0, kScreenWidth, kScreenHeight}
                                       : difference(shown.data(), screen.data());
        if (changed.width == 0) {
            planned.back().ms += end - start;
        } else {
            planned.push_back({changed, cut(screen.data(), changed), end - start});
            paste(shown.data(), changed, planned.back().indices.data());
        }
        start = end;
    }
    return planned;
}

// `indices` of `r` enlarged to `scale` x `scale` blocks.
void enlarge(const std::vector<std::uint8_t>& indices, const Rect& r, int scale,
             std::vector<std::uint8_t>& out) {
    const std::size_t width = static_cast<std::size_t>(r.width) * scale;
    out.resize(width * r.height * scale);
    std::uint8_t* to = out.data();
    for (int y = 0; y < r.height; ++y) {
        const std::uint8_t* from = indices.data() + static_cast<std::size_t>(y) * r.width;
        std::uint8_t* row = to;
        for (int x = 0; x < r.width; ++x) {
            std::memset(row, from[x], static_cast<std::size_t>(scale));
            row += scale;
        }
        to += width;
        for (int copy = 1; copy < scale; ++copy, to += width) std::memcpy(to, to - width, width);
    }
}

}  // namespace

bool render_apng(const FrameLog& log, const std::array<Rgb, 16>& palette, std::uint64_t end_ms,
                 int scale, CaptureOutput& output) {
    const std::vector<PlannedFrame> frames = plan(log, end_ms);
    // A time longer than a frame can carry goes on in frames that change nothing: the top-left
    // pixel as it is.
    std::uint64_t count = 0;
    for (const PlannedFrame& f : frames) {
        count += (f.ms + ApngEncoder::kLongestFrameMs - 1) / ApngEncoder::kLongestFrameMs;
    }
    ApngEncoder encoder(kScreenWidth * scale, kScreenHeight * scale, palette,
                        static_cast<std::uint32_t>(count));
    if (!output.write(encoder.header())) return false;
    CaptureProgress progress("frame");
    std::vector<std::uint8_t> big;
    std::vector<std::uint8_t> bytes;
    std::uint8_t corner = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const PlannedFrame& f = frames[i];
        enlarge(f.indices, f.rect, scale, big);
        if (f.rect.x == 0 && f.rect.y == 0) corner = f.indices[0];
        std::uint64_t ms = f.ms;
        bytes.clear();
        std::uint32_t now =
            static_cast<std::uint32_t>(std::min(ms, std::uint64_t{ApngEncoder::kLongestFrameMs}));
        if (!encoder.frame(f.rect.x * scale, f.rect.y * scale, f.rect.width * scale,
                           f.rect.height * scale, big.data(), now, bytes)) {
            return output.refuse("a frame could not be compressed");
        }
        for (ms -= now; ms > 0; ms -= now) {
            now = static_cast<std::uint32_t>(
                std::min(ms, std::uint64_t{ApngEncoder::kLongestFrameMs}));
            if (!encoder.frame(0, 0, 1, 1, &corner, now, bytes)) {
                return output.refuse("a frame could not be compressed");
            }
        }
        if (!output.write(bytes)) return false;
        progress.report(i + 1, frames.size());
    }
    return output.write(encoder.trailer());
}

}  // namespace pc
