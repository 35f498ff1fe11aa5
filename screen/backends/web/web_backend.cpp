// The PC in a browser page: the screen on the page's canvas, the keys of the page's keyboard
// events, the speaker through WebAudio, and the page's clock. Every wait hands the thread back to
// the browser (ASYNCIFY) until its deadline, a key or a stop, so a program that waits costs the
// tab nothing. The page's side of each call is the `host` object of web/host.js.
#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "backends/backend.h"
#include "backends/web/web_keys.h"
#include "settings/settings.h"

namespace pc {

// clang-format off
EM_JS(void, page_started, (const char* title, int volume), {
    Module.host.started(UTF8ToString(title), volume);
});
EM_JS(double, page_now, (), { return Module.host.now(); });
EM_ASYNC_JS(void, page_wait, (double deadline_ms, int for_key), {
    await Module.host.wait(deadline_ms, for_key !== 0);
});
EM_ASYNC_JS(void, page_yield, (), { await Module.host.yieldNow(); });
EM_JS(int, page_stop_asked, (), { return Module.host.stopAsked() ? 1 : 0; });
// The oldest key press not yet taken: its code and key into the buffers, its modifiers as the
// result (1 Ctrl, 2 Alt, 4 Shift); -1 when none is left.
EM_JS(int, page_next_key, (char* code, int code_size, char* key, int key_size), {
    const press = Module.host.nextKey();
    if (!press) return -1;
    stringToUTF8(press.code, code, code_size);
    stringToUTF8(press.key, key, key_size);
    return (press.ctrl ? 1 : 0) | (press.alt ? 2 : 0) | (press.shift ? 4 : 0);
});
EM_JS(void, page_keys_taken, (const std::uint8_t* codes, int count), {
    Module.host.keysTaken(Array.from(HEAPU8.subarray(codes, codes + count)));
});
// The picture to show at the next animation frame, when it differs from the one shown.
EM_JS(void, page_frame, (const std::uint8_t* indices, const std::uint8_t* rgb, double version), {
    Module.host.frame(indices, rgb, version);
});
// The picture is shown now: its memory is about to go.
EM_JS(void, page_frame_final, (), { Module.host.frameFinal(); });
EM_JS(void, page_tone, (double at_ms, int hz), { Module.host.tone(at_ms, hz); });
// clang-format on

namespace {

// Longest that a program may test for keys without waiting before the page gets a turn: a
// loop that only asks kbhit would otherwise freeze the tab and never see a key.
constexpr double kLongestBusyMs = 50;

class WebBackend : public Backend {
  public:
    WebBackend(const Settings& settings, const Framebuffer& fb, KeyQueue& keys)
        : fb_(fb), keys_(keys) {
        page_started(settings.title.c_str(), settings.volume);
        graphics_opened(kStandardPalette);
        last_turn_ms_ = page_now();
    }
    ~WebBackend() override { page_frame_final(); }
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    std::uint64_t now_ms() override { return static_cast<std::uint64_t>(page_now()); }

    void wait_until(std::uint64_t deadline_ms, std::uint64_t) override {
        for (;;) {
            take_keys();
            if (now_ms() >= deadline_ms) return;
            wait(static_cast<double>(deadline_ms), false);
        }
    }

    void poll() override {
        take_keys();
        if (keys_.empty() && page_now() - last_turn_ms_ >= kLongestBusyMs) {
            page_yield();
            last_turn_ms_ = page_now();
            take_keys();
        }
    }

    void wait_for_key() override {
        for (;;) {
            take_keys();
            if (!keys_.empty()) return;
            wait(INFINITY, true);
        }
    }

    void set_tone(int hz) override { page_tone(page_now(), hz); }

    void graphics_opened(const std::array<Rgb, 16>& palette) override {
        for (std::size_t i = 0; i < palette.size(); ++i) {
            rgb_[3 * i] = palette[i].r;
            rgb_[3 * i + 1] = palette[i].g;
            rgb_[3 * i + 2] = palette[i].b;
        }
        ++palette_changes_;
    }
    void graphics_closed() override {}

  private:
    void wait(double deadline_ms, bool for_key) {
        show();
        page_wait(deadline_ms, for_key ? 1 : 0);
        last_turn_ms_ = page_now();
    }

    // Keys pressed since the last look join the queue; a stop asked for ends the program as
    // closing the window does.
    void take_keys() {
        if (page_stop_asked()) throw ProgramEnd{0, ""};
        char code[32];
        char key[32];
        for (int mods; (mods = page_next_key(code, sizeof code, key, sizeof key)) >= 0;) {
            const std::size_t before = keys_.size();
            translate_web_key({code, key, (mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0},
                              keys_);
            if (keys_.size() > before) {
                taken_.assign(keys_.begin() + static_cast<long>(before), keys_.end());
                page_keys_taken(taken_.data(), static_cast<int>(taken_.size()));
            }
        }
        show();
    }

    // The page shows the framebuffer at its next animation frame when it has changed.
    void show() {
        // The palette's changes count too: a new palette is a new picture.
        const double version = static_cast<double>(fb_.version()) +
                               static_cast<double>(palette_changes_) * kPaletteStep;
        if (version == shown_version_) return;
        shown_version_ = version;
        page_frame(fb_.data(), rgb_.data(), version);
    }

    static constexpr double kPaletteStep = 4294967296.0;

    const Framebuffer& fb_;
    KeyQueue& keys_;
    std::array<std::uint8_t, 48> rgb_{};
    std::uint64_t palette_changes_ = 0;
    double shown_version_ = -1;
    double last_turn_ms_ = 0;
    std::vector<std::uint8_t> taken_;
};

}  // namespace

std::unique_ptr<Backend> make_window_backend(const Settings& settings, const Framebuffer& fb,
                                             KeyQueue& keys) {
    return std::make_unique<WebBackend>(settings, fb, keys);
}

}  // namespace pc
