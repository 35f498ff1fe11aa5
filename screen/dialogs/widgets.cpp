// Dialog furniture shared by game and setup: the frame, the YES/NO selector, the progress strip.
// None of them restores the drawing state it changes; callers rely on what each leaves.
#include "dialogs/widgets.h"

#include "screen/console.h"
#include "screen/graph.h"
#include "screen/speaker.h"

void framebox(int top, int bottom, const char* title) {
    setfillstyle(9, 6);
    bar(130, top, 495, bottom);
    setfillstyle(1, 8);
    bar(140, top + 10, 485, bottom - 10);
    setfillstyle(1, 11);
    bar(142, top + 12, 483, top + 23);
    // Callers write their dialog texts in font 0 size 1 without setting the style again.
    setcolor(0);
    settextstyle(0, 0, 1);
    outtextxy(433, top + 14, "_ [] X");
    outtextxy(145, top + 14, title);
}

namespace {

// The choice on show (0 NO, 1 YES) and the code read in the NO state.
short CHOICE;
short ch;

void button_faces() {
    setfillstyle(1, 15);
    bar(325, 275, 375, 295);
    bar(400, 275, 450, 295);
}

void draw_no_state() {
    settextstyle(0, 0, 1);
    setfillstyle(1, 8);
    bar(320, 280, 370, 300);
    setfillstyle(1, 0);
    bar(395, 280, 445, 300);
    button_faces();
    setcolor(2);
    outtextxy(340, 282, "YES");
    settextstyle(0, 0, 2);
    outtextxy(410, 278, "NO");
}

void draw_yes_state() {
    settextstyle(0, 0, 1);
    setfillstyle(1, 0);
    bar(320, 280, 370, 300);
    setfillstyle(1, 8);
    bar(395, 280, 445, 300);
    button_faces();
    setcolor(2);
    outtextxy(420, 282, "NO");
    settextstyle(0, 0, 2);
    outtextxy(328, 278, "YES");
}

}  // namespace

int optionYN() {
    for (;;) {
        CHOICE = 0;
        draw_no_state();
        // Only the NO state flushes: keys typed ahead at the console survive it and are read
        // in turn, so a waiting Enter answers NO at once.
        flush_input();
        ch = static_cast<short>(getch());
        if (ch == 13) return CHOICE;
        // 75 is uppercase K and also the second code of Left arrow, so both switch to YES.
        if (ch != 9 && ch != 75) continue;
        draw_yes_state();
        CHOICE = 1;
        if (getch() == 13) return CHOICE;
        // Any other key, Tab included, goes back to NO.
    }
}

const GrafVariant kGameGraf{true, 1, 10, 50};
const GrafVariant kSetupGraf{false, 0, 14, 200};

void graf_strip(const GrafVariant& variant) {
    if (variant.clears_screen) cleardevice();
    setfillstyle(1, variant.shadow_colour);
    bar(150, 220, 465, 235);
    setfillstyle(1, variant.face_colour);
    bar(155, 215, 470, 230);
    // Fixed waits alone set the pace: the strip measures no work of its caller.
    short X = 160;
    short i = 0;
    delay(500);
    while (i < 24) {
        setfillstyle(9, 4);
        bar(X, 218, X + 10, 228);
        ++i;
        X = static_cast<short>(X + 13);
        delay(variant.step_ms);
    }
    // Paints the caption band in the panel's grey, wiping the caption written above the strip.
    setfillstyle(1, 8);
    bar(180, 185, 460, 200);
}
