#include "backends/window/present/window_presenter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "backends/window/present/changed_rect.h"
#include "backends/window/present/window_pixels.h"
#include "backends/window/present/x11_shm_presenter.h"
#include "backends/window/x11_library.h"

namespace pc {

namespace {

// The rectangle's pixels of `fb` in the colours `argb`, row after row without gaps.
void convert(const Framebuffer& fb, const ScreenRect& r, const std::array<std::uint32_t, 16>& argb,
             std::vector<std::uint32_t>& out) {
    out.resize(static_cast<std::size_t>(r.w) * r.h);
    std::uint32_t* to = out.data();
    for (int y = r.y; y < r.y + r.h; ++y) {
        const std::uint8_t* from = fb.data() + static_cast<std::size_t>(y) * kScreenWidth + r.x;
        for (int x = 0; x < r.w; ++x) *to++ = argb[from[x] & 15];
    }
}

// A graphics processor draws the whole window each present, which costs it next to nothing:
// only the texture's changed rectangles are sent to it.
class RendererPresenter : public WindowPresenter {
  public:
    RendererPresenter(SDL_Renderer* renderer, SDL_Texture* texture)
        : renderer_(renderer), texture_(texture) {}
    ~RendererPresenter() override {
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
    }
    RendererPresenter(const RendererPresenter&) = delete;
    RendererPresenter& operator=(const RendererPresenter&) = delete;

    void present(const Framebuffer& fb, const std::array<std::uint32_t, 16>& argb,
                 bool whole) override {
        whole = whole || stale_;
        const std::vector<ScreenRect>& rects = shown_.take(fb, whole);
        if (rects.empty()) return;
        for (const ScreenRect& r : rects) {
            convert(fb, r, argb, pixels_);
            const SDL_Rect area{r.x, r.y, r.w, r.h};
            SDL_UpdateTexture(texture_, &area, pixels_.data(), r.w * 4);
        }
        stale_ = false;

        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        const Placement p = place(width, height);
        const SDL_Rect target{p.x, p.y, kScreenWidth * p.scale, kScreenHeight * p.scale};
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        SDL_RenderPresent(renderer_);
    }
    void lost() override { stale_ = true; }

  private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    ShownPicture shown_;
    std::vector<std::uint32_t> pixels_;
    bool stale_ = true;  // the texture does not hold the picture
};

// Straight into the window's own surface, scaled here, and only the changed rectangles sent to
// the display.
class SurfacePresenter : public WindowPresenter {
  public:
    explicit SurfacePresenter(SDL_Window* window) : window_(window) {}

    void present(const Framebuffer& fb, const std::array<std::uint32_t, 16>& argb,
                 bool whole) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || surface->format->BytesPerPixel != 4) return;
        // A new surface (the window was resized) holds nothing yet; new colours change all.
        if (surface != surface_ || surface->w != width_ || surface->h != height_ || argb != argb_) {
            surface_ = surface;
            width_ = surface->w;
            height_ = surface->h;
            argb_ = argb;
            for (std::size_t i = 0; i < argb.size(); ++i) {
                colours_[i] = SDL_MapRGB(surface->format, (argb[i] >> 16) & 0xFF,
                                         (argb[i] >> 8) & 0xFF, argb[i] & 0xFF);
            }
            whole = true;
        }
        const std::vector<ScreenRect>& rects = shown_.take(fb, whole);
        if (rects.empty()) return;
        const Placement p = place(surface->w, surface->h);
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        const PixelBuffer out{static_cast<std::uint8_t*>(surface->pixels), surface->pitch,
                              surface->w, surface->h};
        for (const ScreenRect& r : rects) draw_scaled(fb, r, p, colours_, out, row_);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (whole) {
            SDL_UpdateWindowSurface(window_);
            return;
        }
        sent_.clear();
        for (const ScreenRect& r : rects) {
            sent_.push_back(
                {p.x + r.x * p.scale, p.y + r.y * p.scale, r.w * p.scale, r.h * p.scale});
        }
        SDL_UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size()));
    }

  private:
    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;
    int width_ = 0, height_ = 0;
    std::array<std::uint32_t, 16> argb_{};
    std::array<std::uint32_t, 16> colours_{};  // in the surface's format
    ShownPicture shown_;
    std::vector<SDL_Rect> sent_;  // the rectangles in the window's pixels
    std::vector<std::uint32_t> row_;
};

// The OpenGL driver's own name for the renderer's current context, empty when there is none.
std::string gl_renderer_name() {
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

// The GPU's renderer, unless it is OpenGL drawn on the processor.
std::unique_ptr<WindowPresenter> gpu_presenter(SDL_Window* window) {
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) return nullptr;
    SDL_RendererInfo info{};
    const bool gl = SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
                    std::strncmp(info.name, "opengl", 6) == 0;
    SDL_Texture* texture = nullptr;
    if (!(gl && is_software_gl(gl_renderer_name()))) {
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    kScreenWidth, kScreenHeight);
    }
    if (!texture) {
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return std::make_unique<RendererPresenter>(renderer, texture);
}

// Whether the X server offers its clients DRI3, as one that draws with a graphics processor
// does (Xvfb and servers without one do not, and OpenGL on them is drawn on the processor);
// true where that cannot be told. Asked on a connection of its own, through the X libraries
// that SDL has loaded (loading OpenGL to ask it would take longer than the whole start is to
// take), through libxcb where it can: two round trips, where libX11's connection takes eight.
bool offers_dri3(const X11Calls& x) {
    constexpr char kName[] = "DRI3";
    bool dri3 = true;
    if (x.has_xcb()) {
        xcb_connection_t* connection = x.xcb.connect(nullptr, nullptr);
        if (!x.xcb.has_error(connection)) {
            const xcb_query_extension_cookie_t asked =
                x.xcb.query_extension(connection, sizeof kName - 1, kName);
            if (xcb_query_extension_reply_t* reply =
                    x.xcb.query_extension_reply(connection, asked, nullptr)) {
                dri3 = reply->present != 0;
                std::free(reply);
            }
        }
        x.xcb.disconnect(connection);  // a connection that failed too
    } else if (Display* display = x.open_display(nullptr)) {
        int opcode = 0, event = 0, error = 0;
        dri3 = x.query_extension(display, kName, &opcode, &event, &error) != 0;
        x.close_display(display);
    }
    return dri3;
}

}  // namespace

bool is_software_gl(const std::string& renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"}) {
        if (renderer.find(name) != std::string::npos) return true;
    }
    return false;
}

bool gpu_may_draw() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return true;
    const X11Calls* x = x11_calls();
    return !x || offers_dri3(*x);
}

std::unique_ptr<WindowPresenter> make_window_presenter(SDL_Window* window, bool try_gpu,
                                                       std::string& error) {
    if (try_gpu) {
        if (auto gpu = gpu_presenter(window)) return gpu;
    }
    if (auto shared = make_x11_shm_presenter(window)) return shared;
    // The window's surface, kept in the display's memory (XShm on X11): SDL would otherwise
    // stand a renderer behind it again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface && surface->format->BytesPerPixel == 4) {
        return std::make_unique<SurfacePresenter>(window);
    }
    // A display with no surfaces of its own (Wayland): whatever renderer SDL has.
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0)) {
        if (SDL_Texture* texture =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  kScreenWidth, kScreenHeight)) {
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
            return std::make_unique<RendererPresenter>(renderer, texture);
        }
        SDL_DestroyRenderer(renderer);
    }
    error = SDL_GetError();
    return nullptr;
}

}  // namespace pc
