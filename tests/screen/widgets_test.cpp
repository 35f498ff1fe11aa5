// The dialog frame, the YES/NO selector and the progress strip, pixel by pixel and on the clock.
#include "dialogs/widgets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "rig/picture.h"
#include "rig/temp_folder.h"
#include "rig/testing.h"
#include "screen/console.h"
#include "screen/graph.h"
#include "screen/speaker.h"

namespace {

namespace fs = std::filesystem;
using pc::testing::HeadlessPc;
using pc::testing::Picture;
using pc::testing::read_shot;
using pc::testing::TempFolder;

// What a rectangle would show: the colour of pixel (x, y), or -1 when the rectangle leaves it.
using Layer = std::function<int(int x, int y)>;

// A solid rectangle.
Layer solid(int left, int top, int right, int bottom, int colour) {
    return [=](int x, int y) {
        return x >= left && x <= right && y >= top && y <= bottom ? colour : -1;
    };
}

// A rectangle in fill pattern `pattern` (anchored to the screen): set bits `colour`, else black.
Layer patterned(HeadlessPc& pc, int left, int top, int right, int bottom, int pattern, int colour) {
    pc::FillPattern bits = pc.pc().driver().patterns[pattern];
    return [=](int x, int y) {
        if (x < left || x > right || y < top || y > bottom) return -1;
        return (bits[y % 8] & (0x80 >> (x % 8))) ? colour : 0;
    };
}

// Font-0 text: the glyph pixels only.
Layer text(HeadlessPc& pc, int left, int top, std::string label, int size, int colour) {
    const auto& font = pc.pc().driver().font8;
    return [=, &font](int x, int y) {
        int dx = x - left, dy = y - top;
        if (dx < 0 || dy < 0 || dy >= 8 * size || dx >= 8 * size * int(label.size())) return -1;
        const auto& glyph = font[static_cast<unsigned char>(label[dx / (8 * size)])];
        int bit = (dx % (8 * size)) / size;
        return (glyph[dy / size] & (0x80 >> bit)) ? colour : -1;
    };
}

// The screen after the layers are painted in order over `background`.
int expected_at(const std::vector<Layer>& layers, const Layer& background, int x, int y) {
    int colour = background(x, y);
    for (const Layer& layer : layers) {
        int c = layer(x, y);
        if (c >= 0) colour = c;
    }
    return colour;
}

// Pixels of `shown` that differ from the layers over `background`, inside the rectangle.
int mismatches(const std::function<int(int, int)>& shown, const std::vector<Layer>& layers,
               const Layer& background, int left, int top, int right, int bottom) {
    int wrong = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x)
            wrong += shown(x, y) != expected_at(layers, background, x, y);
    }
    return wrong;
}

int mismatches(HeadlessPc& pc, const std::vector<Layer>& layers, const Layer& background, int left,
               int top, int right, int bottom) {
    return mismatches([&](int x, int y) { return int(pc.pixel(x, y)); }, layers, background, left,
                      top, right, bottom);
}

int mismatches(const Picture& image, const std::vector<Layer>& layers, const Layer& background) {
    return mismatches([&](int x, int y) { return int(image.at(x, y)); }, layers, background, 0, 0,
                      639, 479);
}

// A busy picture in every colour, so that any pixel a widget touches by mistake shows.
int picture(int x, int y) { return (x * 7 + y * 3) / 5 % 16; }

void paint_picture(HeadlessPc& pc) {
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        for (int x = 0; x < pc::kScreenWidth; ++x) pc.pc().fb().plot(x, y, picture(x, y));
    }
}

// --- dialog frame --------------------------------------------------------------------------

// Every use of the frame: border, panel, title bar and both texts at their exact pixels, the
// picture beneath untouched outside (130, top)-(495, bottom), and the drawing state its
// callers write their texts with.
TEST(Framebox, DrawsItsLayersOverWhateverTheScreenShows) {
    struct Use {
        int top, bottom;
        const char* title;
    };
    for (Use u : {Use{200, 350, "Meassage Box"}, Use{100, 380, "WINER LIST BOX"},
                  Use{100, 350, "Setup Wizard"}}) {
        HeadlessPc pc;
        paint_picture(pc);
        pc.run([&] { framebox(u.top, u.bottom, u.title); });
        std::vector<Layer> frame = {
            patterned(pc, 130, u.top, 495, u.bottom, 9, 6),
            solid(140, u.top + 10, 485, u.bottom - 10, 8),
            solid(142, u.top + 12, 483, u.top + 23, 11),
            text(pc, 433, u.top + 14, "_ [] X", 1, 0),
            text(pc, 145, u.top + 14, u.title, 1, 0),
        };
        EXPECT_EQ(mismatches(pc, frame, picture, 0, 0, 639, 479), 0) << u.title;
        const pc::DrawState& d = pc.pc().draw();
        EXPECT_EQ(d.fill_pattern, 1) << u.title;
        EXPECT_EQ(d.fill_colour, 11) << u.title;
        EXPECT_EQ(d.colour, 0) << u.title;
        EXPECT_EQ(d.font, 0) << u.title;
        EXPECT_EQ(d.direction, 0) << u.title;
        EXPECT_EQ(d.text_size, 1) << u.title;
    }
}

