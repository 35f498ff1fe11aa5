#include "screen/console.h"
#include "screen/graph.h"
#include "screen/speaker.h"
#include "setup.h"

void summary_screen() {
    Swindow();
    setcolor(1);
    outtextxy(150, 130, "[*]  list of installed files ____");
    outtextxy(150, 235, "[*]  can not display database name and");
    outtextxy(200, 245, "location for security");
    outtextxy(310, 320, "press any key to EXIT");
    setcolor(14);
    outtextxy(150, 260, "[*]  Starting file to run this project");
    // The list is the product's fixed text, not the installed file table: it shows the fonts
    // beside GAME.EXE and names a SCRI.CHR that is never installed.
    setcolor(0);
    outtextxy(150, 142, "c:\\PROGRAM FILES\\ Dorvalen \\ BOLD.CHR");
    outtextxy(150, 152, "c:\\PROGRAM FILES\\ Dorvalen \\ GAME.EXE");
    outtextxy(150, 162, "c:\\PROGRAM FILES\\ Dorvalen \\ SANS.CHR");
    outtextxy(150, 172, "c:\\PROGRAM FILES\\ Dorvalen \\ SCRI.CHR");
    outtextxy(150, 182, "c:\\PROGRAM FILES\\ Dorvalen \\ TRIP.CHR");
    // The key that ends the screen stays for whatever reads the keyboard next.
    while (!kbhit()) {
        setfillstyle(1, 15);
        bar(150, 270, 475, 305);
        delay(500);
        setcolor(0);
        settextstyle(0, 0, 1);
        outtextxy(160, 280, "C:\\PROGRAM FILES \\dorvalen\\ GAME(.exe)");
        delay(1000);
    }
}
