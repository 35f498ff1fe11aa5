#include "backends/window/present/x11_shm_presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <thread>
#include <vector>

#include "backends/window/present/changed_rect.h"
#include "backends/window/present/window_pixels.h"

// Last: the X headers define macros (None, Status, True) that no other header expects.
#include <SDL_syswm.h>

#include "backends/window/x11_library.h"

namespace pc {

namespace {

// An attach that the display refuses comes back as an error, asynchronously.
bool attach_refused = false;
int note_refusal(Display*, XErrorEvent*) {
    attach_refused = true;
    return 0;
}

// An 8-bit channel's place in a pixel; nothing for any other mask.
std::optional<int> channel_shift(unsigned long mask) {
    if (std::popcount(mask) != 8 || (mask >> std::countr_zero(mask)) != 0xFF) return std::nullopt;
    return std::countr_zero(mask);
}

// Each page of `bytes` at `memory` written once: the system gives new memory a page at a time,
// at its first touch.
void touch(char* memory, std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (std::size_t at = 0; at < bytes; at += page) static_cast<volatile char*>(memory)[at] = 0;
}

class X11ShmPresenter : public WindowPresenter {
  public:
    X11ShmPresenter(SDL_Window* window, Display* display, ::Window xwindow, const X11Calls& x,
                    const XWindowAttributes& attributes, int red, int green, int blue)
        : window_(window),
          display_(display),
          xwindow_(xwindow),
          x_(x),
          visual_(attributes.visual),
          depth_(attributes.depth),
          red_(red),
          green_(green),
          blue_(blue) {
        // A 32-bit deep window takes the bits beside the colours as its opacity.
        const unsigned long colour_bits = attributes.visual->red_mask |
                                          attributes.visual->green_mask |
                                          attributes.visual->blue_mask;
        opaque_ = depth_ == 32 ? ~static_cast<std::uint32_t>(colour_bits) : 0;
        gc_ = x_.create_gc(display_, xwindow_, 0, nullptr);
    }
    ~X11ShmPresenter() override {
        release();
        if (gc_) x_.free_gc(display_, gc_);
    }
    X11ShmPresenter(const X11ShmPresenter&) = delete;
    X11ShmPresenter& operator=(const X11ShmPresenter&) = delete;

    bool usable() const { return gc_ != nullptr; }

    // The shared image at the window's size; false when the display refuses it. Where `aside`,
    // its memory is touched by a thread of its own until the first present: the first touch
    // of a whole window's pages costs as much as drawing it twice over (one to several ms),
    // and the window is still to be shown meanwhile.
    bool make_image(int width, int height, bool aside) {
        release();
        XImage* image =
            x_.shm_create_image(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                                &shm_, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!image) return false;
        const int native = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        if (image->bits_per_pixel != 32 || image->byte_order != native) {
            XDestroyImage(image);
            return false;
        }
        shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height,
                            IPC_CREAT | 0600);
        if (shm_.shmid < 0) {
            XDestroyImage(image);
            return false;
        }
        shm_.shmaddr = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        if (shm_.shmaddr == reinterpret_cast<char*>(-1)) {
            shmctl(shm_.shmid, IPC_RMID, nullptr);
            XDestroyImage(image);
            return false;
        }
        shm_.readOnly = False;
        image->data = shm_.shmaddr;
        if (aside) {
            toucher_ = std::thread(touch, shm_.shmaddr,
                                   static_cast<std::size_t>(image->bytes_per_line) * height);
        }
        attach_refused = false;
        auto previous = x_.set_error_handler(&note_refusal);
        const bool attached = x_.shm_attach(display_, &shm_) != 0;
        x_.sync(display_, False);
        x_.set_error_handler(previous);
        // Freed by the system once both sides have let go of it.
        shmctl(shm_.shmid, IPC_RMID, nullptr);
        if (!attached || attach_refused) {
            if (toucher_.joinable()) toucher_.join();
            shmdt(shm_.shmaddr);
            image->data = nullptr;
            XDestroyImage(image);
            return false;
        }
        image_ = image;
        return true;
    }

