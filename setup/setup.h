// The installer: its flow, its screens and the installation of files, plus the uninstaller
// that shares its window and its start-menu folder.
#pragma once

// Rows of the installed file table that failed in this run; 0 after a clean installation.
extern int install_failures;

// The whole run of setup: SUPPORT made current, welcome screen, question, installation,
// progress and summary; ends the program (exit status 0, or 1 when a row failed).
void setup_main();
// Clears the screen and draws the setup wizard window; leaves colour 0, font 0 size 1.
void Swindow();
// The welcome texts and the large letter over the wizard window; leaves font 0 size 4.
void welcome_screen();
// Installs the files from the current directory, or ends the program (status 0) on the
// already-installed screen. Failed rows are counted in install_failures and named on stderr.
void install();
// Progress screen, then the summary screen until a key is waiting (the key stays unread).
void video();
// The progress screen: two strips under their captions, then the outcome for 2000 ms.
void progress_screen();
// One progress strip at setup's pace (fill style left solid 8).
void graf();
// The summary screen: fixed file list, the starting-file line blinking until a key waits.
void summary_screen();

// The start-menu folder of the product (at most 86 characters) into `hom`: the ninth
// environment entry from its 34th character on, or the login name where that gives no safe
// name or no Startm~1/Programs folder on the drive.
void start_menu_folder(char* hom);
// The start-menu folder of the host's login name into `hom`.
void login_start_menu_folder(char* hom);
// Whether the folder that holds `path` (all before its last separator; the current directory
// when it has none) is on the drive.
bool parent_exists(const char* path);

// The uninstaller END.EXE: asks, removes what install() put on the drive except DATA.DAT, then
// each of the four directories that is left empty; ends the program (1 when a file stayed).
void uninstall_main();
