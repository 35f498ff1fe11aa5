#include "dialogs/widgets.h"
#include "screen/graph.h"
#include "screen/speaker.h"
#include "setup.h"

void graf() { graf_strip(kSetupGraf); }

void progress_screen() {
    Swindow();
    setcolor(10);
    settextstyle(0, 0, 2);
    outtextxy(150, 135, "INSTALL  START");
    setcolor(1);
    settextstyle(0, 0, 1);
    // Both captions share one line: each strip paints it over when it ends, and leaves the
    // colour and the text style for the next caption.
    outtextxy(185, 190, "system files are loading ....");
    graf();
    outtextxy(185, 190, "supporting files are loading ....");
    graf();
    outtextxy(450, 320, "wait");
    settextstyle(0, 0, 2);
    outtextxy(150, 250, install_failures ? "INSTALL  FAILED" : "INSTALL  SUCCESSFULL");
    if (install_failures) {
        // The next setup may refuse over what did land: the way back.
        settextstyle(0, 0, 1);
        outtextxy(150, 275, "run END.EXE, then setup");
    }
    delay(2000);
}

void video() {
    progress_screen();
    summary_screen();
}
