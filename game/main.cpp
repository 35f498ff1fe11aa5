// The game: graphics from the install directory, the intro, then the move loop.
#include "game.h"
#include "screen/graph.h"
#include "screen/program.h"

namespace {

void body() {
    int gdriver = 0;
    int gmode = 0;
    initgraph(&gdriver, &gmode, "c:\\WINDOWS/Dorvalen/");
    animation();
    dos_exit(0);
}

}  // namespace

int main() { return run_program("DORVALEN GAME", body); }
