/*
 * Hands setup_main to run_program and returns its result as exit status.
 */
#include "screen/program.h"
#include "setup.h"

int main() { return run_program("DORVALEN GAME Setup", setup_main); }
