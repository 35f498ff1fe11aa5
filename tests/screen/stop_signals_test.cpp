// SIGINT and SIGTERM in a window's program: before the watcher runs (SDL still starting) a stop
// ends the process at once with status 0; once it runs, a stop is noted for the program's next
// look and the process goes on.
#include "backends/window/stop_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

TEST(StopSignals, AStopEndsTheStartAtOnceAndIsNotedOnceWatched) {
    struct Case {
        const char* what;
        int signal;
        bool watching;
        int status;  // the process's exit status: 0 ended by the stop, 7 went on with it noted
    };
    const Case cases[] = {
        {"SIGTERM while SDL starts", SIGTERM, false, 0},
        {"SIGINT while SDL starts", SIGINT, false, 0},
        {"SIGTERM once watched", SIGTERM, true, 7},
        {"SIGINT once watched", SIGINT, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            pc::StopSignals stops;
            if (c.watching) stops.start_watcher();
            std::raise(c.signal);
            char woken = 0;
            const bool noted = pc::StopSignals::requested() && pc::StopSignals::wake_fd() >= 0 &&
                               read(pc::StopSignals::wake_fd(), &woken, 1) == 1;
            _exit(noted ? 7 : 9);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
}

}  // namespace
