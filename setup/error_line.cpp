#include <cstdio>

#include "setup.h"

// Standard error only: the one stream of the host that the installer writes to directly.
void error_line(const char* text) {
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
}