// --- YES/NO selector -----------------------------------------------------------------------

// The buttons as they stand with `choice` on show, over the picture.
std::vector<Layer> buttons(HeadlessPc& pc, int choice) {
    bool yes = choice == 1;
    return {
        solid(320, 280, 370, 300, yes ? 0 : 8),
        solid(395, 280, 445, 300, yes ? 8 : 0),
        solid(325, 275, 375, 295, 15),
        solid(400, 275, 450, 295, 15),
        yes ? text(pc, 328, 278, "YES", 2, 2) : text(pc, 340, 282, "YES", 1, 2),
        yes ? text(pc, 420, 282, "NO", 1, 2) : text(pc, 410, 278, "NO", 2, 2),
    };
}

TEST(OptionYN, FollowsItsKeyTable) {
    struct Case {
        const char* name;
        const char* script;
        int result;  // -1: still waiting when the keys run out
    };
    const Case cases[] = {
        {"Enter first", "key Enter", 0},
        {"Tab", "key Tab Enter", 1},
        {"Tab twice", "key Tab Tab Enter", 0},
        {"Tab three times", "key Tab Tab Tab Enter", 1},
        {"Left", "key Left Enter", 1},
        {"Left from YES", "key Tab Left Enter", 1},
        {"Right", "key Right Enter", 0},
        {"Right from YES", "key Tab Right Enter", 0},
        {"uppercase K", "key K Enter", 1},
        {"lowercase k", "key k Enter", 0},
        {"lowercase k from YES", "key Tab k Enter", 0},
        {"Space from YES", "key Tab Space Enter", 0},
        {"Esc from YES", "key Tab Esc Enter", 0},
        {"digit from YES", "key Tab 5 Enter", 0},
        {"other keys in NO", "key a Space 9 Enter", 0},
        {"Down from YES", "key Tab Down Enter", 0},
        {"no Enter", "key Tab Space Tab", -1},
    };
    for (const Case& c : cases) {
        HeadlessPc pc(std::string("wait 1000\n") + c.script + "\n");
        paint_picture(pc);
        int result = -1;
        auto status = pc.run([&] { result = optionYN(); });
        if (c.result < 0) {
            EXPECT_EQ(status, 3) << c.name;  // it waits for Enter without limit
            EXPECT_EQ(mismatches(pc, buttons(pc, 1), picture, 310, 265, 460, 310), 0) << c.name;
            continue;
        }
        EXPECT_FALSE(status.has_value()) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(pc.now_ms(), 1000u) << c.name;
        // Both buttons redrawn whole: no label of an earlier state is left on a face.
        EXPECT_EQ(mismatches(pc, buttons(pc, c.result), picture, 310, 265, 460, 310), 0) << c.name;
        const pc::DrawState& d = pc.pc().draw();
        EXPECT_EQ(d.font, 0) << c.name;
        EXPECT_EQ(d.text_size, 2) << c.name;
        EXPECT_EQ(d.fill_pattern, 1) << c.name;
        EXPECT_EQ(d.fill_colour, 15) << c.name;
        EXPECT_EQ(d.colour, 2) << c.name;
    }
}

// Keys typed before the selector is drawn survive its input flush and are read in turn.
TEST(OptionYN, ReadsKeysTypedAhead) {
    struct Case {
        const char* script;
        int result;
    };
    for (Case c : {Case{"key Enter", 0}, Case{"key Tab Enter", 1}, Case{"key Tab Tab Enter", 0}}) {
        HeadlessPc pc(c.script);
        int result = -1;
        pc.run([&] {
            delay(300);  // the keys come meanwhile
            result = optionYN();
        });
        EXPECT_EQ(result, c.result) << c.script;
        EXPECT_EQ(pc.now_ms(), 300u) << c.script;  // answered at once
    }
}

// --- progress strip ------------------------------------------------------------------------

// Options of a rig whose snapshots go to `folder`, which must outlive it.
HeadlessPc::Options shots_in(const TempFolder& folder) {
    HeadlessPc::Options o;
    o.shots_dir = folder.path();
    return o;
}

// Shadow, face and the first `blocks` blocks of a strip.
std::vector<Layer> strip(HeadlessPc& pc, const GrafVariant& v, int blocks) {
    std::vector<Layer> layers = {solid(150, 220, 465, 235, v.shadow_colour),
                                 solid(155, 215, 470, 230, v.face_colour)};
    for (int k = 0; k < blocks; ++k)
        layers.push_back(patterned(pc, 160 + 13 * k, 218, 170 + 13 * k, 228, 9, 4));
    return layers;
}

