// The PC in a window: the screen scaled up sharply, the keyboard, the speaker on the sound
// device, and real time. Every wait sleeps in the window's event queue until its deadline or
// the next event, so a key acts at once and a program waiting for one uses next to no CPU.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend.h"
#include "key_map.h"
#include "png.h"
#include "settings.h"
#include "tone.h"

namespace pc {

extern const std::array<Rgb, 16> kStandardPalette;

namespace {

using Clock = std::chrono::steady_clock;

// The part of the desktop the window may take at its start.
constexpr double kDesktopShare = 0.8;
// Samples of one sound buffer: 10.7 ms at 48 kHz, so a tone starts within about 20 ms.
constexpr int kAudioBufferSamples = 512;
constexpr int kFallbackRefreshHz = 60;
// Longest that a drawn picture waits for a present that fits between the program's delays.
constexpr auto kLongestFrameWait = std::chrono::milliseconds(50);
// How long SIGINT or SIGTERM leave the program to close its window and sound by itself, before
// the process ends without it (the program computes, or is stuck in the display's library).
constexpr auto kStopGrace = std::chrono::seconds(1);

[[noreturn]] void no_window(const std::string& why) {
    throw ProgramEnd{1, "no window can be opened (" + why +
                            "); without a display, run with DORVALEN_VIDEO=headless"};
}

// The real standard error while a QuietStderr lives, else -1: where a last word still goes.
std::atomic<int> g_saved_stderr{-1};

// Standard error goes nowhere while it lives: the host's libraries report every display and
// sound device they try and miss, and none of that is the user's concern.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        g_saved_stderr = saved_;
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr() {
        std::fflush(stderr);
        g_saved_stderr = -1;
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

// Ends the process now, with what the program wrote to its files on disk. For the moments
// when the orderly end cannot run: the display is gone, or the program does not stop.
[[noreturn]] void end_process(int status, const std::string& line) {
    std::fflush(nullptr);
    if (!line.empty()) {
        int saved = g_saved_stderr;
        int fd = saved >= 0 ? saved : STDERR_FILENO;
        std::string text = line + "\n";
        [[maybe_unused]] ssize_t written = write(fd, text.data(), text.size());
    }
    _exit(status);
}

// The monotonic clock's time `wait` from now, as the semaphore's timed wait takes it.
timespec monotonic_after(std::chrono::nanoseconds wait) {
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    constexpr long kSecond = 1'000'000'000;
    long long ns = at.tv_nsec + wait.count();
    at.tv_sec += static_cast<time_t>(ns / kSecond);
    at.tv_nsec = static_cast<long>(ns % kSecond);
    return at;
}

// SIGINT and SIGTERM, from the backend's start to its end. The handler only raises a flag and
// wakes a watcher thread; the watcher wakes the event wait, whose next look at the flag ends
// the program as closing the window does. A program that does not get there in kStopGrace
// (it computes, or a call into the display's library never returns) is ended by the watcher,
// with status 0 all the same. SDL's own handlers would only queue an event, which a program
// blocked outside the event queue never reads.
class StopSignals {
  public:
    StopSignals() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        requested_ = false;
        leaving_ = false;
        wake();
        watcher_ = std::thread([this] { watch(); });
        struct sigaction action {};
        action.sa_handler = &StopSignals::on_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &old_int_);
        sigaction(SIGTERM, &action, &old_term_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGTERM, &old_term_, nullptr);
        leaving_ = true;
        sem_post(&wake());
        watcher_.join();
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // SIGINT or SIGTERM came: the program is to end with status 0.
    static bool requested() { return requested_; }

  private:
    // Never destroyed: a handler may still be posting while the backend ends. Made by the
    // constructor, before any handler can ask for it.
    static sem_t& wake() {
        static sem_t semaphore;
        [[maybe_unused]] static const bool made = sem_init(&semaphore, 0, 0) == 0;
        return semaphore;
    }
    static void on_signal(int) {
        int saved_errno = errno;
        requested_ = true;
        sem_post(&wake());
        errno = saved_errno;
    }
    void watch() {
        std::optional<timespec> deadline;
        for (;;) {
            int got =
                deadline ? sem_clockwait(&wake(), CLOCK_MONOTONIC, &*deadline) : sem_wait(&wake());
            if (leaving_) return;
            if (got != 0) {
                if (errno == ETIMEDOUT) end_process(0, "");
                continue;
            }
            if (requested_ && !deadline) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
                deadline = monotonic_after(kStopGrace);
            }
        }
    }

