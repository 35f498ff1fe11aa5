/*
 * Puts a failure line on a stream and, where a desktop user would miss it, in a message box as
 * well; the environment and the state of standard error decide which.
 */
#include "backends/window/message/player_message.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

namespace pc {
namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool headless_asked() {
    const char* video = std::getenv("DORVALEN_VIDEO");
    return video && std::strcmp(video, "headless") == 0;
}

void tell_player(const std::string& title, const std::string& line, bool headless,
                 std::FILE* stream) {
    std::fprintf(stream, "%s\n", line.c_str());
    // Flushed first, since the box holds this thread until it is closed.
    std::fflush(stream);
    show_player(title, line, headless);
}

void show_player(const std::string& title, const std::string& line, bool headless) {
    // An empty display variable counts as absent. Standard error is what is tested here, whatever
    // stream tell_player() wrote to.
    if (headless || isatty(STDERR_FILENO) || !(set("DISPLAY") || set("WAYLAND_DISPLAY"))) return;
    if (const char* log = std::getenv("DORVALEN_MESSAGE_LOG"); log && *log) {
        if (std::FILE* out = std::fopen(log, "a")) {
            std::fprintf(out, "%s: %s\n", title.c_str(), line.c_str());
            std::fclose(out);
        }
        return;
    }
#ifndef __EMSCRIPTEN__
    // Needs no SDL_Init; a box that cannot be shown leaves the line where it was written.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), line.c_str(), nullptr);
#endif
}

}  // namespace pc
