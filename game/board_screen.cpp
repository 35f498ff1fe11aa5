// The board screen and the marks drawn over it.
#include "game.h"
#include "screen/graph.h"

namespace {
// Index 0 is padding, since cell_row and cell_col give 1 to 3; digit 6 is row 2, column 3, so its
// mark goes at (370, 215).
const int kMarkX[4] = {0, 240, 305, 370};  // by column
const int kMarkY[4] = {0, 160, 215, 270};  // by row
}  // namespace

int mark_x(int d) { return kMarkX[cell_col(d)]; }
int mark_y(int d) { return kMarkY[cell_row(d)]; }

// Clearing the screen wipes the marks too, so a caller that keeps the round going must call
// subshow afterwards.
void Swindow() {
    cleardevice();
    setcolor(4);
    settextstyle(0, 0, 3);
    outtextxy(30, 50, "DORVALEN GAME");
    setcolor(15);
    line(225, 190, 400, 190);
    line(225, 250, 400, 250);
    line(275, 150, 275, 300);
    line(350, 150, 350, 300);
    setcolor(14);
    settextstyle(0, 0, 1);
    outtextxy(25, 450,
              "press `Esc' to Help.     press  `0'(zero) to exit.    press `R' to restart.");
    outtextxy(25, 470, "Press `S' To Show the Winer List");
    setcolor(2);
    outtextxy(50, 400, "ENTER  VALUE :");
}

void subshow() {
    for (int d : kBoardOrder) {
        int mark = matrix[cell_row(d)][cell_col(d)];
        // Empty cells hold 0 or a sentinel from 5 to 13, so only placed marks get past this test.
        if (mark != 1 && mark != 2) continue;
        setcolor(5);
        settextstyle(0, 0, 2);
        outtextxy(mark_x(d), mark_y(d), mark == 1 ? "X" : "O");
    }
}