    static inline std::atomic<bool> requested_{false};
    std::atomic<bool> leaving_{false};
    std::thread watcher_;
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
};

// A display that goes away (its server ends, the connection breaks) ends the program with one
// line that names it. The X library's own handler prints its line and calls exit(), whose
// clean-up closes the window through the broken connection again, and that call never returns:
// the process spun forever. Nothing can be sent to a display that is gone, so the process ends
// here, at once. A stop already asked for (SIGTERM to the game and its display together) is
// that stop, with status 0.
class DisplayLossHandler {
  public:
    using Handler = int (*)(void* display);

    DisplayLossHandler() {
        // The X library that SDL's x11 driver has loaded; another driver uses none.
        library_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (!library_) return;
        auto set = reinterpret_cast<Handler (*)(Handler)>(dlsym(library_, "XSetIOErrorHandler"));
        display_string_ =
            reinterpret_cast<const char* (*)(void*)>(dlsym(library_, "XDisplayString"));
        if (!set) {
            dlclose(library_);
            library_ = nullptr;
            return;
        }
        set_ = set;
        previous_ = set_(&DisplayLossHandler::lost);
    }
    ~DisplayLossHandler() {
        if (!library_) return;
        set_(previous_);
        dlclose(library_);
    }
    DisplayLossHandler(const DisplayLossHandler&) = delete;
    DisplayLossHandler& operator=(const DisplayLossHandler&) = delete;

  private:
    static int lost(void* display) {
        if (StopSignals::requested()) end_process(0, "");
        const char* name = display && display_string_ ? display_string_(display) : nullptr;
        if (!name || !*name) name = std::getenv("DISPLAY");
        end_process(1, std::string("the display ") + (name && *name ? name : "(unnamed)") +
                           " went away (its server ended or the connection broke); the program"
                           " ends without its window");
    }

    void* library_ = nullptr;
    Handler (*set_)(Handler) = nullptr;
    Handler previous_ = nullptr;
    static inline const char* (*display_string_)(void*) = nullptr;
};

// Every program's window has the class (X11) and app id (Wayland) "dorvalen", the desktop
// entry's StartupWMClass. SDL takes them only from the environment, as video starts; they are
// taken away again at once, so the environment list the programs read stays the host's.
class WindowClass {
  public:
    WindowClass() {
        for (std::size_t i = 0; i < 2; ++i) {
            if (const char* old = std::getenv(kNames[i])) before_[i] = old;
            setenv(kNames[i], "dorvalen", 1);  // in place when it was set: the order stays
        }
    }
    ~WindowClass() {
        for (std::size_t i = 0; i < 2; ++i) {
            if (before_[i]) {
                setenv(kNames[i], before_[i]->c_str(), 1);
            } else {
                unsetenv(kNames[i]);
            }
        }
    }
    WindowClass(const WindowClass&) = delete;
    WindowClass& operator=(const WindowClass&) = delete;

  private:
    static constexpr const char* kNames[2] = {"SDL_VIDEO_X11_WMCLASS",
                                              "SDL_VIDEO_WAYLAND_WMCLASS"};
    std::optional<std::string> before_[2];
};

// SDL from start to end of the backend, video and events always, sound when there is any.
class SdlSession {
  public:
    explicit SdlSession(const std::string& app_name) {
        SDL_SetHint(SDL_HINT_APP_NAME, app_name.c_str());
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, app_name.c_str());
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // Video (with events) and nothing more: a joystick or sensor subsystem would make SDL
        // poll every few milliseconds instead of sleeping in the event queue.
        {
            QuietStderr quiet;
            WindowClass window_class;
            if (SDL_Init(SDL_INIT_VIDEO) != 0) no_window(SDL_GetError());
        }
        // Without a display SDL falls back to drawing nowhere; only who asks for that gets it.
        const std::string driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
            SDL_Quit();
            no_window("no display found");
        }
        if (driver == "x11") display_loss_ = std::make_unique<DisplayLossHandler>();
    }
    ~SdlSession() {
        SDL_Quit();
        display_loss_.reset();
    }
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;

  private:
    std::unique_ptr<DisplayLossHandler> display_loss_;
};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

