// The end of an installation: the progress screen's strips, captions and outcome, and the
// summary screen that blinks until a key is waiting.
#include <gtest/gtest.h>

#include "dialogs/widgets.h"
#include "screen/graph.h"
#include "setup.h"
#include "setup_rig.h"

namespace setup_test {
namespace {

using pc::testing::count_colour;

constexpr int kCaptionLeft = 180, kCaptionTop = 185, kCaptionRight = 460, kCaptionBottom = 200;
constexpr int kCaptionArea =
    (kCaptionRight - kCaptionLeft + 1) * (kCaptionBottom - kCaptionTop + 1);

// The strip wipes the caption line and keeps the colour and text style, so the second caption
// stands alone on the line, in the colour and size of the first.
TEST(SetupGraf, ClearsTheCaptionLineAndKeepsTheTextStyle) {
    SetupRig rig("");
    rig.open_graphics();
    rig.pc().run([] {
        Swindow();
        setcolor(1);
        settextstyle(0, 0, 1);
        outtextxy(185, 190, "system files are loading ....");
        graf();
    });
    const pc::Framebuffer& fb = rig.pc().pc().fb();
    EXPECT_EQ(count_colour(fb, kCaptionLeft, kCaptionTop, kCaptionRight, kCaptionBottom, 8),
              kCaptionArea);
    EXPECT_EQ(rig.pc().pc().draw().colour, 1);
    EXPECT_EQ(rig.pc().pc().draw().font, 0);
    EXPECT_EQ(rig.pc().pc().draw().text_size, 1);
    // The setup pace: 500 ms, then 24 blocks of 200 ms.
    EXPECT_EQ(rig.pc().now_ms(), 5300u);
    EXPECT_GT(count_colour(fb, 155, 215, 470, 230, 14), 0);  // the yellow face
    EXPECT_GT(count_colour(fb, 150, 231, 465, 235, 0), 0);   // its black shadow
}

// Snapshots inside the two strips: each caption stands alone on the line it shares with the
// other, and the second strip starts again from an empty face.
TEST(ProgressScreenCaptions, ShareOneLineWithoutOverlap) {
    SetupRig rig("wait 3000\nshot first\nwait 5000\nshot second\n", environment("", 3), true,
                 /*shots=*/true);
    rig.open_graphics();
    rig.pc().run(progress_screen);
    struct Moment {
        const char* shot;
        const char* caption;
    };
    for (Moment m : {Moment{"first", "system files are loading ...."},
                     Moment{"second", "supporting files are loading ...."}}) {
        Picture picture = rig.shot(m.shot);
        ASSERT_FALSE(picture.pixels.empty()) << m.shot;
        EXPECT_TRUE(shows_text(picture, 185, 190, 1, 1, m.caption)) << m.shot;
        int blue = 0, grey = 0;
        for (int y = kCaptionTop; y <= kCaptionBottom; ++y) {
            for (int x = kCaptionLeft; x <= kCaptionRight; ++x) {
                blue += picture.at(x, y) == 1;
                grey += picture.at(x, y) == 8;
            }
        }
        EXPECT_EQ(blue + grey, kCaptionArea) << m.shot;
    }
    // 8000 ms is 2200 ms into the second strip: its last blocks are not drawn yet.
    Picture second = rig.shot("second");
    for (int x = 420; x <= 430; ++x) EXPECT_NE(second.at(x, 223), 4) << x;
}

struct OutcomeCase {
    int failures;
    const char* shown;
    const char* not_shown;
};
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.failures << " failed rows"; }

class ProgressScreen : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(ProgressScreen, ShowsTheOutcomeInTheSamePlaceAndStyle) {
    const OutcomeCase& c = GetParam();
    SetupRig rig("");
    rig.open_graphics();
    install_failures = c.failures;
    rig.pc().run(progress_screen);
    install_failures = 0;
    EXPECT_TRUE(shows_text(screen(), 150, 135, 2, 10, "INSTALL  START"));
    EXPECT_TRUE(shows_text(screen(), 150, 250, 2, 1, c.shown));
    EXPECT_FALSE(shows_text(screen(), 150, 250, 2, 1, c.not_shown));
    EXPECT_TRUE(shows_text(screen(), 450, 320, 1, 1, "wait"));
    // Both captions are gone: the second strip wiped the line it shared with the first.
    const pc::Framebuffer& fb = rig.pc().pc().fb();
    EXPECT_EQ(count_colour(fb, kCaptionLeft, kCaptionTop, kCaptionRight, kCaptionBottom, 8),
              kCaptionArea);
    // Two strips and the closing wait; nothing measured.
    EXPECT_EQ(rig.pc().now_ms(), 2 * 5300u + 2000u);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ProgressScreen,
    ::testing::Values(OutcomeCase{0, "INSTALL  SUCCESSFULL", "INSTALL  FAILED"},
                      OutcomeCase{1, "INSTALL  FAILED", "INSTALL  SUCCESSFULL"},
                      OutcomeCase{9, "INSTALL  FAILED", "INSTALL  SUCCESSFULL"}),
    [](const auto& info) { return "FailedRows" + std::to_string(info.param.failures); });

// Where the blinking starting-file line and its white bar stand.
constexpr int kBarLeft = 150, kBarTop = 270, kBarRight = 475, kBarBottom = 305;

TEST(SummaryScreen, KeyWaitingWhenDrawnEndsItAtOnce) {
    // Space comes while the progress screen runs, long before the summary is drawn.
    SetupRig rig("key Tab Enter x\nwait 100\nkey Space\n");
    EXPECT_EQ(rig.run_setup(), 0);
    EXPECT_EQ(rig.pc().now_ms(), 2 * 5300u + 2000u);
    const pc::Framebuffer& fb = rig.pc().pc().fb();
    EXPECT_EQ(count_colour(fb, kBarLeft, kBarTop, kBarRight, kBarBottom, 15), 0);
    EXPECT_TRUE(shows_text(screen(), 150, 130, 1, 1, "[*]  list of installed files ____"));
    EXPECT_TRUE(shows_text(screen(), 150, 172, 1, 0, "c:\\PROGRAM FILES\\ Dorvalen \\ SCRI.CHR"));
    EXPECT_TRUE(shows_text(screen(), 150, 260, 1, 14, "[*]  Starting file to run this project"));
    EXPECT_TRUE(shows_text(screen(), 310, 320, 1, 1, "press any key to EXIT"));
    ASSERT_EQ(rig.pc().pc().keys().size(), 1u);
    EXPECT_EQ(rig.pc().pc().keys().front(), ' ');
}

TEST(SummaryScreen, KeyDuringTheBlinkingEndsItAtTheNextPass) {
    // The summary is drawn at 12600 ms; passes start every 1500 ms; Space comes at 20000 ms.
    SetupRig rig("key Tab Enter x\nwait 20000\nkey Space\n");
    EXPECT_EQ(rig.run_setup(), 0);
    EXPECT_EQ(rig.pc().now_ms(), 20100u);
    EXPECT_TRUE(shows_text(screen(), 160, 280, 1, 0, "C:\\PROGRAM FILES \\dorvalen\\ GAME(.exe)"));
    const pc::Framebuffer& fb = rig.pc().pc().fb();
    EXPECT_GT(count_colour(fb, kBarLeft, kBarTop, kBarRight, kBarBottom, 15), 0);
}

}  // namespace
}  // namespace setup_test
