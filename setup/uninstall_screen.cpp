#include <cstring>

#include "dialogs/widgets.h"
#include "screen/console.h"
#include "screen/disk.h"
#include "screen/graph.h"
#include "screen/program.h"
#include "setup.h"

namespace {

const char kDriver[] = "c:\\WINDOWS/Dorvalen/EGAVGA.BGI";
const char kRecords[] = "c:\\WINDOWS/Dorvalen/DATA.DAT";

int found;     // installed files met on the drive
int failures;  // installed files that stayed

bool exists(const char* path) {
    DosFile* f = dos_fopen(path, "rb");
    if (!f) return false;
    dos_fclose(f);
    return true;
}

void remove_file(const char* path) {
    char line[160];
    if (!exists(path)) return;
    ++found;
    if (dos_remove(path) == 0) return;
    ++failures;
    std::strcpy(line, "END.EXE: ");
    std::strncat(line, path, 100);
    std::strcat(line, ": cannot be removed");
    dos_error_line(line);
}

// The two copies in one start-menu folder, then the folder itself when it is left empty.
void remove_start_menu_folder(const char* hom) {
    char temp[100];
    std::strcpy(temp, hom);
    std::strcat(temp, "/GAME.EXE");
    remove_file(temp);
    std::strcpy(temp, hom);
    std::strcat(temp, "/UNINSTAL.EXE");
    remove_file(temp);
    dos_rmdir(hom);
}

void question_screen() {
    Swindow();
    setcolor(1);
    outtextxy(185, 165, "remove the DORVALEN GAME");
    setcolor(10);
    outtextxy(145, 200, "This removes the game, its driver, its");
    outtextxy(145, 210, "fonts and its start-menu entries. The");
    outtextxy(145, 220, "players' records (DATA.DAT) are kept.");
    setcolor(4);
    outtextxy(205, 255, "DO YOU WANT TO UNINSTALL ?");
    outtextxy(155, 283, "select your choice");
    setcolor(0);
    outtextxy(145, 325, "press `TAB' to change your choice");
}

void result_screen() {
    Swindow();
    if (found == 0) {
        setcolor(2);
        outtextxy(150, 150, "THIS SOFTWARE IS NOT INSTALLED");
    } else {
        setcolor(1);
        settextstyle(0, 0, 2);
        outtextxy(150, 150, failures ? "UNINSTALL  FAILED" : "UNINSTALL  COMPLETE");
        settextstyle(0, 0, 1);
    }
    if (exists(kRecords)) {
        setcolor(0);
        outtextxy(150, 220, "the players' records are kept in");
        outtextxy(150, 232, "c:\\WINDOWS\\Dorvalen\\DATA.DAT");
    }
    setcolor(1);
    outtextxy(310, 320, "press any key to EXIT");
}

// Removes what install() put on the drive, all but DATA.DAT, and the folders left empty.
void remove_installation() {
    char hom[100];
    char login_hom[100];

    // Out of the installed folders, so that the one it was started from can go as well.
    dos_chdir("C:\\");
    // The folder setup chose from this environment, and the login name's folder in case the
    // environment has changed since.
    start_menu_folder(hom);
    login_start_menu_folder(login_hom);
    remove_start_menu_folder(hom);
    if (std::strcmp(hom, login_hom) != 0) remove_start_menu_folder(login_hom);
    remove_file("c:\\PROGRA~1/Dorvalen/GAME.EXE");
    remove_file("c:\\PROGRA~1/Dorvalen/END.EXE");
    remove_file("c:\\WINDOWS/Dorvalen/BOLD.CHR");
    remove_file("c:\\WINDOWS/Dorvalen/SANS.CHR");
    remove_file("c:\\WINDOWS/Dorvalen/TRIP.CHR");
    // The driver marks the installation, so it goes last: an uninstall that stops halfway
    // can be run again.
    remove_file(kDriver);
    // Only directories left empty go; the one that holds DATA.DAT stays.
    dos_rmdir("c:\\PROGRA~1/Dorvalen");
    dos_rmdir("c:\\WINDOWS/Dorvalen");
    dos_rmdir("c:\\WINDOWS");
}

// The result screen's lines on standard error, for a run without a screen.
void report_result() {
    if (found == 0) {
        dos_error_line("END.EXE: THIS SOFTWARE IS NOT INSTALLED");
    } else {
        dos_error_line(failures ? "END.EXE: UNINSTALL  FAILED" : "END.EXE: UNINSTALL  COMPLETE");
    }
    if (exists(kRecords)) {
        dos_error_line("END.EXE: the players' records are kept in c:\\WINDOWS\\Dorvalen\\DATA.DAT");
    }
}

}  // namespace

void uninstall_main() {
    int gdriver, gmode;
    int choice;
    const char* driver_path;

    found = 0;
    failures = 0;
    gdriver = 0;
    clrscr();
    // Wherever it is started from, the installed driver is the one to draw with; before an
    // installation, or where the installed one is gone or damaged, the one beside it.
    driver_path = driver_loads("c:\\WINDOWS/Dorvalen/") ? "c:\\WINDOWS/Dorvalen/"
                  : driver_loads("")                    ? ""
                                                        : nullptr;
    if (driver_path == nullptr) {
        // Nothing to draw the question with: the copies in the installed folders have no
        // driver beside them. Running the uninstaller is the answer, and it is the way back
        // from an installation whose driver broke.
        dos_error_line(
            "END.EXE: no whole graphics driver to draw with "
            "(c:\\WINDOWS/Dorvalen/EGAVGA.BGI is missing or damaged); "
            "removing the installation without asking");
        remove_installation();
        report_result();
        dos_exit(failures ? 1 : 0);
    }
    initgraph(&gdriver, &gmode, driver_path);
    cleardevice();
    question_screen();
    choice = optionYN();
    if (choice != 1) {
        closegraph();
        dos_exit(0);
    }
    remove_installation();
    result_screen();
    getch();
    closegraph();
    dos_exit(failures ? 1 : 0);
}
