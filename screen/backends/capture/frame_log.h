// What a capture keeps of the pictures while the program runs: each picture that lasted, as the
// rectangle of the screen that changed and the time it was first shown.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/framebuffer.h"

namespace pc {

struct LoggedFrame {
    std::uint64_t at_ms;
    int x, y, width, height;
    std::vector<std::uint8_t> indices;  // width x height, row by row
};

class FrameLog {
  public:
    // The screen is black from time 0 until the first picture.
    FrameLog();

    // The screen `fb` as it stands at `at_ms` (never earlier than the last note): a frame when
    // it differs from the picture before. A second note at the same time replaces the first,
    // which no one could see.
    void note(const Framebuffer& fb, std::uint64_t at_ms);
    const std::vector<LoggedFrame>& frames() const { return frames_; }

  private:
    std::vector<LoggedFrame> frames_;
    std::vector<std::uint8_t> shown_;  // the screen as the frames so far leave it
    std::uint64_t version_ = 0;        // the framebuffer's version at the last note
    bool noted_ = false;
};

}  // namespace pc
