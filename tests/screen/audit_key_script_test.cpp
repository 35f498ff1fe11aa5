// Odd key scripts: a byte order mark, stray control bytes, a folder named as the script.
#include <gtest/gtest.h>

#include "backends/key_script.h"
#include "pc/machine.h"
#include "rig/temp_folder.h"

namespace {

using namespace std::string_literals;

TEST(OddKeyScript, AByteOrderMarkBeforeTheFirstLineIsNoCommand) {
    std::vector<pc::ScriptEvent> events;
    pc::parse_key_script("\xEF\xBB\xBFkey Enter\nwait 5\nkey 7\n", 0, events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, 13);
    EXPECT_EQ(events[1].code, '7');
    EXPECT_EQ(events[1].at_ms, 5u);
}

// The message names the whole bad word, its control bytes spelled out, on one line.
TEST(OddKeyScript, ControlBytesInABadLineAreSpelledOutInItsMessage) {
    struct Case {
        std::string text;
        std::string says;
    };
    const Case cases[] = {
        {"key Enter\0x\n"s, "unknown key name 'Enter\\x00x'"},
        {"key Tab\x1B[A\n"s, "unknown key name 'Tab\\x1B[A'"},
        {"byte 1\x7F\n"s, "not '1\\x7F'"},
        {"k\xC3\xA9y 7\n"s, "unknown command 'k\\xC3\\xA9y'"},
    };
    for (const Case& c : cases) {
        std::vector<pc::ScriptEvent> events;
        try {
            pc::parse_key_script(c.text, 0, events);
            ADD_FAILURE() << "accepted: " << c.says;
        } catch (const pc::ScriptError& error) {
            EXPECT_EQ(error.line, 1);
            EXPECT_NE(error.what.find(c.says), std::string::npos) << error.what;
            for (char ch : error.what) {
                EXPECT_TRUE(ch >= 32 && ch < 127) << error.what;
            }
        }
    }
}

// A folder is no script: the run ends before anything is drawn with status 2, as for a
// script that cannot be read, not with 3 as if an empty script had run out.
TEST(OddKeyScript, AFolderNamedAsTheScriptEndsTheRunWithStatusTwo) {
    pc::testing::TempFolder folder("dorvalen-audit-script");
    pc::Settings settings;
    settings.video = pc::Settings::Video::Headless;
    settings.real_clock = false;
    settings.drive_c = folder.path() / "drive";
    settings.login = "player";
    settings.input_script = folder.path();
    try {
        pc::boot(settings);
        pc::shutdown();
        ADD_FAILURE() << "a folder was taken for a script";
    } catch (const pc::ProgramEnd& end) {
        EXPECT_EQ(end.status, 2);
        EXPECT_NE(end.message.find(folder.path().string()), std::string::npos) << end.message;
        EXPECT_NE(end.message.find("folder"), std::string::npos) << end.message;
    }
}

}  // namespace
