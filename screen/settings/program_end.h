// How a run ends early: from wherever it is thrown (a bad setting, a host that cannot start, a
// key script that runs out), run_program turns it into the exit status.
#pragma once

#include <string>

namespace pc {

struct ProgramEnd {
    int status;
    std::string message;  // one line for standard error, or empty
};

}  // namespace pc
