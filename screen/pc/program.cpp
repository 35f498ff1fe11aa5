#include "screen/program.h"

#include <cstdio>
#include <exception>

#include "backends/window/message/player_message.h"
#include "pc/machine.h"
#include "settings/message_line.h"
#include "settings/settings.h"

int run_program(const char* title, void (*body)()) {
    int status = 0;
    bool headless = pc::headless_asked();
    std::string failure;
    try {
        pc::Settings settings = pc::settings_from_environment(title);
        headless = settings.video == pc::Settings::Video::Headless;
        pc::boot(std::move(settings));
        body();
    } catch (const pc::ProgramEnd& end) {
        status = end.status;
        failure = pc::printable(end.message);
    } catch (const std::exception& error) {
        status = 1;
        failure = pc::printable(std::string(title) + ": " + error.what());
    }
    // The last tone's end is logged only as the machine ends, and a capture rendered then.
    // A script that ran out still ran the program as far as it went.
    const bool whole = status == 0 || status == 3;
    if (pc::ProgramEnd late = pc::shutdown(whole); !late.message.empty()) {
        if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
        failure = pc::printable(late.message);
        if (status == 0) status = late.status;
    }
    // A closed window ends with 0 and says nothing; what ends a run otherwise is the player's
    // to see, once the window is gone.
    if (!failure.empty()) {
        if (status != 0) {
            pc::tell_player(title, failure, headless);
        } else {
            std::fprintf(stderr, "%s\n", failure.c_str());
        }
    }
    return status;
}

void dos_exit(int status) { throw pc::ProgramEnd{status, ""}; }

void dos_error_line(const char* text) {
    std::fprintf(stderr, "%s\n", pc::printable(text ? text : "").c_str());
}
