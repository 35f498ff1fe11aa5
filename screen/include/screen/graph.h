// Graphics services of the PC: a 640x480 screen of 16 palette colours.
// Drawing state (colour, fill style, text style) stays in force until changed.
#pragma once

// Opens graphics: loads EGAVGA.BGI (and later the stroke fonts) from the DOS directory `path`
// ("" is the current directory). *driver 0 asks for detection; *mode receives the mode.
// A missing or damaged driver file ends the program with one line on standard error.
void initgraph(int* driver, int* mode, const char* path);
// 1 when the DOS directory `path` holds a whole EGAVGA.BGI, one that initgraph would load; else
// 0. For a program that has another driver to turn to.
int driver_loads(const char* path);
// Ends graphics; the last picture stays as the run's final screen.
void closegraph();
// Clears the whole screen to black.
void cleardevice();
// 639 and 479.
int getmaxx();
int getmaxy();
// Drawing colour for lines, circles and text.
void setcolor(int colour);
// Fill pattern (1 solid, 9 interleaved texture over black) and colour used by bar.
void setfillstyle(int pattern, int colour);
// Font 0 (8x8 bitmap, size n: 8n x 8n cells) or 1 (triplex stroke font); direction 0 only.
void settextstyle(int font, int direction, int size);
// Fills the rectangle, both corners included, with the fill style; no outline; clipped.
void bar(int left, int top, int right, int bottom);
// One-pixel line in the drawing colour, both end points included.
void line(int x1, int y1, int x2, int y2);
// Outline of a circle in the drawing colour.
void circle(int x, int y, int radius);
// Text with its top-left corner at (x, y); pixels between the strokes are left alone.
void outtextxy(int x, int y, const char* text);
