// A failure told to the player. Started from a desktop's menu, a program's standard error goes
// nowhere anyone looks, so the line is also shown in a message box there; on a terminal, and in
// a run without a window, the line alone.
#pragma once

#include <cstdio>
#include <string>

namespace pc {

// Writes `line` to `stream`; when standard error is no terminal, the run is not `headless`
// and a display is named (DISPLAY or WAYLAND_DISPLAY), shows it in a message box titled
// `title` as well, and returns when the player has closed it. DORVALEN_MESSAGE_LOG, where set
// (the tests), receives "title: line" instead of the box.
void tell_player(const std::string& title, const std::string& line, bool headless,
                 std::FILE* stream = stderr);

// The box of tell_player() alone, for `text` already written where it belongs.
void show_player(const std::string& title, const std::string& text, bool headless);

// Whether DORVALEN_VIDEO asks for a run without a window, for a failure before the settings are
// read.
bool headless_asked();

}  // namespace pc
