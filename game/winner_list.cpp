// The winner list: every stored record, ten to a page, numbered in the order of storing.
#include <cstring>

#include "dialogs/widgets.h"
#include "game.h"
#include "screen/console.h"
#include "screen/graph.h"

namespace {

// A name as a row shows it: up to its 0 byte, and never beyond its 60-byte field.
void put_name(const char (&field)[60]) {
    char name[sizeof field + 1];
    std::memcpy(name, field, sizeof field);
    name[sizeof field] = '\0';
    con_puts(name);
}

// What the list says when DATA.DAT cannot be opened: a file that another game keeps locked
// (one stopped in the middle of a store) is there and whole, so it is called busy, not missing.
const char* no_file_text() { return dos_fbusy() ? "DATA FILE IS BUSY" : "NO DATA FILE WAS FOUND"; }

}  // namespace

void winbox1() {
    framebox(100, 380, "WINER LIST BOX");
    setcolor(15);
    outtextxy(160, 130, "WINER NAME");
    outtextxy(380, 130, "LOOSER NAME ");
    setcolor(0);
    line(150, 147, 477, 147);
    // The messages of the list are drawn in the colour left here.
    setcolor(4);
}

void winlist() {
    wk w;
    // Counts and numbers run past 32767: a 16-bit count would call 65,536 records none.
    long count = 0;
    long c = 1;
    std::int16_t count1 = 0;
    std::int16_t y = 11;
    const std::int16_t x = 24;
    const std::int16_t x2 = 40;
    const std::int16_t x1 = 45;
    int ch = 0;

    winbox1();
    fs = dos_fopen(kRecordFile, "rb");
    if (fs == nullptr) {
        outtextxy(225, 230, no_file_text());
    } else {
        while (read_record(&w)) ++count;
        dos_fclose(fs);
        if (count == 0) outtextxy(225, 230, "NO RECORD WAS FOUND");

        fs = dos_fopen(kRecordFile, "rb");
        if (fs == nullptr) {
            // Gone between the two passes: say so, unless "NO RECORD" already stands there.
            if (count != 0) outtextxy(225, 230, no_file_text());
        } else {
            while (read_record(&w)) {
                gotoxy(x - 5, y);
                con_printf("%ld.)", c);
                gotoxy(x, y);
                put_name(w.win);
                gotoxy(x2, y);
                con_printf("Vs");
                gotoxy(x1, y);
                put_name(w.loss);
                ++y;
                ++c;
                ++count1;
                if (count1 == 10) {
                    gotoxy(19, 23);
                    con_printf("Press enter key to continue & `E' to exit ");
                    ch = getch();
                    if (ch == 'e' || ch == 'E') break;
                    count1 = 0;
                    y = 11;
                    winbox1();
                }
            }
            dos_fclose(fs);
        }
        fs = nullptr;
    }
    setcolor(15);
    outtextxy(210, 325, "Press any key to back.");
    getch();
    start_over();
}
