// The PC in a window: the screen scaled up sharply, the keyboard, the speaker on the sound
// device, and real time. Every wait sleeps in the window's event queue until its deadline or
// the next event, so a key acts at once and a program waiting for one uses next to no CPU; a
// delay shorter than a refresh in which nothing can be shown ends at once, its time owed, and
// the program's clock stands at its end meanwhile. Pictures are shown while the program waits,
// each at the first refresh after its time; a key that comes during a delay ends it a refresh
// early at most.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/backend.h"
#include "backends/input/session_input.h"
#include "backends/window/display_wait.h"
#include "backends/window/frame_pacing.h"
#include "backends/window/key_map.h"
#include "backends/window/live_capture.h"
#include "backends/window/present/window_presenter.h"
#include "backends/window/screenshot.h"
#include "backends/window/sdl_session.h"
#include "backends/window/sound/window_speaker.h"
#include "backends/window/stop_signals.h"
#include "backends/window/window_fit.h"
#include "backends/window/window_icon.h"
#include "formats/png.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace pc {

namespace {

using Clock = FrameClock;

// The frame a window manager commonly puts around a window: a title bar and thin edges, taken
// until the window is shown and its own frame can be read.
constexpr Frame kCommonFrame{.top = 32, .left = 4, .bottom = 4, .right = 4};
constexpr int kFallbackRefreshHz = 60;

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};

class WindowBackend : public Backend {
  public:
    WindowBackend(const Settings& settings, const Framebuffer& fb, KeyQueue& keys);

    std::uint64_t now_ms() override;
    void wait_until(std::uint64_t deadline_ms, std::uint64_t length_ms) override;
    void poll() override;
    void wait_for_key() override;
    void set_tone(int hz) override;
    void graphics_opened(const std::array<Rgb, 16>& palette) override;
    void graphics_closed() override {}
    bool shows_icon() const override { return true; }
    void set_icon(std::function<std::vector<IconImage>()> draw) override;
    void run_ended(bool whole) override;

  private:
    void open_window();
    // Where the window fits on the display it opens on, with `frame` around it, at most at
    // `kept` (0: as large as fits).
    Placement placement(const Frame& frame, int kept) const;
    // Once shown, the window moved and lowered to fit inside its actual frame.
    void fit_to_frame();
    void read_refresh_rate();
    // Every event already queued.
    void handle_pending();
    // Waits until `deadline`, showing the picture when it is due; where `may_owe`, ends at once
    // when nothing can be shown before the deadline, the time owed; where `key_ends`, a key
    // that comes meanwhile ends it a refresh early at most, the rest owed.
    void sleep_until(Clock::time_point deadline, bool may_owe, bool key_ends);
    // The program's clock stands at `deadline` until the host's reaches it.
    void owe(Clock::time_point deadline);
    // Waits out the time that a delay owes, before the program acts on the world again.
    void pay_owed();
    // Whether a delay's time is still owed at `now`; forgotten once the host's clock is there.
    bool owing(Clock::time_point now);
    // Sleeps until the next event, which is handled, or until `until` (forever when unset).
    void wait_event(std::optional<Clock::time_point> until);
    // Throws ProgramEnd when the window is closed or the program is told to stop.
    void handle(const SDL_Event& event);
    // A picture that the window does not show yet.
    bool frame_waiting() const;
    // When the waiting picture is to be shown by a wait that ends at `deadline` (none: a key
    // wait); nothing when no picture waits.
    std::optional<Clock::time_point> next_frame(Clock::time_point now,
                                                std::optional<Clock::time_point> deadline);
    void present();
    // The first picture, when it is due, before the window's first events are read: reading them
    // waits on the display's answers (the focus, the keyboard's state), a millisecond and more.
    void present_first(std::optional<Clock::time_point> deadline);
    // Once the window's first picture is on the display and the program waits: the window
    // fitted to its frame, and its icon. Gives when to come back for it, where it is not time yet.
    std::optional<Clock::time_point> settle(Clock::time_point now);
    void toggle_full_screen();
    // A play-back's shot `name` in DORVALEN_SHOTS, or (no name) Ctrl+F5's picture; gives the
    // name of the picture saved, or empty.
    std::string take_shot(const std::string& name);
    // The window's scale in the desktop's units, as the player left it.
    int window_scale();

