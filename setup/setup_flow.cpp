#include "dialogs/widgets.h"
#include "screen/console.h"
#include "screen/disk.h"
#include "screen/graph.h"
#include "screen/program.h"
#include "setup.h"

void setup_main() {
    int gdriver, gmode;
    int choice;

    install_failures = 0;  // one run per process, but the test rig runs many
    gdriver = 0;
    clrscr();
    // No command interpreter here can change our directory, so we change it ourselves; a
    // missing SUPPORT leaves the directory as it was.
    dos_chdir("SUPPORT");
    initgraph(&gdriver, &gmode, "");
    cleardevice();
    Swindow();
    welcome_screen();
    choice = optionYN();
    if (choice == 1) {
        Swindow();
        setcolor(14);
        outtextxy(165, 130, "THANK YOU FOR START THE INSTALLATION");
        install();
        video();
    }
    closegraph();
    dos_exit(install_failures ? 1 : 0);
}
