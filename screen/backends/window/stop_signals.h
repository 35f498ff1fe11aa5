// Ending a program in a window from outside it: SIGINT and SIGTERM, and the ways to end the
// process when its orderly end cannot run. Standard error muted while the host's libraries
// start, with the real one kept for a last word.
#pragma once

#include <signal.h>

#include <atomic>
#include <string>
#include <thread>

namespace pc {

// Standard error goes nowhere while it lives: the host's libraries report every display and
// sound device they try and miss, and none of that is the user's concern.
class QuietStderr {
  public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

// Ends the process now, with what the program wrote to its files on disk, and `line` (unless
// empty) on the real standard error. For the moments when the orderly end cannot run: the
// display is gone, or the program does not stop.
[[noreturn]] void end_process(int status, const std::string& line);

// SIGINT and SIGTERM, from the backend's start to its end. The handler only raises a flag and
// wakes a watcher thread; the watcher wakes the event wait, whose next look at the flag ends
// the program as closing the window does. A program that does not get there in a second (it
// computes, or a call into the display's library never returns) is ended by the watcher, with
// status 0 all the same. SDL's own handlers would only queue an event, which a program blocked
// outside the event queue never reads. The watcher starts once SDL has: SDL starts with one
// thread, whose reads of the display's input tables take no locks, and a stop while it starts
// ends the process at once, with status 0, as there is nothing to close yet.
class StopSignals {
  public:
    // Before SDL starts, so that SDL installs no handlers of its own.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Once SDL has started.
    void start_watcher();

    // SIGINT or SIGTERM came: the program is to end with status 0.
    static bool requested() { return requested_; }
    // Readable once a stop is asked for, for a wait outside SDL's event queue; -1 when none.
    static int wake_fd() { return wake_read_; }

  private:
    static void on_signal(int);
    void watch();

    static inline std::atomic<bool> requested_{false};
    static inline std::atomic<int> wake_read_{-1};
    static inline std::atomic<int> wake_write_{-1};
    static inline std::atomic<bool> watching_{false};
    std::atomic<bool> leaving_{false};
    std::thread watcher_;
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
};

}  // namespace pc
