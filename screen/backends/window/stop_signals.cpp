#include "backends/window/stop_signals.h"

#include <SDL.h>
#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

namespace pc {

namespace {

// How long SIGINT or SIGTERM leave the program to close its window and sound by itself, before
// the process ends without it (the program computes, or is stuck in the display's library).
constexpr auto kStopGrace = std::chrono::seconds(1);

// The real standard error while a QuietStderr lives, else -1: where a last word still goes.
std::atomic<int> g_saved_stderr{-1};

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

// Never destroyed: a handler may still be posting while the backend ends. Made by the
// StopSignals constructor, before any handler can ask for it.
sem_t& wake() {
    static sem_t semaphore;
    [[maybe_unused]] static const bool made = sem_init(&semaphore, 0, 0) == 0;
    return semaphore;
}

}  // namespace

QuietStderr::QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    g_saved_stderr = saved_;
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

QuietStderr::~QuietStderr() {
    std::fflush(stderr);
    g_saved_stderr = -1;
    if (saved_ >= 0) {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
}

void end_process(int status, const std::string& line) {
    std::fflush(nullptr);
    if (!line.empty()) {
        int saved = g_saved_stderr;
        int fd = saved >= 0 ? saved : STDERR_FILENO;
        std::string text = line + "\n";
        [[maybe_unused]] ssize_t written = write(fd, text.data(), text.size());
    }
    _exit(status);
}

StopSignals::StopSignals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    requested_ = false;
    leaving_ = false;
    wake();
    // Never closed, as the semaphore is never destroyed: a handler may still be writing.
    int ends[2];
    if (wake_read_ < 0 && pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read_ = ends[0];
        wake_write_ = ends[1];
    }
    // A stop that an earlier backend heard is not this one's.
    for (char left = 0; wake_read_ >= 0 && read(wake_read_, &left, 1) == 1;) {
    }
    struct sigaction action {};
    action.sa_handler = &StopSignals::on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
}

void StopSignals::start_watcher() {
    if (watcher_.joinable()) return;
    watcher_ = std::thread([this] { watch(); });
    watching_ = true;
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
    watching_ = false;
    if (!watcher_.joinable()) return;
    leaving_ = true;
    sem_post(&wake());
    watcher_.join();
}

void StopSignals::on_signal(int) {
    if (!watching_) _exit(0);
    int saved_errno = errno;
    requested_ = true;
    sem_post(&wake());
    if (int fd = wake_write_; fd >= 0) {
        char stop = 1;
        [[maybe_unused]] ssize_t written = write(fd, &stop, 1);
    }
    errno = saved_errno;
}

void StopSignals::watch() {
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

}  // namespace pc
