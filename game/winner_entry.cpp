// The winner entry dialog: offers to store the round's two names as one record.
#include <cstring>

#include "dialogs/widgets.h"
#include "game.h"
#include "screen/console.h"
#include "screen/graph.h"

void winbox() {
    wk w;
    framebox(200, 350, "Meassage Box");
    setcolor(15);
    outtextxy(160, 250, "ENTER WINER NAME  :-");
    outtextxy(160, 280, "ENTER LOOSER NAME :-");
    outtextxy(210, 325, "Press Enter To Save This Record.");
    outtextxy(140, 230, " Press 'Y'to enter winer and losser name..");

    getch();  // the key that ended the announcement
    char ch = static_cast<char>(getch());
    if (ch == 'y' || ch == 'Y') {
        // Cleared first, so that no stale memory reaches the file after the names' 0 bytes.
        std::memset(&w, 0, sizeof w);
        gotoxy(41, 16);
        flush_input();
        con_gets(w.win, sizeof w.win);  // at most 59 characters: the 0 byte stays in the field
        gotoxy(41, 18);
        flush_input();
        con_gets(w.loss, sizeof w.loss);
        // The Enter that ends the loser's name is the one "Press Enter To Save" asks for.
        if (store_record(&w)) return;
    }
    setfillstyle(1, 8);
    bar(200, 320, 485, 340);
    outtextxy(210, 325, "The record is not save..");
}
