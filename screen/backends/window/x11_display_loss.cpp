/*
 * Replaces Xlib's I/O error handler for the object's lifetime; the handler ends the process
 * itself, because Xlib exits once it returns.
 */
#include "backends/window/x11_display_loss.h"

#include <cstdlib>
#include <string>

#include "backends/window/stop_signals.h"
#include "backends/window/x11_library.h"

namespace pc {

DisplayLossHandler::DisplayLossHandler() {
    // Another driver than x11 loads no X library, and has nothing to hook.
    const X11Calls* x = x11_calls();
    if (!x) return;
    // Stored before the hook is set, and static, because Xlib calls lost() without an object.
    display_string_ = x->display_string;
    set_ = x->set_io_error_handler;
    previous_ = set_(&DisplayLossHandler::lost);
}

DisplayLossHandler::~DisplayLossHandler() {
    if (set_) set_(previous_);
}

int DisplayLossHandler::lost(Display* display) {
    if (StopSignals::requested()) end_process(0, "");
    // XDisplayString reads the local Display structure, so it needs no live connection.
    const char* name = display && display_string_ ? display_string_(display) : nullptr;
    if (!name || !*name) name = std::getenv("DISPLAY");
    end_process(1, std::string("the display ") + (name && *name ? name : "(unnamed)") +
                       " went away (its server ended or the connection broke); the program"
                       " ends without its window");
}

}  // namespace pc
