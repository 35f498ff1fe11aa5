#include "screen/program.h"
#include "setup.h"

int main() { return run_program("Uninstall", uninstall_main); }
