#include "screen/program.h"
#include "setup.h"

int main() { return run_program("Setup Wizard", setup_main); }
