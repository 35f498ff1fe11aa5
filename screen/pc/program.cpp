#include "screen/program.h"

#include <cstdio>
#include <exception>

#include "pc/machine.h"
#include "settings/settings.h"

int run_program(const char* title, void (*body)()) {
    int status = 0;
    try {
        pc::boot(pc::settings_from_environment(title));
        body();
    } catch (const pc::ProgramEnd& end) {
        status = end.status;
        if (!end.message.empty()) std::fprintf(stderr, "%s\n", end.message.c_str());
    } catch (const std::exception& error) {
        status = 1;
        std::fprintf(stderr, "%s: %s\n", title, error.what());
    }
    // The last tone's end is logged only as the machine ends.
    if (std::string failure = pc::shutdown(); !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        if (status == 0) status = 2;
    }
    return status;
}

void dos_exit(int status) { throw pc::ProgramEnd{status, ""}; }

void dos_error_line(const char* text) { std::fprintf(stderr, "%s\n", text ? text : ""); }
