// An environment variable set for SDL's start is as it was afterwards: the environment list the
// programs read stays the host's, set ones in place, unset ones gone.
#include "backends/window/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace pc {
namespace {

constexpr const char* kName = "DORVALEN_SCOPED_ENV_TEST";

std::optional<std::string> now() {
    const char* value = std::getenv(kName);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(ScopedEnv, SetsWhileItLivesAndPutsBackWhatWasThere) {
    const std::optional<std::string> befores[] = {std::nullopt, std::string(""),
                                                  std::string("the host's")};
    for (const std::optional<std::string>& before : befores) {
        SCOPED_TRACE(before ? "was \"" + *before + "\"" : "was unset");
        if (before) {
            setenv(kName, before->c_str(), 1);
        } else {
            unsetenv(kName);
        }
        {
            ScopedEnv set(kName, "ours");
            EXPECT_EQ(now(), "ours");
            // Moved, it is put back once, by the one that holds it last.
            ScopedEnv held;
            held = std::move(set);
            ScopedEnv last(std::move(held));
            EXPECT_EQ(now(), "ours");
        }
        EXPECT_EQ(now(), before);
    }
    unsetenv(kName);
}

TEST(ScopedEnv, AnotherTakingItsPlacePutsTheFirstBack) {
    unsetenv(kName);
    ScopedEnv held(kName, "first");
    held = ScopedEnv();
    EXPECT_EQ(now(), std::nullopt);
}

}  // namespace
}  // namespace pc
