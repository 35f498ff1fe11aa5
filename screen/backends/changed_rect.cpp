#include "backends/changed_rect.h"

#include <algorithm>
#include <cstring>

#include "pc/framebuffer.h"

namespace pc {

ShownPicture::ShownPicture() : shown_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {}

std::optional<ScreenRect> ShownPicture::take_changes(const Framebuffer& fb) {
    const std::uint8_t* now = fb.data();
    const auto row_bytes = static_cast<std::size_t>(kScreenWidth);
    // Bands not drawn in since the last take still hold what it left there: what is shown.
    const std::uint64_t since = version_;
    const bool all = !taken_;
    version_ = fb.version();
    taken_ = true;
    auto drawn_in = [&](int y) {
        return all || fb.band_version(y / Framebuffer::kBandRows) > since;
    };
    auto row_differs = [&](int y) {
        const std::size_t at = static_cast<std::size_t>(y) * row_bytes;
        return drawn_in(y) && std::memcmp(&shown_[at], now + at, row_bytes) != 0;
    };
    int top = 0;
    while (top < kScreenHeight && !row_differs(top)) ++top;
    if (top == kScreenHeight) return std::nullopt;
    int bottom = kScreenHeight - 1;
    while (!row_differs(bottom)) --bottom;

    // The columns: compared eight pixels at a time from each end, up to the bounds found so far.
    int left = kScreenWidth, right = -1;
    auto word = [](const std::uint8_t* p, int x) {
        std::uint64_t w;
        std::memcpy(&w, p + x, 8);
        return w;
    };
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* a = &shown_[static_cast<std::size_t>(y) * row_bytes];
        const std::uint8_t* b = now + static_cast<std::size_t>(y) * row_bytes;
        if (!drawn_in(y)) continue;
        int x = 0;
        while (x + 8 <= left && word(a, x) == word(b, x)) x += 8;
        while (x < left && a[x] == b[x]) ++x;
        if (x == kScreenWidth) continue;  // this row is alike
        left = std::min(left, x);
        int r = kScreenWidth;  // one past the last pixel still to look at
        while (r - 8 > right && word(a, r - 8) == word(b, r - 8)) r -= 8;
        while (r - 1 > right && a[r - 1] == b[r - 1]) --r;
        right = std::max(right, r - 1);
    }
    const ScreenRect rect{left, top, right - left + 1, bottom - top + 1};
    for (int y = top; y <= bottom; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * row_bytes + left;
        std::memcpy(&shown_[at], now + at, static_cast<std::size_t>(rect.w));
    }
    return rect;
}

void ShownPicture::take_all(const Framebuffer& fb) {
    std::memcpy(shown_.data(), fb.data(), shown_.size());
    version_ = fb.version();
    taken_ = true;
}

std::optional<ScreenRect> ShownPicture::take(const Framebuffer& fb, bool whole) {
    if (!whole) return take_changes(fb);
    take_all(fb);
    return kWholeScreen;
}

}  // namespace pc
