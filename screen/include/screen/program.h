// Start and end of a program on the PC.
#pragma once

// Boots the PC from the DORVALEN_* environment, runs `body`, and returns the exit status:
// the program's own, 1 after a start-up failure, 2 for an unusable setting, key script,
// snapshot folder or sound log (also a sound log that fails at the end of a run that ended 0),
// 3 when the key script ran out; each failure with one line on standard error.
int run_program(const char* title, void (*body)());
// Ends the program with `status`; graphics and sound are closed, the final screen is kept.
[[noreturn]] void dos_exit(int status);
// Writes `text` and a line break to standard error: a failure the program reports and survives.
void dos_error_line(const char* text);
