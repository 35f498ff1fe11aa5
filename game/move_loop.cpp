// The move loop: one key at a time, dispatched to a move, a screen or the invalid-key response.
#include "dialogs/widgets.h"
#include "game.h"
#include "screen/console.h"
#include "screen/graph.h"
#include "screen/speaker.h"

namespace {

// One run of the move loop from its start; left only by start_over() or the program's end.
[[noreturn]] void run_loop() {
    std::int16_t flag = 0;
    Swindow();
    subshow();
    for (;;) {
        flush_input();
        char choice = static_cast<char>(getch());
        setfillstyle(1, 0);
        bar(300, 400, 600, 430);

        if (choice == 27) {
            HELP();
            continue;
        }
        if (choice == '0') msgbox();
        if (choice == 's' || choice == 'S') {
            // winlist draws its window again at once; the first one shows only for an instant.
            winbox1();
            winlist();
        }
        if (choice >= '1' && choice <= '9' && cell_free(choice - '0')) {
            int d = choice - '0';
            int mark = flag == 0 ? 1 : 2;
            setcolor(5);
            settextstyle(0, 0, 2);
            outtextxy(mark_x(d), mark_y(d), mark == 1 ? "X" : "O");
            // The turn passes before the line test, so Refresh learns the loser's turn.
            flag = flag == 0 ? 1 : 0;
            place(d, mark);
            if (const WinLine* won = line_test(d)) {
                setcolor(3);
                line(won->x1, won->y1, won->x2, won->y2);
                flag = Refresh(flag);
                continue;
            }
            result();
            continue;
        }
        if (choice == 'R' || choice == 'r') {
            flag = 0;
            Swindow();
            clear_flags();
            graf();
            flag = Clear(flag);
            continue;
        }
        invalid_key();
    }
}

}  // namespace

void invalid_key() {
    sound(2589);
    delay(150);
    nosound();
    setcolor(2);
    settextstyle(0, 0, 1);
    outtextxy(300, 400, "Invalid key press");
}

void start_over() { throw StartOver{}; }

// The screens that end in "the move loop starts over" unwind to here, so however many times
// that happens the stack stays as deep as one run of the loop.
void submain() {
    for (;;) {
        try {
            run_loop();
        } catch (const StartOver&) {
        }
    }
}
