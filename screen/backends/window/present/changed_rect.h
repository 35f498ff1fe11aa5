// What a present has to send: the rectangles of the screen that differ from what the window
// shows, one around each cluster of changes, so that two shapes far apart do not send the
// screen between them. Worked out by comparing the pictures, so it is exact whatever drew what.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/framebuffer.h"

namespace pc {

struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
};
inline constexpr ScreenRect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

// The palette indices the window shows, beside the framebuffer's.
class ShownPicture {
  public:
    // The most rectangles a present sends; clusters beyond are joined to their nearest. Each
    // is a short request to the display: a few dozen cost less than the screen between them.
    static constexpr std::size_t kMostRects = 32;

    ShownPicture();

    // Rectangles that do not overlap and together hold every pixel of `fb` that differs from
    // what is shown, each the smallest around its cluster of changes; from then on it all
    // counts as shown. Empty when nothing differs. Only the columns of the bands drawn in
    // since the last take are compared.
    const std::vector<ScreenRect>& take_changes(const Framebuffer& fb);
    // Everything counts as shown as it is in `fb`.
    void take_all(const Framebuffer& fb);
    // The rectangles a present must send: the whole screen when `whole`, else the changes.
    const std::vector<ScreenRect>& take(const Framebuffer& fb, bool whole);

    // Changes closer than these (in 8-pixel words across, rows down) are one cluster: a
    // rectangle more costs more than the few pixels between them.
    static constexpr int kJoinWords = 4;
    static constexpr int kJoinRows = 8;
    // A cluster grows no taller: the arc of a shape that moved is sent as a few strips that
    // follow it, not as the box around the whole shape.
    static constexpr int kTallestRows = 16;

  private:
    // In words across and rows down, both ends included.
    struct Cluster {
        int left, right, top, bottom;
    };
    void add_run(int left, int right, int y);
    // Joins clusters that overlap, then the nearest until at most kMostRects are left.
    void settle();
    // The pixel-exact rectangle of a settled cluster.
    ScreenRect tighten(const Cluster& c, const Framebuffer& fb) const;

    std::vector<std::uint8_t> shown_;
    std::vector<Cluster> clusters_;
    std::vector<ScreenRect> rects_;
    std::uint64_t version_ = 0;  // of the framebuffer when it was last taken
    bool taken_ = false;         // shown_ holds a take of some framebuffer
};

}  // namespace pc
