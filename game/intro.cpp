// The intro: circles sweep an X, a banner flashes, circles sweep a plus, the credits; then the
// move loop. A key moves on to the move loop at the next key test and is left for it to read.
#include "game.h"
#include "screen/console.h"
#include "screen/graph.h"
#include "screen/speaker.h"

namespace {
// Font 0 size 1, black, from x 385: at most 31 characters before the screen's right edge.
const char kCredit1[] = "Made with C++20, g++ and CMake";
const char kCredit2[] = "Graphics and sound by SDL2";
static_assert(sizeof kCredit1 - 1 <= 31 && sizeof kCredit2 - 1 <= 31);
}  // namespace

void animation() {
    std::int16_t x = 120, y = 55, x1 = 500, y1 = 55;
    std::int16_t x2 = 320, y2 = 40, x3 = 130, y3 = 230;
    std::int16_t i = 1;

    setfillstyle(1, 15);
    bar(0, 0, getmaxx(), getmaxy());
    delay(1000);

    // Phase 1: two black circles cross diagonally; their outlines stay as an X of trails.
    do {
        if (kbhit()) submain();
        setcolor(0);
        circle(x, y, 50);
        circle(x1, y1, 50);
        ++x;
        ++y;
        --x1;
        ++y1;
        delay(9);
    } while (y != 430);

    // The banner tests no key: a key pressed now waits until phase 2 would begin.
    setcolor(9);
    settextstyle(1, 0, 3);
    for (i = 1; i <= 3; ++i) {
        bar(90, 235, 700, 265);  // still solid white; the part beyond the screen is clipped
        delay(200);
        outtextxy(90, 235, "Wel Come To Dorvalen Game");
        delay(1000);
    }
    delay(500);
    bar(0, 0, getmaxx(), getmaxy());
    setcolor(4);

    // Phase 2: two red circles, one down the middle and one across; a plus of trails.
    do {
        if (kbhit()) submain();
        circle(x2, y2, 50);
        circle(x3, y3, 50);
        y2 = static_cast<std::int16_t>(y2 + 2);
        x3 = static_cast<std::int16_t>(x3 + 2);
        delay(20);
    } while (y2 != 430);

    setcolor(0);
    settextstyle(0, 0, 1);
    outtextxy(385, 6, kCredit1);
    outtextxy(385, 20, kCredit2);
    delay(1000);
    submain();
}
