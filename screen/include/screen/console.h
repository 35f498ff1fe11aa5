// The PC's console: keyboard codes and text at the cursor over the graphics screen.
#pragma once

#include <cstddef>

// Waits for one key and returns its code (0..255) without echo. A key without a character
// gives 0 on one call and its scan code on the next.
int getch();
// True when a key is waiting; the key stays for the next getch.
int kbhit();
// Discards what standard input holds buffered: keys typed at the console are kept.
void flush_input();
// Moves the text cursor to the 1-based cell (column 1..80, row 1..30) of 8x16 pixels.
void gotoxy(int column, int row);
// Clears the text screen (before graphics start).
void clrscr();
// printf at the text cursor: each character paints its whole cell, light grey on black.
int con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// puts at the text cursor: the text, then a line break.
int con_puts(const char* text);
// Line input at the cursor, echoed; ends at Enter, which is not stored; Backspace erases.
// Holds at most size-1 characters: further ones are refused with the error beep.
char* con_gets(char* buffer, std::size_t size);
