// The end of a round: the win sequence, the unfinished round, and the fresh board after both.
#include "dialogs/widgets.h"
#include "game.h"
#include "screen/console.h"
#include "screen/graph.h"
#include "screen/speaker.h"

std::int16_t Refresh(std::int16_t flag) {
    refill();
    // The key that ends the announcement stays waiting: winbox takes it first.
    while (!kbhit()) {
        sound(200);
        gotoxy(50, 24);
        con_printf("%s", flag != 0 ? "FIRST  PLAYER  IS  WINER" : "SECOND  PLAYER  IS  WINER");
        delay(1000);
        nosound();
        gotoxy(50, 24);
        con_printf("%29s", "");
        delay(500);
    }
    winbox();
    char ch = static_cast<char>(getch());
    sub_REFRESH(ch);
    graf();
    Swindow();
    clear_flags();
    return 0;
}

void sub_REFRESH(char ch) {
    if (ch == 'R' || ch == 'r') {
        // The board is emptied and drawn twice over; the strip that follows clears it anyway.
        refill();
        Swindow();
        clear_flags();
        Clear(0);
    } else if (ch == '0') {
        refill();
        clear_flags();
        msgbox();
    } else {
        // Shown only for an instant: the progress strip clears the screen next.
        invalid_key();
    }
}

void result() {
    if (!full_test()) return;
    sound(2589);
    delay(150);
    nosound();
    setcolor(2);
    while (!kbhit()) {
        settextstyle(0, 0, 1);
        outtextxy(250, 400, "Incomplite game press any key to reset the game");
        delay(500);
        // The fill style is the move loop's erase (solid black); the right edge lies off-screen.
        bar(240, 390, 900, 410);
        delay(100);
    }
    graf();
    refill();
    clear_flags();
    Clear(0);
    start_over();
}

std::int16_t Clear(std::int16_t) {
    refill();
    Swindow();
    return 0;
}