    const Framebuffer& fb_;
    KeyQueue& keys_;
    std::string title_;
    Clock::time_point start_;
    KeyTranslator translator_;
    std::array<Rgb, 16> palette_;
    std::array<std::uint32_t, 16> argb_{};
    std::optional<std::filesystem::path> shots_dir_;
    std::filesystem::path settings_file_;
    // Before the window, so that a recording that cannot be written ends the run first.
    SessionInput input_;

    // Before SDL starts, so that SDL installs no signal handlers of its own, and until after
    // SDL has ended, so that a stop stuck anywhere in the window's end still ends.
    StopSignals stop_signals_;
    SdlSession session_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    // After the window in the members' order: it ends first.
    std::unique_ptr<WindowPresenter> presenter_;
    std::unique_ptr<DisplayWait> display_wait_;  // none: SDL's own waits
    // Opened at the first tone.
    WindowSpeaker speaker_;
    // Ctrl+F6's and Ctrl+Alt+F5's.
    LiveCaptures captures_;

    std::uint64_t shown_version_ = 0;  // of the framebuffer when it was last presented
    bool colours_changed_ = true;      // since the last present
    bool redraw_ = true;               // the window lost its picture (exposed, resized)
    bool minimized_ = false;
    // A recorded or played-back session keeps its delays whole, on the host's clock.
    bool may_owe_ = true;
    // The end of a delay that ended at once: the program's clock stands there meanwhile.
    std::optional<Clock::time_point> owed_;
    // The program's clock when the waiting picture was drawn, where that ran ahead of the host's:
    // not shown before.
    Clock::time_point drawn_at_{};
    // The picture as the program's last key test saw it: one that stands from one test to the
    // next is what a program that only tests for keys shows.
    std::pair<std::uint64_t, std::uint64_t> tested_picture_{};
    std::uint64_t palette_serial_ = 0;
    FramePace pace_{.present_cost = std::chrono::milliseconds(2)};
    std::optional<Clock::time_point> waiting_since_;  // of the picture not shown yet
    bool presented_ = false;                          // a picture at least
    // Both wait until a refresh after the first picture, which they would hold back: moving the
    // window waits for the display's answers, some milliseconds (more where a window manager
    // moves it), and the display takes the icon's large images (some 10 ms) before it shows
    // what was sent after them.
    Clock::time_point settle_at_{};
    bool fitted_ = false;
    std::function<std::vector<IconImage>()> icon_;

    bool full_screen_ = false;
    SDL_Rect windowed_{};  // where the window was before full screen
    int scale_ = 0;        // the window's scale as last kept or set
};

WindowBackend::WindowBackend(const Settings& settings, const Framebuffer& fb, KeyQueue& keys)
    : fb_(fb),
      keys_(keys),
      title_(settings.title),
      start_(Clock::now()),
      palette_(kStandardPalette),
      shots_dir_(settings.shots_dir),
      settings_file_(settings.settings_file),
      input_(settings, keys, [this](const std::string& name) { return take_shot(name); }),
      session_(title_),
      speaker_(title_, settings.volume),
      captures_(title_, settings.volume, settings.capture_scale) {
    may_owe_ = !settings.record_file && !settings.input_script;
    stop_signals_.start_watcher();
    graphics_opened(palette_);
    scale_ = settings.scale;
    full_screen_ = settings.full_screen;
    open_window();
}

Placement WindowBackend::placement(const Frame& frame, int kept) const {
    const int display = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_.get())) : 0;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 &&
        SDL_GetDisplayBounds(display, &usable) != 0) {
        usable = {0, 0, kScreenWidth * std::max(1, kept), kScreenHeight * std::max(1, kept)};
    }
    return fit_window({usable.x, usable.y, usable.w, usable.h}, frame, kept, kScreenWidth,
                      kScreenHeight);
}

