/*
 * Paints the grey screen and the black shadow first, because framebox() must cover all but the
 * shadow's edge.
 */
#include "dialogs/widgets.h"
#include "screen/graph.h"
#include "setup.h"

void Swindow() {
    cleardevice();
    setfillstyle(1, 7);
    bar(0, 0, getmaxx(), getmaxy());
    setfillstyle(1, 0);
    bar(120, 110, 485, 360);
    framebox(100, 350, "Setup Wizard");
}
