// The help screen: the rules, the keypad diagram and a blinking credit banner to a rising tone.
#include <climits>

#include "game.h"
#include "screen/console.h"
#include "screen/graph.h"
#include "screen/speaker.h"

namespace {
// Font 0 size 2 from x 125: at most 24 characters, so that the erase bar (up to x 520) wipes it.
const char kBanner[] = "Built in C++20 with SDL2";
static_assert(sizeof kBanner - 1 <= 24);
}  // namespace

void HELP() {
    // The tone's frequency. Wider than the original's 16 bits, so that it keeps rising rather
    // than wrap around to a negative value and come back into hearing after half an hour.
    int i = 50;

    cleardevice();
    setfillstyle(1, 7);
    bar(0, 0, getmaxx(), getmaxy());
    setcolor(14);
    settextstyle(0, 0, 2);
    outtextxy(50, 25, "THE INSTRUCTIONS TO PLAY THE GAME");
    setcolor(5);
    outtextxy(380, 100, "X");
    outtextxy(387, 118, "O");
    setcolor(1);
    outtextxy(220, 185, "7   8   9");
    outtextxy(220, 225, "4   5   6");
    outtextxy(220, 275, "1   2   3");
    settextstyle(0, 0, 1);
    setcolor(0);
    outtextxy(50, 90, "[*]   Two players must need to play this game.");
    outtextxy(50, 105, "[*]   First player holds the simbol of      .");
    outtextxy(50, 120, "[*]   Second player holds the simbol of      .");
    outtextxy(50, 320, "[*]   Which player creats a straight line into the box, he is the winer.");
    outtextxy(50, 335, "[*]   To restart the game as fresh, press  `R'.");
    outtextxy(50, 350, "[*]   press  `0' (zero)  to exit the game.");
    outtextxy(330, 460, "press any key to return back into game");
    line(250, 170, 250, 300);
    line(320, 170, 320, 300);
    line(200, 210, 375, 210);
    line(200, 260, 375, 260);
    setcolor(4);
    outtextxy(150, 150, "The Keywords which contains the value of puzzle box");

    setcolor(10);
    settextstyle(0, 0, 2);
    // The key is only tested, never read: it stays for the move loop as its next command.
    // Tested once a second, after the erase, so the screen may stay up to a second longer.
    while (!kbhit()) {
        outtextxy(125, 400, kBanner);
        // No upper limit: past the speaker's range the tone is silence, yet still logged.
        sound(i);
        delay(500);
        bar(123, 398, 520, 435);  // still the background's light grey
        delay(500);
        if (i <= INT_MAX - 15) i += 15;
    }
    nosound();

    Swindow();
    subshow();
}