void WindowBackend::open_window() {
    // Sizes are in the desktop's own units; a high-DPI display then gets more pixels for each
    // of them, all sharp. A kept scale too large for this display is lowered for this run only:
    // the settings file keeps it for a larger one.
    const Placement place = placement(kCommonFrame, scale_);
    scale_ = place.scale;
    // Alt+Enter brings back the window as it would have opened.
    windowed_ = {place.inside.x, place.inside.y, place.inside.w, place.inside.h};
    // Made for OpenGL from the start where OpenGL may be used, so that a renderer on it does
    // not make SDL build the window anew; hidden until it can be drawn in, so that it is
    // mapped once.
    const bool gpu = gpu_may_draw();
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN |
                         (full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    for (Uint32 extra : {gpu ? Uint32{SDL_WINDOW_OPENGL} : Uint32{0}, Uint32{0}}) {
        window_.reset(SDL_CreateWindow(title_.c_str(), windowed_.x, windowed_.y, windowed_.w,
                                       windowed_.h, flags | extra));
        if (window_) break;
    }
    if (!window_) no_window(SDL_GetError());
    std::string error;
    presenter_ = make_window_presenter(window_.get(), gpu, error);
    if (!presenter_) no_window(error);
    // Shown once it has its minimum size, so that no window manager ever sees it without.
    SDL_SetWindowMinimumSize(window_.get(), kScreenWidth, kScreenHeight);
    SDL_ShowWindow(window_.get());
    read_refresh_rate();

    // Nothing here uses the mouse; its events would only wake the waits.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                        SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_TEXTEDITING}) {
        SDL_EventState(type, SDL_IGNORE);
    }
    SDL_StartTextInput();
    display_wait_ = DisplayWait::make(window_.get());
}

void WindowBackend::fit_to_frame() {
    Frame frame;
    if (SDL_GetWindowBordersSize(window_.get(), &frame.top, &frame.left, &frame.bottom,
                                 &frame.right) != 0) {
        return;  // the common frame stays the guess
    }
    // Never larger than it opened: only a frame larger than the guess lowers it.
    const Placement place = placement(frame, scale_);
    scale_ = place.scale;
    const SDL_Rect want{place.inside.x, place.inside.y, place.inside.w, place.inside.h};
    if (want.w != windowed_.w || want.h != windowed_.h) {
        SDL_SetWindowSize(window_.get(), want.w, want.h);
    }
    // Always: a window made before its frame was known may have been put frame and all where
    // its inside was meant to be.
    SDL_SetWindowPosition(window_.get(), want.x, want.y);
    windowed_ = want;
}

void WindowBackend::read_refresh_rate() {
    SDL_DisplayMode mode{};
    int hz = kFallbackRefreshHz;
    int display = SDL_GetWindowDisplayIndex(window_.get());
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        hz = mode.refresh_rate;
    }
    pace_.refresh = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / hz;
}

std::uint64_t WindowBackend::now_ms() {
    Clock::time_point now = Clock::now();
    if (owed_) now = std::max(now, *owed_);
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count());
}

void WindowBackend::wait_until(std::uint64_t deadline_ms, std::uint64_t length_ms) {
    const Clock::time_point deadline = start_ + std::chrono::milliseconds(deadline_ms);
    captures_.picture(fb_, now_ms());
    input_.begin(Recorder::Call::Delay, now_ms(), length_ms);
    // A delay after one that ended at once may end at once too, where no picture can be shown
    // before its end either: the program is never more than a refresh ahead of the host's
    // clock, and wakes once a refresh in an animation that draws faster.
    owed_.reset();
    sleep_until(deadline, may_owe_, may_owe_);
    input_.end(now_ms());
}

void WindowBackend::sleep_until(Clock::time_point deadline, bool may_owe, bool key_ends) {
    present_first(deadline);
    for (;;) {
        handle_pending();
        Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> frame = next_frame(now, deadline);
        if (frame && *frame <= now) {
            present();
            continue;
        }
        if (now >= deadline) break;
        if (may_owe && may_owe_delay(pace_, frame, now, deadline)) {
            owe(deadline);
            break;
        }
        Clock::time_point until = frame ? std::min(*frame, deadline) : deadline;
        // A key the program has not read yet: it reads it a refresh sooner, never later.
        if (key_ends && !keys_.empty()) {
            const Clock::time_point end = key_ends_delay(pace_, deadline);
            if (now >= end) {
                owe(deadline);
                break;
            }
            until = std::min(until, end);
        }
        wait_event(until);
    }
}

void WindowBackend::owe(Clock::time_point deadline) {
    owed_ = deadline;
    drawn_at_ = deadline;
}

void WindowBackend::pay_owed() {
    if (!owed_) return;
    const Clock::time_point deadline = *owed_;
    owed_.reset();
    sleep_until(deadline, false, false);
}

bool WindowBackend::owing(Clock::time_point now) {
    if (owed_ && now >= *owed_) owed_.reset();
    return owed_.has_value();
}

void WindowBackend::set_tone(int hz) {
    // A tone starts at the time the program has reached, as the sound log has it; a capture
    // places it there, however late the wait for that time ends.
    const std::uint64_t at = now_ms();
    pay_owed();
    speaker_.set_tone(hz);
    captures_.tone(at, hz);
}

