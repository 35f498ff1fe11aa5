/*
 * Finds which parts of the screen differ from the picture last taken and returns them as a few
 * rectangles. Rows are compared in words of eight pixels; runs of differing words are gathered
 * into clusters, overlapping or surplus clusters are joined, and the results are trimmed to the
 * pixel. The taken parts are then copied into the remembered picture, so each take reports only
 * what changed since the one before. The returned list is a member that the next take overwrites.
 */
#include "backends/changed_rect.h"

#include <algorithm>
#include <cstring>

#include "pc/framebuffer.h"

namespace pc {

namespace {

// Eight pixels, one byte each, make a word. The width has to divide evenly, or the last pixels of
// a row would go uncompared.
constexpr int kWords = kScreenWidth / 8;
static_assert(kWords * 8 == kScreenWidth && kWords <= 128);
// Scattered changes (text all over the screen) would only make the clusters slow to join:
// beyond this many, what is found so far becomes one.
constexpr std::size_t kMostClusters = 64;

// memcpy reads the eight bytes without asking for alignment. Words are only tested for equality,
// so byte order does not matter.
std::uint64_t word(const std::uint8_t* row, int w) {
    std::uint64_t v;
    std::memcpy(&v, row + static_cast<std::ptrdiff_t>(w) * 8, 8);
    return v;
}

// `into` grown to hold `c` as well.
template <typename Cluster>
void join(Cluster& into, const Cluster& c) {
    into = {std::min(into.left, c.left), std::max(into.right, c.right), std::min(into.top, c.top),
            std::max(into.bottom, c.bottom)};
}

// Bounds are inclusive, so a single word on one row has area 1. The unit is words times rows,
// enough for comparing.
long long area(int left, int right, int top, int bottom) {
    return static_cast<long long>(right - left + 1) * (bottom - top + 1);
}

}  // namespace

ShownPicture::ShownPicture() : shown_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {
    clusters_.reserve(kMostClusters + 1);
    rects_.reserve(kMostRects);
}

// Rows arrive from top to bottom. A run joins a cluster that is near enough above and beside it
// and not yet too tall.
void ShownPicture::add_run(int left, int right, int y) {
    Cluster* joined = nullptr;
    for (Cluster& c : clusters_) {
        if (c.bottom < y - kJoinRows || y - c.top >= kTallestRows ||
            c.right + kJoinWords < left || right + kJoinWords < c.left) {
            continue;
        }
        if (!joined) {
            joined = &c;
            join(c, Cluster{left, right, y, y});
        } else {
            // The run bridges two clusters: one from here on.
            join(*joined, c);
            // No real row is negative, so this marks the absorbed cluster. Erasing it inside the
            // loop would invalidate the iteration and `joined`.
            c.top = -1;
        }
    }
    std::erase_if(clusters_, [](const Cluster& c) { return c.top < 0; });
    if (joined) return;
    if (clusters_.size() == kMostClusters) {
        Cluster all = clusters_.front();
        for (const Cluster& c : clusters_) join(all, c);
        clusters_.assign(1, all);
    }
    clusters_.push_back({left, right, y, y});
}

// Repeats until no two clusters overlap and at most kMostRects are left. A grown cluster may reach
// one already passed, hence another round after any join. Each round that goes on removes at least
// one cluster, so it ends.
void ShownPicture::settle() {
    for (;;) {
        bool changed = false;
        for (std::size_t i = 0; i < clusters_.size(); ++i) {
            for (std::size_t j = i + 1; j < clusters_.size(); ++j) {
                const Cluster& a = clusters_[i];
                const Cluster& b = clusters_[j];
                if (a.right < b.left || b.right < a.left || a.bottom < b.top ||
                    b.bottom < a.top) {
                    continue;
                }
                join(clusters_[i], b);
                clusters_.erase(clusters_.begin() + static_cast<std::ptrdiff_t>(j));
                changed = true;
                // The next cluster has moved into slot j, so that slot is looked at again.
                --j;
            }
        }
        if (changed) continue;
        if (clusters_.size() <= kMostRects) return;
        // Too many: the two whose joint rectangle adds the least screen between them.
        std::size_t best_i = 0, best_j = 1;
        // -1 stands for none yet. The clusters are disjoint by now, so the added area is never
        // negative.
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

// Only the two end words need trimming. For words 2 to 4, left starts at 24 and is sought in
// 16..23, right starts at 31 and is sought in 39..32; changes at 19 and 34 give x 19 and width 16.
// The bounds only move outward, so each row searches just what could still widen the result.
ScreenRect ShownPicture::tighten(const Cluster& c, const Framebuffer& fb) const {
    // A cluster's top and bottom rows hold changes; its end words do on some row between.
    int left = c.left * 8 + 8;
    int right = c.right * 8 - 1;
    for (int y = c.top; y <= c.bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
        const std::uint8_t* a = &shown_[row];
        const std::uint8_t* b = fb.data() + row;
        for (int x = c.left * 8; x < left; ++x) {
            if (a[x] != b[x]) {
                left = x;
                break;
            }
        }
        for (int x = c.right * 8 + 7; x > right; --x) {
            if (a[x] != b[x]) {
                right = x;
                break;
            }
        }
    }
    return {left, c.top, right - left + 1, c.bottom - c.top + 1};
}

const std::vector<ScreenRect>& ShownPicture::take_changes(const Framebuffer& fb) {
    const std::uint8_t* now = fb.data();
    const auto row_bytes = static_cast<std::size_t>(kScreenWidth);
    // Bands not drawn in since the last take still hold what it left there: what is shown.
    const std::uint64_t since = version_;
    // Without an earlier take there is no version to compare with, so no band may be skipped.
    const bool all = !taken_;
    version_ = fb.version();
    taken_ = true;
    clusters_.clear();
    rects_.clear();
    for (int band = 0; band < Framebuffer::kBands; ++band) {
        if (!all && fb.band_version(band) <= since) continue;
        for (int y = band * Framebuffer::kBandRows; y < (band + 1) * Framebuffer::kBandRows; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * row_bytes;
            const std::uint8_t* a = &shown_[at];
            const std::uint8_t* b = now + at;
            if (std::memcmp(a, b, row_bytes) == 0) continue;
            // The row's runs of differing words; a few alike between keep a run whole.
            int start = -1, last = -1;
            for (int w = 0; w < kWords; ++w) {
                if (word(a, w) == word(b, w)) continue;
                // The gap is too wide: the run ends at its last differing word and a new one
                // begins here.
                if (start >= 0 && w - last > kJoinWords) {
                    add_run(start, last, y);
                    start = -1;
                }
                if (start < 0) start = w;
                last = w;
            }
            // memcmp found a difference, so a run is open here.
            add_run(start, last, y);
        }
    }
    settle();
    for (const Cluster& c : clusters_) rects_.push_back(tighten(c, fb));
    // Only after all are tightened, since tighten() needs the old picture to compare with.
    for (const ScreenRect& r : rects_) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * row_bytes + r.x;
            std::memcpy(&shown_[at], now + at, static_cast<std::size_t>(r.w));
        }
    }
    return rects_;
}

// Recording the version too lets the next take_changes() skip bands untouched since.
void ShownPicture::take_all(const Framebuffer& fb) {
    std::memcpy(shown_.data(), fb.data(), shown_.size());
    version_ = fb.version();
    taken_ = true;
}

const std::vector<ScreenRect>& ShownPicture::take(const Framebuffer& fb, bool whole) {
    if (!whole) return take_changes(fb);
    take_all(fb);
    rects_.assign(1, kWholeScreen);
    return rects_;
}

}  // namespace pc
