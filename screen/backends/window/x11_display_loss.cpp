#include "backends/window/x11_display_loss.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "backends/window/stop_signals.h"

namespace pc {

DisplayLossHandler::DisplayLossHandler() {
    // The X library that SDL's x11 driver has loaded; another driver uses none.
    library_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!library_) return;
    auto set = reinterpret_cast<Handler (*)(Handler)>(dlsym(library_, "XSetIOErrorHandler"));
    display_string_ = reinterpret_cast<const char* (*)(void*)>(dlsym(library_, "XDisplayString"));
    if (!set) {
        dlclose(library_);
        library_ = nullptr;
        return;
    }
    set_ = set;
    previous_ = set_(&DisplayLossHandler::lost);
}

DisplayLossHandler::~DisplayLossHandler() {
    if (!library_) return;
    set_(previous_);
    dlclose(library_);
}

int DisplayLossHandler::lost(void* display) {
    if (StopSignals::requested()) end_process(0, "");
    const char* name = display && display_string_ ? display_string_(display) : nullptr;
    if (!name || !*name) name = std::getenv("DISPLAY");
    end_process(1, std::string("the display ") + (name && *name ? name : "(unnamed)") +
                       " went away (its server ended or the connection broke); the program"
                       " ends without its window");
}

}  // namespace pc
