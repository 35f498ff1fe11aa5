#include "screen/graph.h"
#include "setup.h"

void welcome_screen() {
    setcolor(1);
    outtextxy(185, 165, "welcome into         programming");
    setcolor(10);
    outtextxy(145, 200, "You open the setup window of your personal");
    outtextxy(145, 210, "software,which works on a Game Name-");
    outtextxy(145, 220, "DORVALEN GAME");
    setcolor(4);
    outtextxy(215, 255, "DO YOU WANT TO INSTALL ?");
    outtextxy(155, 283, "select your choice");
    setcolor(0);
    outtextxy(145, 325, "press `TAB' to change your choice");
    // The large letter fills the gap of nine blanks in the first line.
    settextstyle(0, 0, 4);
    setcolor(14);
    outtextxy(305, 150, "C");
}
