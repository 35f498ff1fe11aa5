// The quit confirmation, the only way the game ends.
#include "dialogs/widgets.h"
#include "game.h"
#include "screen/graph.h"
#include "screen/program.h"

void msgbox() {
    framebox(200, 350, "Meassage Box");
    setcolor(15);
    outtextxy(180, 250, "Are You Want To Sure Quit Game?");
    outtextxy(210, 310, "Press TAB To Select Option.");
    outtextxy(210, 325, "Press Enter To Select Choice.");
    std::int16_t CHOICE = static_cast<std::int16_t>(optionYN());
    if (CHOICE == 1) {
        closegraph();
        dos_exit(0);
    }
    // Any answer but 1 comes here; the throw unwinds to submain, whose fresh loop redraws the
    // board and the marks still held in matrix.
    start_over();
}
