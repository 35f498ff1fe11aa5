// The names of the window's screenshots: the title's words, then the time.
#include "backends/window/screenshot.h"

#include <gtest/gtest.h>

namespace {

// Formats one fixed time with several titles and compares the whole stem, so the word splitting
// and the digits of the time are checked together.
TEST(Screenshot, TheStemIsTheTitlesWordsThenTheTime) {
    std::tm at{};
    at.tm_year = 2026 - 1900;
    // Months count from 0 in std::tm, so 11 gives the 12 in 20261222.
    at.tm_mon = 11;
    at.tm_mday = 22;
    at.tm_hour = 10;
    at.tm_min = 57;
    at.tm_sec = 3;
    struct Case {
        const char* title;
        const char* stem;
    };
    const Case cases[] = {
        {"DORVALEN GAME", "dorvalen-game-20261222-105703"},
        {"  Setup -- Wizard!", "setup-wizard-20261222-105703"},
        {"", "-20261222-105703"},
        {"\xC3\xA9t\xC3\xA9", "t-20261222-105703"},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::screenshot_stem(c.title, at), c.stem) << c.title;
}

}  // namespace
