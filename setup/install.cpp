#include <cstring>

#include "screen/console.h"
#include "screen/disk.h"
#include "screen/graph.h"
#include "screen/program.h"
#include "screen/speaker.h"
#include "setup.h"

int install_failures = 0;

// The original's streams of the copy, kept by their names; nothing outside this file uses them.
static DosFile* p1;  // target of the copy in progress
static DosFile* p2;  // its source

namespace {

// One line on standard error naming the target that was not installed, and why.
void row_failed(const char* target, const char* reason) {
    char line[240];
    ++install_failures;
    std::strcpy(line, "setup: ");
    std::strncat(line, target, 100);
    std::strcat(line, ": ");
    std::strncat(line, reason, 80);
    // Once the driver is there setup refuses to run again, so the way back is said each time.
    std::strcat(line, "; run END.EXE, then setup");
    dos_error_line(line);
}

// Why `target` could not be opened for writing.
const char* create_failure(const char* target) {
    return parent_exists(target) ? "cannot be created" : "its folder does not exist";
}

// Copies source `s` to target `t` byte by byte. The source is opened first, so a source that
// cannot be read leaves no empty target behind.
void copy(const char* t, const char* s) {
    int c;  // an int, so that the byte 0xFF is never taken for the end of the file
    char reason[80];
    bool ok = true;

    p2 = dos_fopen(s, "rb");
    if (!p2) {
        std::strcpy(reason, "source ");
        std::strncat(reason, s, 40);
        std::strcat(reason, " cannot be read");
        row_failed(t, reason);
        return;
    }
    p1 = dos_fopen(t, "wb");
    if (!p1) {
        dos_fclose(p2);
        row_failed(t, create_failure(t));
        return;
    }
    // The end is known only once a read has met it: testing before the read would write
    // one byte too many.
    while ((c = dos_fgetc(p2)) != -1) {
        if (dos_fputc(c, p1) == -1) {
            ok = false;
            break;
        }
    }
    // The copy takes the target's name only when it closes whole, so no kill, power loss or
    // full disk leaves a short file there; a short driver would stand as the mark of an
    // installation. A target that is not copied whole is removed, an older one too.
    if (ok && !dos_feof(p2)) {
        std::strcpy(reason, "reading ");
        std::strncat(reason, s, 40);
        std::strcat(reason, " failed");
        dos_fclose(p2);
        dos_fdiscard(p1);
        dos_remove(t);
        row_failed(t, reason);
        return;
    }
    dos_fclose(p2);
    if (dos_fclose(p1) != 0) ok = false;
    if (!ok) {
        dos_remove(t);
        row_failed(t, "writing failed");
    }
}

void already_installed() {
    Swindow();
    setcolor(2);
    outtextxy(150, 150, "THIS SOFTWARE IS ALREADY INSTALLED");
    setcolor(0);
    outtextxy(180, 220, "kindly uninstall that first");
    delay(8000);
    closegraph();
    dos_exit(0);
}

}  // namespace

void install() {
    char hom[100];
    char temp[100];
    char temp1[100];
    DosFile* f;

    start_menu_folder(hom);

    // The installed driver marks an earlier installation.
    f = dos_fopen("c:\\WINDOWS/Dorvalen/EGAVGA.BGI", "rb");
    if (f) {
        dos_fclose(f);
        already_installed();
    }

    dos_mkdir("c:\\WINDOWS");
    dos_mkdir("c:\\WINDOWS/Dorvalen");
    dos_mkdir("c:\\PROGRA~1/Dorvalen");
    getch();
    dos_mkdir(hom);

    // Appending creates the record file when it is missing and keeps the players' records
    // when it is there.
    f = dos_fopen("c:\\WINDOWS/Dorvalen/data.dat", "ab");
    if (!f) {
        row_failed("c:\\WINDOWS/Dorvalen/data.dat",
                   create_failure("c:\\WINDOWS/Dorvalen/data.dat"));
    } else if (dos_fclose(f) != 0) {
        row_failed("c:\\WINDOWS/Dorvalen/data.dat", "writing failed");
    }

    copy("c:\\PROGRA~1/Dorvalen/GAME.EXE", "GAME.EXE");
    copy("c:\\PROGRA~1/Dorvalen/END.EXE", "END.EXE");
    std::strcpy(temp, hom);
    std::strcat(temp, "/GAME.EXE");
    copy(temp, "GAME.EXE");
    std::strcpy(temp1, hom);
    std::strcat(temp1, "/UNINSTAL.EXE");
    copy(temp1, "END.EXE");
    copy("c:\\WINDOWS/Dorvalen/EGAVGA.BGI", "EGAVGA.bgi");
    copy("c:\\WINDOWS/Dorvalen/BOLD.CHR", "BOLD.chr");
    copy("c:\\WINDOWS/Dorvalen/SANS.CHR", "SANS.chr");
    copy("c:\\WINDOWS/Dorvalen/TRIP.CHR", "TRIP.chr");
}