void WindowBackend::poll() {
    // Keys are tested at once even while a delay is owed: one that comes meanwhile waits for
    // the next test, less than a refresh later.
    captures_.picture(fb_, now_ms());
    input_.begin(Recorder::Call::KeyTest, now_ms());
    handle_pending();
    input_.end(now_ms());
    Clock::time_point now = Clock::now();
    owing(now);
    // A program draws a state between its waits, and may test for a key halfway: a picture
    // that changed since the last test is not shown yet (its next wait shows it), unless the
    // program has drawn without waiting for longer than a quick animation's frame.
    const std::pair<std::uint64_t, std::uint64_t> picture{fb_.version(), palette_serial_};
    const bool stands = picture == tested_picture_;
    tested_picture_ = picture;
    // A test for a key is meant to be quick: a present that takes longer waits for the
    // program's next delay, unless the picture has waited too long already.
    std::optional<Clock::time_point> frame = next_frame(now, now + std::chrono::milliseconds(1));
    if (!frame || *frame > now) return;
    if (stands || now - *waiting_since_ >= kLongestFrameWait) present();
}

void WindowBackend::wait_for_key() {
    pay_owed();
    captures_.picture(fb_, now_ms());
    input_.begin(Recorder::Call::KeyWait, now_ms());
    present_first(std::nullopt);
    for (;;) {
        handle_pending();
        if (!keys_.empty()) break;
        Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> frame = next_frame(now, std::nullopt);
        if (frame && *frame <= now) {
            present();
            continue;
        }
        // A play-back types its next key at the pace it was recorded at.
        std::optional<Clock::time_point> until = frame;
        if (std::optional<std::uint64_t> due = input_.next_due_ms()) {
            Clock::time_point at = start_ + std::chrono::milliseconds(*due);
            until = until ? std::min(*until, at) : at;
        }
        wait_event(until);
    }
    input_.end(now_ms());
}

void WindowBackend::graphics_opened(const std::array<Rgb, 16>& palette) {
    palette_ = palette;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        argb_[i] = 0xFF000000u | static_cast<std::uint32_t>(palette[i].r) << 16 |
                   static_cast<std::uint32_t>(palette[i].g) << 8 | palette[i].b;
    }
    colours_changed_ = true;
    ++palette_serial_;
    captures_.set_palette(palette);
}

void WindowBackend::run_ended(bool /*whole*/) {
    // A capture of a run cut short still shows what the player saw until then.
    captures_.finish(fb_, now_ms());
}

void WindowBackend::handle_pending() {
    if (StopSignals::requested()) throw ProgramEnd{0, ""};
    if (!display_wait_ || display_wait_->events_waiting()) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event);
        if (display_wait_) display_wait_->pumped();
    }
    input_.release(now_ms());
}

void WindowBackend::wait_event(std::optional<Clock::time_point> until) {
    if (std::optional<Clock::time_point> at = settle(Clock::now())) {
        until = until ? std::min(*until, *at) : *at;
    }
    SDL_Event event;
    if (!until) {
        if (SDL_WaitEvent(&event)) handle(event);
        return;
    }
    if (display_wait_) {
        display_wait_->sleep_until(*until);
        return;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*until - Clock::now());
    if (left.count() >= 1) {
        if (SDL_WaitEventTimeout(&event, static_cast<int>(left.count()))) handle(event);
    } else {
        // The queue's timeout counts whole milliseconds; the last fraction is slept exactly.
        std::this_thread::sleep_until(*until);
    }
}