// The speaker: a tone generator fed to the sound device from SDL's sound thread.
class Speaker {
  public:
    explicit Speaker(int volume) : tone_(volume) {
        // No sound device is no error: the program runs silent.
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        SDL_AudioSpec want{};
        want.freq = ToneGenerator::kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kAudioBufferSamples;
        want.callback = &Speaker::feed;
        want.userdata = &tone_;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
    }
    ~Speaker() {
        if (device_ == 0) return;
        // Let a fade out that is under way reach the device, so the end does not click.
        if (!silent()) {
            for (int waited = 0; waited < 40 && !silent(); waited += 2) SDL_Delay(2);
            SDL_Delay(kAudioBufferSamples * 1000 / ToneGenerator::kSampleRate + 1);
        }
        SDL_CloseAudioDevice(device_);
    }
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    void set_tone(int hz) {
        if (device_ == 0) return;
        SDL_LockAudioDevice(device_);
        tone_.set_frequency(hz);
        SDL_UnlockAudioDevice(device_);
    }

  private:
    bool silent() {
        SDL_LockAudioDevice(device_);
        bool quiet = tone_.silent();
        SDL_UnlockAudioDevice(device_);
        return quiet;
    }
    static void feed(void* tone, Uint8* stream, int bytes) {
        static_cast<ToneGenerator*>(tone)->fill(reinterpret_cast<std::int16_t*>(stream),
                                                static_cast<std::size_t>(bytes) / 2);
    }

    ToneGenerator tone_;
    SDL_AudioDeviceID device_ = 0;
};

// Where Ctrl+F5 puts its pictures; empty when there is no home to put them in.
std::filesystem::path screenshot_folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "dorvalen/screenshots";
    }
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local/share/dorvalen/screenshots";
    return {};
}

// "DORVALEN GAME" at 2026-12-22 10:57:03 gives "dorvalen-game-20261222-105703".
std::string screenshot_stem(const std::string& title) {
    std::string stem;
    for (char c : title) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            stem += static_cast<char>(std::tolower(u));
        } else if (!stem.empty() && stem.back() != '-') {
            stem += '-';
        }
    }
    if (stem.empty() || stem.back() != '-') stem += '-';
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stem + stamp;
}

class WindowBackend : public Backend {
  public:
    WindowBackend(const Settings& settings, const Framebuffer& fb, KeyQueue& keys);

    std::uint64_t now_ms() override;
    void wait_until(std::uint64_t deadline_ms) override;
    void poll() override;
    void wait_for_key() override;
    void set_tone(int hz) override { speaker_->set_tone(hz); }
    void graphics_opened(const std::array<Rgb, 16>& palette) override;
    void graphics_closed() override {}

  private:
    void open_window();
    void read_refresh_rate();
    // Every event already queued.
    void handle_pending();
    // Sleeps until the next event, which is handled, or until `until` (forever when unset).
    void wait_event(std::optional<Clock::time_point> until);
    // Throws ProgramEnd when the window is closed or the program is told to stop.
    void handle(const SDL_Event& event);
    // A picture that the window does not show yet.
    bool frame_waiting() const;
    // When the waiting picture is to be shown by a wait that ends at `deadline` (none: a key
    // wait); nothing when no picture waits.
    std::optional<Clock::time_point> frame_time(Clock::time_point now,
                                                std::optional<Clock::time_point> deadline);
    void present();
    void toggle_full_screen();
    void save_screenshot();

    const Framebuffer& fb_;
    KeyQueue& keys_;
    std::string title_;
    Clock::time_point start_;
    KeyTranslator translator_;
    std::array<Rgb, 16> palette_;
    std::array<std::uint32_t, 16> argb_{};
    std::vector<std::uint32_t> pixels_;

