// The line that a missing graphics driver ends the program with points to where it comes from.
#include <gtest/gtest.h>

#include "rig/testing.h"
#include "screen/graph.h"

namespace {

using pc::testing::HeadlessPc;

TEST(MissingDriver, TheLineSaysWhereTheDriverComesFrom) {
    struct Case {
        const char* path;
        const char* says;
        const char* not_says;
    };
    // setup and the uninstaller before an installation look in the current directory, which
    // setup itself cannot install into; the game looks in the install directory.
    const Case cases[] = {
        {"", "it comes in the SUPPORT folder of the package", "setup installs it"},
        {"c:\\WINDOWS/Dorvalen/", "setup installs it", "SUPPORT"},
    };
    for (const Case& c : cases) {
        HeadlessPc::Options options;
        options.installed = false;
        HeadlessPc pc("", options);
        auto status = pc.run([&] {
            int driver = 0, mode = 0;
            initgraph(&driver, &mode, c.path);
        });
        EXPECT_EQ(status, 1) << c.path;
        EXPECT_NE(pc.end_message().find("EGAVGA.BGI"), std::string::npos) << pc.end_message();
        EXPECT_NE(pc.end_message().find("is missing"), std::string::npos) << pc.end_message();
        EXPECT_NE(pc.end_message().find(c.says), std::string::npos) << pc.end_message();
        EXPECT_EQ(pc.end_message().find(c.not_says), std::string::npos) << pc.end_message();
    }
}

}  // namespace