const Layer kClosingBar = solid(180, 185, 460, 200, 8);

// Each variant on the virtual clock: 500 ms, then a block every step; the screen at moments in
// between; the closing bar over the caption; only the fill style changed.
TEST(GrafStrip, RunsEachVariantAtItsPace) {
    struct Variant {
        const char* name;
        const GrafVariant& v;
        bool clears;
        int shadow, face, step;
        std::uint64_t total_ms;
    };
    const Variant variants[] = {
        {"game", kGameGraf, true, 1, 10, 50, 1700},
        {"setup", kSetupGraf, false, 0, 14, 200, 5300},
    };
    for (const Variant& t : variants) {
        EXPECT_EQ(t.v.clears_screen, t.clears) << t.name;
        EXPECT_EQ(t.v.shadow_colour, t.shadow) << t.name;
        EXPECT_EQ(t.v.face_colour, t.face) << t.name;
        EXPECT_EQ(t.v.step_ms, t.step) << t.name;

        // Moments and the blocks shown then: none before 500 ms, block k from 500 + k * step.
        std::vector<std::pair<std::uint64_t, int>> moments = {{499, 0}};
        for (int k : {0, 1, 11, 23}) moments.push_back({500u + t.step * k + t.step / 2, k + 1});
        moments.push_back({t.total_ms - 1, 24});
        std::string script;
        std::uint64_t now = 0;
        for (auto [at, blocks] : moments) {
            script += "wait " + std::to_string(at - now) + "\nshot at" + std::to_string(at) + "\n";
            now = at;
        }
        TempFolder folder("dorvalen-shots");
        HeadlessPc pc(script, shots_in(folder));
        paint_picture(pc);
        auto status = pc.run([&] {
            setcolor(3);
            settextstyle(0, 0, 2);
            outtextxy(185, 186, "loading");
            graf_strip(t.v);
        });
        EXPECT_FALSE(status.has_value()) << t.name;
        EXPECT_EQ(pc.now_ms(), t.total_ms) << t.name;

        // What stood before the strip: the picture and a caption on the caption line, or, for
        // the variant that clears, a black screen.
        std::vector<Layer> before = {text(pc, 185, 186, "loading", 2, 3)};
        if (t.clears) before.push_back(solid(0, 0, 639, 479, 0));
        for (auto [at, blocks] : moments) {
            std::vector<Layer> layers = before;
            for (const Layer& l : strip(pc, t.v, blocks)) layers.push_back(l);
            Picture shown = read_shot(folder.path(), "at" + std::to_string(at));
            EXPECT_EQ(mismatches(shown, layers, picture), 0) << t.name << " at " << at << " ms";
        }
        std::vector<Layer> after = before;
        for (const Layer& l : strip(pc, t.v, 24)) after.push_back(l);
        after.push_back(kClosingBar);
        EXPECT_EQ(mismatches(pc, after, picture, 0, 0, 639, 479), 0) << t.name;

        const pc::DrawState& d = pc.pc().draw();
        EXPECT_EQ(d.colour, 3) << t.name;
        EXPECT_EQ(d.font, 0) << t.name;
        EXPECT_EQ(d.text_size, 2) << t.name;
        EXPECT_EQ(d.fill_pattern, 1) << t.name;
        EXPECT_EQ(d.fill_colour, 8) << t.name;
    }
}

// Two setup strips in a row, as on setup's progress screen: the second starts again from an
// empty face, and the caption written between them stands until its closing bar.
TEST(GrafStrip, ASecondStripStartsAfreshAndKeepsTheNewCaptionUntilItEnds) {
    TempFolder folder("dorvalen-shots");
    HeadlessPc pc("wait 5550\nshot second_start\nwait 5049\nshot second_end\n", shots_in(folder));
    paint_picture(pc);
    pc.run([] {
        setcolor(1);
        settextstyle(0, 0, 1);
        outtextxy(185, 190, "first caption");
        graf_strip(kSetupGraf);
        outtextxy(185, 190, "second caption");
        graf_strip(kSetupGraf);
    });
    EXPECT_EQ(pc.now_ms(), 10600u);
    std::vector<Layer> second = {kClosingBar, text(pc, 185, 190, "second caption", 1, 1)};
    std::vector<Layer> start = second;
    for (const Layer& l : strip(pc, kSetupGraf, 0)) start.push_back(l);
    EXPECT_EQ(mismatches(read_shot(folder.path(), "second_start"), start, picture), 0);
    std::vector<Layer> end = second;
    for (const Layer& l : strip(pc, kSetupGraf, 24)) end.push_back(l);
    EXPECT_EQ(mismatches(read_shot(folder.path(), "second_end"), end, picture), 0);
    end.push_back(kClosingBar);
    EXPECT_EQ(mismatches(pc, end, picture, 0, 0, 639, 479), 0);
}

}  // namespace