    // Before SDL starts, so that SDL installs no signal handlers of its own, and until after
    // SDL has ended, so that a stop stuck anywhere in the window's end still ends.
    StopSignals stop_signals_;
    SdlSession session_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<SDL_Renderer, WindowDeleter> renderer_;
    std::unique_ptr<SDL_Texture, WindowDeleter> texture_;
    std::unique_ptr<Speaker> speaker_;

    bool texture_stale_ = true;  // the texture does not hold the framebuffer's picture
    std::uint64_t texture_version_ = 0;
    bool redraw_ = true;  // the window lost its picture (exposed, resized)
    bool minimized_ = false;
    Clock::time_point last_frame_{};
    Clock::duration refresh_{};
    std::optional<Clock::time_point> waiting_since_;               // of the picture not shown yet
    Clock::duration present_cost_ = std::chrono::milliseconds(2);  // a recent present's time

    bool full_screen_ = false;
    SDL_Rect windowed_{};  // where the window was before full screen
};

WindowBackend::WindowBackend(const Settings& settings, const Framebuffer& fb, KeyQueue& keys)
    : fb_(fb),
      keys_(keys),
      title_(settings.title),
      start_(Clock::now()),
      palette_(kStandardPalette),
      pixels_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight),
      session_(title_) {
    graphics_opened(palette_);
    open_window();
    speaker_ = std::make_unique<Speaker>(settings.volume);
}

void WindowBackend::open_window() {
    // The largest whole factor that leaves a fifth of the desktop free, in the desktop's own
    // units; a high-DPI display then gets more pixels for each of them, all sharp.
    int scale = 1;
    SDL_Rect desktop;
    if (SDL_GetDisplayBounds(0, &desktop) == 0) {
        scale = std::max(1, std::min(static_cast<int>(desktop.w * kDesktopShare) / kScreenWidth,
                                     static_cast<int>(desktop.h * kDesktopShare) / kScreenHeight));
    }
    window_.reset(SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kScreenWidth * scale, kScreenHeight * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) no_window(SDL_GetError());

    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_PRESENTVSYNC));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_) no_window(SDL_GetError());
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight));
    if (!texture_) no_window(SDL_GetError());
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
    // Only now: a renderer that needs another kind of window makes SDL build the window anew,
    // and the new one would have no minimum size.
    SDL_SetWindowMinimumSize(window_.get(), kScreenWidth, kScreenHeight);
    read_refresh_rate();

    // Nothing here uses the mouse; its events would only wake the waits.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                        SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_TEXTEDITING}) {
        SDL_EventState(type, SDL_IGNORE);
    }
    SDL_StartTextInput();
}

void WindowBackend::read_refresh_rate() {
    SDL_DisplayMode mode{};
    int hz = kFallbackRefreshHz;
    int display = SDL_GetWindowDisplayIndex(window_.get());
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        hz = mode.refresh_rate;
    }
    refresh_ = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / hz;
}

std::uint64_t WindowBackend::now_ms() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
}

void WindowBackend::wait_until(std::uint64_t deadline_ms) {
    const Clock::time_point deadline = start_ + std::chrono::milliseconds(deadline_ms);
    for (;;) {
        handle_pending();
        Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> frame = frame_time(now, deadline);
        if (frame && *frame <= now) {
            present();
            continue;
        }
        if (now >= deadline) return;
        wait_event(frame ? std::min(*frame, deadline) : deadline);
    }
}

void WindowBackend::poll() {
    handle_pending();
    // A test for a key is meant to be quick: a present that takes longer waits for the
    // program's next delay, unless the picture has waited too long already.
    Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> frame = frame_time(now, now + std::chrono::milliseconds(1));
    if (frame && *frame <= now) present();
}

void WindowBackend::wait_for_key() {
    for (;;) {
        handle_pending();
        if (!keys_.empty()) return;
        Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> frame = frame_time(now, std::nullopt);
        if (frame && *frame <= now) {
            present();
            continue;
        }
        wait_event(frame);
    }
}

