/*
 * Hands uninstall_main to run_program and returns its result as the process's exit status.
 */
#include "screen/program.h"
#include "setup.h"

int main() { return run_program("DORVALEN GAME Uninstall", uninstall_main); }
