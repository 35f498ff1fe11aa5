/*
 * Keeps a run's pictures as the rectangles that changed, each with its time. shown_ holds the
 * screen as last logged; note() compares the new screen with it, cuts out the box that differs and
 * brings shown_ up to date. Pasting the frames in order therefore rebuilds every logged screen.
 */
#include "backends/capture/frame_log.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

constexpr std::size_t kPixels = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;

// Edges are inclusive. The defaults make an empty box that add() can grow from, since any real
// edge wins the min or max.
struct Box {
    int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
    bool empty() const { return right < left; }
    void add(const Box& other) {
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
    }
};

// The box around the pixels of `now` that differ from `before`.
Box changed_box(const std::uint8_t* before, const std::uint8_t* now) {
    Box box;
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
        if (std::memcmp(before + row, now + row, kScreenWidth) == 0) continue;
        // The rows are known to differ, so both scans stop inside the row without a bounds check.
        int first = 0;
        while (before[row + first] == now[row + first]) ++first;
        int last = kScreenWidth - 1;
        while (before[row + last] == now[row + last]) --last;
        // Must come before `right` is set below, which ends the box being empty.
        if (box.empty()) box.top = y;
        box.bottom = y;
        box.left = std::min(box.left, first);
        box.right = std::max(box.right, last);
    }
    return box;
}

// Inclusive edges need the + 1: left 3 and right 5 make a width of 3. The box must not be empty.
LoggedFrame cut(const std::uint8_t* screen, const Box& box, std::uint64_t at_ms) {
    LoggedFrame frame{at_ms, box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1,
                      {}};
    frame.indices.resize(static_cast<std::size_t>(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(frame.indices.data() + static_cast<std::size_t>(y) * frame.width,
                    screen + static_cast<std::size_t>(frame.y + y) * kScreenWidth + frame.x,
                    static_cast<std::size_t>(frame.width));
    }
    return frame;
}

}  // namespace

// A full screen of index 0 at time 0 starts the log, so frames_.back() always exists.
FrameLog::FrameLog() : shown_(kPixels, 0) {
    frames_.push_back(cut(shown_.data(), Box{0, 0, kScreenWidth - 1, kScreenHeight - 1}, 0));
}

void FrameLog::note(const Framebuffer& fb, std::uint64_t at_ms) {
    // An unchanged version spares comparing the pixels; noted_ lets the first call through, when
    // version_ has nothing to say yet.
    if (noted_ && fb.version() == version_) return;
    noted_ = true;
    version_ = fb.version();
    Box box = changed_box(shown_.data(), fb.data());
    if (box.empty()) return;
    LoggedFrame& last = frames_.back();
    if (last.at_ms == at_ms) {
        // The picture before showed for no time: this one takes its place and its rectangle.
        box.add(Box{last.x, last.y, last.x + last.width - 1, last.y + last.height - 1});
        // `last` refers to this element, so its rectangle is merged first. Columns 0 to 9 and then
        // 20 to 29 in the same millisecond become one frame of 0 to 29.
        frames_.pop_back();
    }
    std::memcpy(shown_.data(), fb.data(), kPixels);
    frames_.push_back(cut(shown_.data(), box, at_ms));
}

}  // namespace pc