void WindowBackend::graphics_opened(const std::array<Rgb, 16>& palette) {
    palette_ = palette;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        argb_[i] = 0xFF000000u | static_cast<std::uint32_t>(palette[i].r) << 16 |
                   static_cast<std::uint32_t>(palette[i].g) << 8 | palette[i].b;
    }
    texture_stale_ = true;
}

void WindowBackend::handle_pending() {
    if (StopSignals::requested()) throw ProgramEnd{0, ""};
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
}

void WindowBackend::wait_event(std::optional<Clock::time_point> until) {
    SDL_Event event;
    if (!until) {
        if (SDL_WaitEvent(&event)) handle(event);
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
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    redraw_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            texture_stale_ = true;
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
            if ((key.mod & KMOD_CTRL) && key.scancode == SDL_SCANCODE_F5) {
                if (!event.key.repeat) save_screenshot();
                break;
            }
            translator_.key_down(key, keys_);
            break;
        }
        case SDL_KEYUP:
            translator_.key_up();
            break;
        case SDL_TEXTINPUT:
            translator_.text(event.text.text, keys_);
            break;
        default:
            break;
    }
}

bool WindowBackend::frame_waiting() const {
    return !minimized_ && (redraw_ || texture_stale_ || fb_.version() != texture_version_);
}

// At most one present a refresh, so that none queues behind the display. A present that would
// run a delay past its deadline (a slow, unaccelerated host) waits for a longer one, unless
// the picture has waited longer than a quick animation's frame.
std::optional<Clock::time_point> WindowBackend::frame_time(
    Clock::time_point now, std::optional<Clock::time_point> deadline) {
    if (!frame_waiting()) return std::nullopt;
    if (!waiting_since_) waiting_since_ = now;
    Clock::time_point at = std::max(now, last_frame_ + refresh_);
    if (deadline && at + present_cost_ > *deadline) {
        at = std::max(at, *waiting_since_ + kLongestFrameWait);
    }
    return at;
}

void WindowBackend::present() {
    const Clock::time_point begin = Clock::now();
    last_frame_ = begin;
    waiting_since_.reset();
    if (texture_stale_ || fb_.version() != texture_version_) {
        const std::uint8_t* indices = fb_.data();
        for (std::size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = argb_[indices[i] & 15];
        SDL_UpdateTexture(texture_.get(), nullptr, pixels_.data(),
                          kScreenWidth * static_cast<int>(sizeof(std::uint32_t)));
        texture_version_ = fb_.version();
        texture_stale_ = false;
    }
    redraw_ = false;
    // The picture at the largest whole factor that fits, centred on black.
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    int scale = std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
    SDL_Rect target{(width - kScreenWidth * scale) / 2, (height - kScreenHeight * scale) / 2,
                    kScreenWidth * scale, kScreenHeight * scale};
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &target);
    SDL_RenderPresent(renderer_.get());
    // The slowest of the recent presents, forgotten slowly.
    Clock::duration cost = Clock::now() - begin;
    present_cost_ = std::max(cost, present_cost_ * 9 / 10);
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
}

void WindowBackend::save_screenshot() {
    std::filesystem::path folder = screenshot_folder();
    if (folder.empty()) {
        std::fprintf(stderr, "screenshot: neither XDG_DATA_HOME nor HOME is set\n");
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "screenshot: folder %s cannot be made: %s\n", folder.c_str(),
                     ec.message().c_str());
        return;
    }
    std::string stem = screenshot_stem(title_);
    std::filesystem::path file = folder / (stem + ".png");
    for (int n = 2; std::filesystem::exists(file, ec); ++n) {
        file = folder / (stem + "-" + std::to_string(n) + ".png");
    }
    std::string error;
    if (write_png(file, fb_, palette_, error)) {
        std::fprintf(stderr, "screenshot saved as %s\n", file.c_str());
    } else {
        std::fprintf(stderr, "screenshot %s: %s\n", file.c_str(), error.c_str());
    }
}

}  // namespace

std::unique_ptr<Backend> make_window_backend(const Settings& settings, const Framebuffer& fb,
                                             KeyQueue& keys) {
    return std::make_unique<WindowBackend>(settings, fb, keys);
}

}  // namespace pc
