// The headless PC's clock, key delivery, snapshots and the end of a script.
#include <gtest/gtest.h>

#include "rig/png_read.h"
#include "rig/temp_folder.h"
#include "rig/testing.h"
#include "screen/console.h"
#include "screen/graph.h"
#include "screen/speaker.h"

namespace {

using pc::SoundEvent;
using pc::testing::HeadlessPc;

TEST(HeadlessClock, DelaysAddUpAndKeyWaitsJumpToTheNextKey) {
    HeadlessPc pc("wait 5000\nkey a\nwait 10\nkey b\n");
    std::vector<std::pair<std::uint64_t, int>> seen;
    pc.run([&] {
        delay(1500);
        seen.push_back({pc.now_ms(), kbhit()});
        int key = getch();
        seen.push_back({pc.now_ms(), key});
        delay(100);  // b is typed during the delay and waits
        seen.push_back({pc.now_ms(), kbhit()});
        key = getch();
        seen.push_back({pc.now_ms(), key});
    });
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, int>>{
                        {1500, 0}, {5000, 'a'}, {5100, 1}, {5100, 'b'}}));
}

// A script that runs out while the program waits ends the run with 3; a recording that played
// to its `end` ends it with 0, the end its session had; the drive line changes nothing here.
TEST(HeadlessClock, TheRunEndsWhenNoKeyIsLeft) {
    struct Case {
        const char* name;
        std::function<void()> wait;
    };
    const Case waits[] = {
        {"getch", [] { getch(); }},
        {"kbhit loop",
         [] {
             while (!kbhit()) delay(100);
         }},
    };
    struct Script {
        const char* text;
        int status;
        const char* says;
    };
    const Script scripts[] = {
        {"key x\n", 3, "input script ended"},
        {"drive installed r.dat\nkey x\nend\n# the session ended here\n", 0, ""},
    };
    for (const Script& script : scripts) {
        for (const Case& c : waits) {
            HeadlessPc pc(script.text);
            int first = -1;
            auto status = pc.run([&] {
                first = getch();
                c.wait();
            });
            EXPECT_EQ(first, 'x') << c.name << " " << script.text;
            EXPECT_EQ(status, script.status) << c.name << " " << script.text;
            EXPECT_EQ(pc.end_message(), script.says) << c.name << " " << script.text;
        }
    }
}

TEST(HeadlessClock, TwoCodeKeysComeOneCodeACall) {
    HeadlessPc pc("key Left F12 z\n");
    std::vector<int> codes;
    pc.run([&] {
        for (int i = 0; i < 5; ++i) codes.push_back(getch());
    });
    EXPECT_EQ(codes, (std::vector<int>{0, 75, 0, 134, 'z'}));
}

TEST(SoundLog, OnlyChangesAreLoggedAtTheirTimes) {
    HeadlessPc pc("wait 14000\nkey a\n");
    pc.run([] {
        nosound();  // silent already: nothing
        sound(200);
        sound(200);  // the same tone: nothing
        delay(1000);
        sound(2589);
        getch();
        nosound();
    });
    EXPECT_EQ(pc.sounds(), (std::vector<SoundEvent>{{0, 200}, {1000, 2589}, {14000, 0}}));
}

// A shot shows the screen as it stands when the clock reaches its time: during a delay, the
// picture of that moment; at a key's time after the key, what the program drew for it.
TEST(Snapshots, ShowTheScreenAtTheirTime) {
    pc::testing::TempFolder shots("dorvalen-shots");
    {
        HeadlessPc::Options options;
        options.shots_dir = shots.path();
        HeadlessPc pc(
            "wait 500\nshot in_delay\nwait 1000\nshot before_key\nkey a\nshot after_key\n",
            options);
        pc.run([] {
            setfillstyle(1, 4);
            bar(0, 0, 9, 9);
            delay(1000);
            setfillstyle(1, 2);
            bar(0, 0, 9, 9);
            getch();
            setfillstyle(1, 1);
            bar(0, 0, 9, 9);
            getch();
        });
    }
    struct Case {
        const char* shot;
        int colour;
    };
    for (Case c :
         {Case{"in_delay", 4}, Case{"before_key", 2}, Case{"after_key", 1}, Case{"exit", 1}}) {
        pc::testing::PngImage image;
        std::string error;
        ASSERT_TRUE(
            pc::testing::read_png(shots.path() / (std::string(c.shot) + ".png"), image, error))
            << c.shot << ": " << error;
        EXPECT_EQ(image.index_at(5, 5), c.colour) << c.shot;
    }
}

// A key that comes a millisecond or two after a delay ended moves the clock by that much; the
// next delay still adds all of its milliseconds, from the key on.
TEST(HeadlessClock, ADelayAfterAKeyWaitAddsAllItsMilliseconds) {
    for (int late : {0, 1, 2, 3, 50}) {
        HeadlessPc pc("wait " + std::to_string(100 + late) + "\nkey x\n");
        std::uint64_t after_key = 0, after_delay = 0;
        pc.run([&] {
            delay(100);
            getch();
            after_key = pc.now_ms();
            delay(100);
            after_delay = pc.now_ms();
        });
        EXPECT_EQ(after_key, 100u + late) << late;
        EXPECT_EQ(after_delay, 200u + late) << late;
    }
}

}  // namespace