void WindowBackend::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            throw ProgramEnd{0, ""};
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    throw ProgramEnd{0, ""};
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    minimized_ = true;
                    break;
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    read_refresh_rate();
                    redraw_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    minimized_ = false;
                    redraw_ = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    redraw_ = true;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    redraw_ = true;
                    if (!full_screen_ && window_scale() != scale_) {
                        scale_ = window_scale();
                        keep_setting(settings_file_, "scale", std::to_string(scale_));
                    }
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            if (presenter_) presenter_->lost();
            redraw_ = true;
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            // The window's own keys; the program never sees them.
            if ((key.mod & KMOD_ALT) &&
                (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER)) {
                if (!event.key.repeat) toggle_full_screen();
                break;
            }
            // Ctrl+Alt+F5, or Ctrl+Shift+F5 where the desktop keeps Ctrl+Alt+F5 for switching
            // consoles, as X servers do by default.
            if ((key.mod & KMOD_CTRL) && (key.mod & (KMOD_ALT | KMOD_SHIFT)) &&
                key.scancode == SDL_SCANCODE_F5) {
                if (!event.key.repeat) captures_.toggle_video(fb_, now_ms());
                break;
            }
            if ((key.mod & KMOD_CTRL) && key.scancode == SDL_SCANCODE_F6) {
                if (!event.key.repeat) captures_.toggle_sound(now_ms());
                break;
            }
            if ((key.mod & KMOD_CTRL) && key.scancode == SDL_SCANCODE_F5) {
                if (!event.key.repeat) input_.screenshot_asked();
                break;
            }
            // Ctrl+C ends the game as closing the window does, as it does on a terminal; the
            // programs never asked for its code 3.
            if ((key.mod & KMOD_CTRL) && !(key.mod & KMOD_ALT) && key.sym == SDLK_c) {
                throw ProgramEnd{0, ""};
            }
            translator_.key_down(key, input_.player_keys());
            input_.arrived();
            break;
        }
        case SDL_KEYUP:
            translator_.key_up();
            break;
        case SDL_TEXTINPUT:
            translator_.text(event.text.text, input_.player_keys());
            input_.arrived();
            break;
        default:
            break;
    }
}

bool WindowBackend::frame_waiting() const {
    return !minimized_ && (redraw_ || colours_changed_ || fb_.version() != shown_version_);
}

std::optional<Clock::time_point> WindowBackend::next_frame(
    Clock::time_point now, std::optional<Clock::time_point> deadline) {
    if (!frame_waiting()) return std::nullopt;
    if (!waiting_since_) waiting_since_ = now;
    return frame_time(pace_, *waiting_since_, drawn_at_, now, deadline);
}

void WindowBackend::present() {
    const Clock::time_point begin = Clock::now();
    pace_.last_frame = begin;
    waiting_since_.reset();
    presenter_->present(fb_, argb_, redraw_ || colours_changed_);
    shown_version_ = fb_.version();
    colours_changed_ = false;
    redraw_ = false;
    // The slowest of the recent presents, forgotten slowly.
    Clock::duration cost = Clock::now() - begin;
    pace_.present_cost = std::max(cost, pace_.present_cost * 9 / 10);
    if (!presented_) settle_at_ = begin + pace_.refresh;
    presented_ = true;
}

void WindowBackend::present_first(std::optional<Clock::time_point> deadline) {
    if (presented_) return;
    const Clock::time_point now = Clock::now();
    const std::optional<Clock::time_point> frame = next_frame(now, deadline);
    if (frame && *frame <= now) present();
}

void WindowBackend::set_icon(std::function<std::vector<IconImage>()> draw) {
    icon_ = std::move(draw);
}

std::optional<FrameClock::time_point> WindowBackend::settle(Clock::time_point now) {
    if (!presented_) return std::nullopt;
    if (!fitted_) {
        if (now < settle_at_) return settle_at_;
        fitted_ = true;
        // A window put full screen keeps the place it opened at for its return.
        if (!full_screen_) fit_to_frame();
    }
    if (icon_) {
        set_window_icon(window_.get(), icon_());
        icon_ = nullptr;
    }
    return std::nullopt;
}

void WindowBackend::toggle_full_screen() {
    SDL_Window* window = window_.get();
    if (!full_screen_) {
        SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
        full_screen_ = SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    } else {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
        full_screen_ = false;
    }
    redraw_ = true;
    keep_setting(settings_file_, "fullscreen", full_screen_ ? "yes" : "no");
}

int WindowBackend::window_scale() {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_.get(), &width, &height);
    return std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
}

std::string WindowBackend::take_shot(const std::string& name) {
    std::string error;
    if (!name.empty()) {
        if (!shots_dir_) return {};
        if (!write_png(*shots_dir_ / (name + ".png"), fb_, palette_, error)) {
            std::fprintf(stderr, "snapshot %s: %s\n", name.c_str(), error.c_str());
            return {};
        }
        return name;
    }
    return save_screenshot(fb_, palette_, title_);
}

}  // namespace

std::unique_ptr<Backend> make_window_backend(const Settings& settings, const Framebuffer& fb,
                                             KeyQueue& keys) {
    return std::make_unique<WindowBackend>(settings, fb, keys);
}

}  // namespace pc
