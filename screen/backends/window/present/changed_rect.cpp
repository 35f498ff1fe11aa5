/*
 * Keeps a copy of the picture last handed out and finds the few rectangles in which a new
 * framebuffer differs from it. take_changes() skips bands and columns whose versions have not
 * moved, compares the rest eight bytes at a time, and gathers the differing runs into clusters
 * that add_run() grows, settle() merges and tighten() trims to bytes. Clusters count in words
 * across and rows down, both ends included. The copy is updated as the rectangles are returned, so
 * the caller must show them: a later take will not report them again.
 */
#include "backends/window/present/changed_rect.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "raster/framebuffer.h"

namespace pc {

namespace {

constexpr int kWords = kScreenWidth / 8;
static_assert(kWords * 8 == kScreenWidth && kWords <= 128);
// Scattered changes (text all over the screen) would only make the clusters slow to join:
// beyond this many, what is found so far becomes one.
constexpr std::size_t kMostClusters = 64;

std::uint64_t word(const std::uint8_t* row, int w) {
    std::uint64_t v;
    std::memcpy(&v, row + static_cast<std::ptrdiff_t>(w) * 8, 8);
    return v;
}

// The bits of the bytes that differ between two words as loaded, and the first and last of
// those bytes in screen order.
std::uint64_t differ(const std::uint8_t* a, const std::uint8_t* b, int w) {
    return word(a, w) ^ word(b, w);
}
// The bits must not be 0, which would give 8. On a little-endian host 0xFF0000 has 16 zero bits
// below it, so byte 2; last_byte() finds 40 above it, and 7 - 5 is 2 again.
int first_byte(std::uint64_t bits) {
    return (std::endian::native == std::endian::little ? std::countr_zero(bits)
                                                       : std::countl_zero(bits)) /
           8;
}
int last_byte(std::uint64_t bits) {
    return 7 - (std::endian::native == std::endian::little ? std::countl_zero(bits)
                                                           : std::countr_zero(bits)) /
                   8;
}

// A column of the framebuffer's is this many words.
constexpr int kColumnWords = Framebuffer::kColumnWidth / 8;
// A column's words thus fall within one 64-bit mask, so the shift in differing_words() loses no
// bit.
static_assert(kColumnWords * 8 == Framebuffer::kColumnWidth && 64 % kColumnWords == 0);

// Bit w of words[w / 64]: word w of the row differs, looked for in the columns of `columns`
// only (bit c: column c).
std::array<std::uint64_t, 2> differing_words(const std::uint8_t* a, const std::uint8_t* b,
                                             std::uint32_t columns) {
    std::array<std::uint64_t, 2> words{};
    for (; columns != 0; columns &= columns - 1) {
        const int first = std::countr_zero(columns) * kColumnWords;
        std::uint64_t any = 0, found = 0;
        for (int k = 0; k < kColumnWords; ++k) {
            const std::uint64_t d = differ(a, b, first + k);
            any |= d;
            found |= std::uint64_t{d != 0} << k;
        }
        // With columns of 4 words, for instance, column 17 starts at word 68, which is bit 4 of
        // words[1].
        if (any != 0) words[first / 64] |= found << (first % 64);
    }
    return words;
}

// `into` grown to hold `c` as well.
template <typename Cluster>
void join(Cluster& into, const Cluster& c) {
    into = {std::min(into.left, c.left), std::max(into.right, c.right), std::min(into.top, c.top),
            std::max(into.bottom, c.bottom)};
}

long long area(int left, int right, int top, int bottom) {
    return static_cast<long long>(right - left + 1) * (bottom - top + 1);
}

}  // namespace

ShownPicture::ShownPicture() : shown_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {
    clusters_.reserve(kMostClusters + 1);
    rects_.reserve(kMostRects);
}

// Rows must come from the top down, since a cluster is tested only for lying too far above the
// run. One that has reached kTallestRows takes no more runs, so a new one starts below it.
void ShownPicture::add_run(int left, int right, int y) {
    Cluster* joined = nullptr;
    bool bridged = false;
    for (Cluster& c : clusters_) {
        if (c.bottom < y - kJoinRows || y - c.top >= kTallestRows || c.right + kJoinWords < left ||
            right + kJoinWords < c.left) {
            continue;
        }
        if (!joined) {
            joined = &c;
            join(c, Cluster{left, right, y, y});
        } else {
            // The run bridges two clusters: one from here on.
            join(*joined, c);
            // No row is negative, so -1 marks the cluster for removal after the loop; erasing it
            // here would upset the walk and the pointer.
            c.top = -1;
            bridged = true;
        }
    }
    if (bridged) std::erase_if(clusters_, [](const Cluster& c) { return c.top < 0; });
    // After the removal the pointer may no longer point at its cluster, so it is only tested.
    if (joined) return;
    if (clusters_.size() == kMostClusters) {
        Cluster all = clusters_.front();
        for (const Cluster& c : clusters_) join(all, c);
        clusters_.assign(1, all);
    }
    clusters_.push_back({left, right, y, y});
}

// Leaves at most kMostRects clusters, no two overlapping. Each turn either returns or ends with
// fewer clusters, so the loop comes to an end.
void ShownPicture::settle() {
    for (;;) {
        bool changed = false;
        for (std::size_t i = 0; i < clusters_.size(); ++i) {
            for (std::size_t j = i + 1; j < clusters_.size(); ++j) {
                const Cluster& a = clusters_[i];
                const Cluster& b = clusters_[j];
                if (a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top) {
                    continue;
                }
                join(clusters_[i], b);
                clusters_.erase(clusters_.begin() + static_cast<std::ptrdiff_t>(j));
                changed = true;
                --j;
            }
        }
        // A cluster that has grown may now overlap one already passed, so the pairs are gone
        // through again.
        if (changed) continue;
        if (clusters_.size() <= kMostRects) return;
        // Too many: the two whose joint rectangle adds the least screen between them.
        std::size_t best_i = 0, best_j = 1;
        // The clusters are apart by now, so no pair adds less than 0 and -1 can stand for none
        // found yet. Single words at 0 and 3 of one row join into 4, which adds 2.
        long long best = -1;
        for (std::size_t i = 0; i < clusters_.size(); ++i) {
            for (std::size_t j = i + 1; j < clusters_.size(); ++j) {
                const Cluster& a = clusters_[i];
                const Cluster& b = clusters_[j];
                const long long added = area(std::min(a.left, b.left), std::max(a.right, b.right),
                                             std::min(a.top, b.top), std::max(a.bottom, b.bottom)) -
                                        area(a.left, a.right, a.top, a.bottom) -
                                        area(b.left, b.right, b.top, b.bottom);
                if (best < 0 || added < best) {
                    best = added;
                    best_i = i;
                    best_j = j;
                }
            }
        }
        join(clusters_[best_i], clusters_[best_j]);
        clusters_.erase(clusters_.begin() + static_cast<std::ptrdiff_t>(best_j));
    }
}

ScreenRect ShownPicture::tighten(const Cluster& c, const Framebuffer& fb) const {
    // A cluster's top and bottom rows hold changes; its end words do on some row between.
    int left = 7;
    int right = 0;
    for (int y = c.top; y <= c.bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
        const std::uint8_t* a = &shown_[row];
        const std::uint8_t* b = fb.data() + row;
        // Only rows where the end word differs count. If word 10 first differs at byte 3 and word
        // 11 last at byte 5, the rectangle runs from x 83 to 93, 11 wide.
        if (std::uint64_t bits = differ(a, b, c.left)) left = std::min(left, first_byte(bits));
        if (std::uint64_t bits = differ(a, b, c.right)) right = std::max(right, last_byte(bits));
    }
    left += c.left * 8;
    right += c.right * 8;
    return {left, c.top, right - left + 1, c.bottom - c.top + 1};
}

const std::vector<ScreenRect>& ShownPicture::take_changes(const Framebuffer& fb) {
    const std::uint8_t* now = fb.data();
    const auto row_bytes = static_cast<std::size_t>(kScreenWidth);
    // Bands not drawn in since the last take still hold what it left there: what is shown.
    const std::uint64_t since = version_;
    // The first take has no earlier picture to rely on, so the versions are passed over and the
    // whole screen is compared.
    const bool all = !taken_;
    version_ = fb.version();
    taken_ = true;
    clusters_.clear();
    rects_.clear();
    static_assert(Framebuffer::kColumns <= 32);
    for (int band = 0; band < Framebuffer::kBands; ++band) {
        if (!all && fb.band_version(band) <= since) continue;
        std::uint32_t columns = 0;
        for (int c = 0; c < Framebuffer::kColumns; ++c) {
            if (all || fb.column_version(band, c) > since) columns |= std::uint32_t{1} << c;
        }
        for (int y = band * Framebuffer::kBandRows; y < (band + 1) * Framebuffer::kBandRows; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * row_bytes;
            const std::uint8_t* a = &shown_[at];
            const std::uint8_t* b = now + at;
            // The row's runs of differing words; a few alike between keep a run whole.
            const std::array<std::uint64_t, 2> words = differing_words(a, b, columns);
            if ((words[0] | words[1]) == 0) continue;
            int start = -1, last = -1;
            for (int half = 0; half < 2; ++half) {
                for (std::uint64_t bits = words[half]; bits != 0; bits &= bits - 1) {
                    const int w = half * 64 + std::countr_zero(bits);
                    // Were kJoinWords 2, the differing words 3, 4 and 9 would give the runs 3 to 4
                    // and 9 to 9.
                    if (start >= 0 && w - last > kJoinWords) {
                        add_run(start, last, y);
                        start = -1;
                    }
                    if (start < 0) start = w;
                    last = w;
                }
            }
            add_run(start, last, y);
        }
    }
    settle();
    for (const Cluster& c : clusters_) rects_.push_back(tighten(c, fb));
    // Copied only after tighten(), which needs the old bytes to find the edges.
    for (const ScreenRect& r : rects_) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * row_bytes + r.x;
            std::memcpy(&shown_[at], now + at, static_cast<std::size_t>(r.w));
        }
    }
    return rects_;
}

// Takes the framebuffer as shown without comparing; rects_ stays as it was, so take() sets it.
void ShownPicture::take_all(const Framebuffer& fb) {
    std::memcpy(shown_.data(), fb.data(), shown_.size());
    version_ = fb.version();
    taken_ = true;
}

// The returned list is a member that the next take() or take_changes() overwrites.
const std::vector<ScreenRect>& ShownPicture::take(const Framebuffer& fb, bool whole) {
    if (!whole) return take_changes(fb);
    take_all(fb);
    rects_.assign(1, kWholeScreen);
    return rects_;
}

}  // namespace pc
