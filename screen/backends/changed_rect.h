// What a present has to send: the rectangle of the screen that differs from what the window
// shows. Worked out by comparing the pictures, so it is exact whatever drew what.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/framebuffer.h"

namespace pc {

struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
};
inline constexpr ScreenRect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

// The palette indices the window shows, beside the framebuffer's.
class ShownPicture {
  public:
    ShownPicture();

    // The smallest rectangle holding every pixel of `fb` that differs from what is shown,
    // which from then on counts as shown; nothing when none differs. Only the bands drawn in
    // since the last take are compared.
    std::optional<ScreenRect> take_changes(const Framebuffer& fb);
    // Everything counts as shown as it is in `fb`.
    void take_all(const Framebuffer& fb);
    // The rectangle a present must send: the whole screen when `whole`, else the changes.
    std::optional<ScreenRect> take(const Framebuffer& fb, bool whole);

  private:
    std::vector<std::uint8_t> shown_;
    std::uint64_t version_ = 0;  // of the framebuffer when it was last taken
    bool taken_ = false;         // shown_ holds a take of some framebuffer
};

}  // namespace pc
