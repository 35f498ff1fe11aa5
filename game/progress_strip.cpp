// The game's pace of the progress strip between rounds.
#include "dialogs/widgets.h"
#include "game.h"

void graf() { graf_strip(kGameGraf); }