    void present(const Framebuffer& fb, const std::array<std::uint32_t, 16>& argb,
                 bool whole) override {
        int width = 0, height = 0;
        SDL_GetWindowSizeInPixels(window_, &width, &height);
        if (width <= 0 || height <= 0) return;
        if (!image_ || image_->width != width || image_->height != height) {
            // Tried again at the next present when the display refuses it now.
            if (!make_image(width, height, false)) return;
            whole = true;
        }
        if (toucher_.joinable()) toucher_.join();
        if (argb != argb_) {
            argb_ = argb;
            for (std::size_t i = 0; i < argb.size(); ++i) {
                colours_[i] = opaque_ | ((argb[i] >> 16) & 0xFF) << red_ |
                              ((argb[i] >> 8) & 0xFF) << green_ | (argb[i] & 0xFF) << blue_;
            }
            whole = true;
        }
        const std::vector<ScreenRect>& rects = shown_.take(fb, whole);
        if (rects.empty()) return;
        const Placement p = place(width, height);
        const PixelBuffer out{reinterpret_cast<std::uint8_t*>(image_->data), image_->bytes_per_line,
                              width, height};
        if (whole) {
            // Black around the picture; the picture's own pixels are drawn once, below.
            const int top = std::clamp(p.y, 0, height);
            const int bottom = std::clamp(p.y + kScreenHeight * p.scale, top, height);
            const int left = std::clamp(p.x, 0, width);
            const int right = std::clamp(p.x + kScreenWidth * p.scale, left, width);
            for (int y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(
                    out.pixels + static_cast<std::ptrdiff_t>(y) * out.pitch);
                if (y < top || y >= bottom) {
                    std::fill_n(row, width, opaque_);
                } else {
                    std::fill(row, row + left, opaque_);
                    std::fill(row + right, row + width, opaque_);
                }
            }
        }
        for (const ScreenRect& r : rects) draw_scaled(fb, r, p, colours_, out, row_);
        if (whole) {
            put(0, 0, width, height);
        } else {
            for (const ScreenRect& r : rects) {
                const int left = std::max(0, p.x + r.x * p.scale);
                const int top = std::max(0, p.y + r.y * p.scale);
                const int right = std::min(width, p.x + (r.x + r.w) * p.scale);
                const int bottom = std::min(height, p.y + (r.y + r.h) * p.scale);
                if (left < right && top < bottom) put(left, top, right - left, bottom - top);
            }
        }
        // Sent at once; the display's answer is not waited for. What it has not read yet of
        // this picture when the next is written there, it shows of the next, which the next
        // present sends as well.
        flush_display(x_, display_);
    }

  private:
    void put(int x, int y, int w, int h) {
        x_.shm_put_image(display_, xwindow_, gc_, image_, x, y, x, y, static_cast<unsigned>(w),
                         static_cast<unsigned>(h), False);
    }
    void release() {
        if (toucher_.joinable()) toucher_.join();
        if (!image_) return;
        // The display lets go of the memory before the program does.
        x_.shm_detach(display_, &shm_);
        x_.sync(display_, False);
        shmdt(shm_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
    }

    SDL_Window* window_;
    Display* display_;
    ::Window xwindow_;
    X11Calls x_;
    Visual* visual_;
    int depth_;
    int red_, green_, blue_;  // each channel's shift
    std::uint32_t opaque_ = 0;
    GC gc_ = nullptr;
    XShmSegmentInfo shm_{};
    XImage* image_ = nullptr;
    std::thread toucher_;  // of the image's memory, until the first present
    std::array<std::uint32_t, 16> argb_{};
    std::array<std::uint32_t, 16> colours_{};  // in the window's pixels
    ShownPicture shown_;
    std::vector<std::uint32_t> row_;
};

}  // namespace

std::unique_ptr<WindowPresenter> make_x11_shm_presenter(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    const X11Calls* x = x11_calls();
    Display* display = info.info.x11.display;
    if (!x || !x->has_shm() || !display || !x->shm_query(display)) return nullptr;
    XWindowAttributes attributes{};
    // SDL gives a direct-colour window a colour map that passes each channel through, as it
    // writes its own surface's pixels.
    if (!x->get_attributes(display, info.info.x11.window, &attributes) || !attributes.visual ||
        (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
        return nullptr;
    }
    const std::optional<int> red = channel_shift(attributes.visual->red_mask);
    const std::optional<int> green = channel_shift(attributes.visual->green_mask);
    const std::optional<int> blue = channel_shift(attributes.visual->blue_mask);
    if (!red || !green || !blue) return nullptr;
    auto presenter = std::make_unique<X11ShmPresenter>(window, display, info.info.x11.window, *x,
                                                       attributes, *red, *green, *blue);
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    if (!presenter->usable() || width <= 0 || height <= 0 ||
        !presenter->make_image(width, height, true)) {
        return nullptr;
    }
    return presenter;
}

}  // namespace pc
