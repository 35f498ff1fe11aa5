// Whether SDL's start is spared a search for dbus-launch: only where D-Bus would launch it and
// fail for certain, never where a bus or the program is there to be found.
#include "backends/window/session_bus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "rig/temp_folder.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

void make_file(const fs::path& path, fs::perms mode) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, mode);
}

TEST(SessionBus, OnlyAFailedLaunchIsSkipped) {
    testing::TempFolder dir("dorvalen-bus");
    const fs::path root = dir.path();
    // A runtime folder with a bus, one without; dbus-launch in one folder, a file of that name
    // that cannot run in another.
    make_file(root / "run-with/bus", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(root / "run-without");
    make_file(root / "tools/dbus-launch", fs::perms::owner_all);
    make_file(root / "plain/dbus-launch", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(root / "empty");
    const std::string tools = (root / "tools").string();
    const std::string plain = (root / "plain").string();
    const std::string empty = (root / "empty").string();
    const std::string with = (root / "run-with").string();
    const std::string without = (root / "run-without").string();

    struct Case {
        const char* what;
        const char* address;
        const char* runtime_dir;
        std::string path;
        bool fails;
    };
    const Case cases[] = {
        {"nothing anywhere", nullptr, without.c_str(), empty + ":" + plain, true},
        {"no runtime folder", nullptr, nullptr, empty, true},
        {"an address", "unix:path=/run/user/1000/bus", without.c_str(), empty, false},
        // D-Bus tries an empty address and stops there: no launch to spare.
        {"an empty address", "", without.c_str(), empty, false},
        {"a bus in the runtime folder", nullptr, with.c_str(), empty, false},
        {"dbus-launch in the first folder", nullptr, without.c_str(), tools + ":" + empty, false},
        {"dbus-launch in the last folder", nullptr, without.c_str(), empty + ":" + tools, false},
        {"dbus-launch that cannot run", nullptr, without.c_str(), plain, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bus_launch_fails(c.address, c.runtime_dir, c.path), c.fails) << c.what;
    }
}

TEST(SessionBus, AnEmptyPathEntryIsTheCurrentFolder) {
    testing::TempFolder dir("dorvalen-bus");
    make_file(dir.path() / "dbus-launch", fs::perms::owner_all);
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const bool leading = bus_launch_fails(nullptr, nullptr, ":/nonexistent");
    const bool trailing = bus_launch_fails(nullptr, nullptr, "/nonexistent:");
    const bool none = bus_launch_fails(nullptr, nullptr, "/nonexistent");
    fs::current_path(before);
    EXPECT_FALSE(leading);
    EXPECT_FALSE(trailing);
    EXPECT_TRUE(none);
}

}  // namespace
}  // namespace pc
