#include "backends/window/display_wait.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "backends/window/stop_signals.h"
#include "backends/window/x11_library.h"

namespace pc {

namespace {

// A program that tests for keys without ever sleeping still hears the display this often.
constexpr auto kLongestDeaf = std::chrono::milliseconds(2);

class X11Wait : public DisplayWait {
  public:
    X11Wait(Display* display, const X11Calls& x) : display_(display), x_(x) {
        fds_[0] = {.fd = ConnectionNumber(display), .events = POLLIN, .revents = 0};
        fds_[1] = {.fd = StopSignals::wake_fd(), .events = POLLIN, .revents = 0};
    }

    bool events_waiting() override {
        // Xlib reads events into its own queue while it waits for a reply (a present's sync):
        // the connection then has nothing more to read, but the events wait all the same.
        if (readable_ || x_.events_queued(display_, QueuedAlready) > 0 ||
            SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
            return true;
        }
        if (FrameClock::now() - checked_ >= kLongestDeaf) look(0);
        return readable_;
    }

    void pumped() override { readable_ = false; }

    void sleep_until(FrameClock::time_point until) override {
        if (events_waiting()) return;
        // What SDL asked of the display since the last flush may still sit in Xlib's buffer.
        // The flush also reads the connection: events it reads would not end the sleep.
        if (asked_since_flush(x_, display_)) {
            flush_display(x_, display_);
            if (x_.events_queued(display_, QueuedAlready) > 0) {
                readable_ = true;
                return;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - FrameClock::now());
        look(std::max<std::int64_t>(left.count(), 0));
    }

  private:
    // Polls the connection for `ns` at most.
    void look(std::int64_t ns) {
        const timespec wait{.tv_sec = static_cast<time_t>(ns / 1'000'000'000),
                            .tv_nsec = static_cast<long>(ns % 1'000'000'000)};
        const nfds_t count = fds_[1].fd >= 0 ? 2 : 1;
        int got = ppoll(fds_.data(), count, &wait, nullptr);
        checked_ = FrameClock::now();
        // An error or a broken connection is for SDL to meet and report.
        if (got < 0 && errno != EINTR) readable_ = true;
        if (got > 0 && fds_[0].revents != 0) readable_ = true;
    }

    Display* display_;
    X11Calls x_;
    std::array<pollfd, 2> fds_{};
    bool readable_ = true;  // until SDL has been asked once
    FrameClock::time_point checked_{};
};

}  // namespace

std::unique_ptr<DisplayWait> DisplayWait::make(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    const X11Calls* x = x11_calls();
    if (!x || !info.info.x11.display) return nullptr;
    return std::make_unique<X11Wait>(info.info.x11.display, *x);
}

}  // namespace pc
