// What a present has to send: the rectangle of the screen that differs from what the window
// shows. Worked out by comparing the pictures, so it is exact whatever drew what.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pc {

struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The palette indices the window shows, beside the framebuffer's.
class ShownPicture {
  public:
    ShownPicture();

    // The smallest rectangle holding every pixel of `now` (640 x 480 indices) that differs
    // from what is shown, which from then on counts as shown; nothing when none differs.
    std::optional<ScreenRect> take_changes(const std::uint8_t* now);
    // Everything counts as shown as it is in `now`.
    void take_all(const std::uint8_t* now);

  private:
    std::vector<std::uint8_t> shown_;
};

}  // namespace pc
