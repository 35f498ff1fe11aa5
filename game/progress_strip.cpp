// The game's pace of the progress strip between rounds.
#include "screen/widgets.h"

void graf() { graf_strip(kGameGraf); }
