// The PC speaker and the clock.
#pragma once

// Starts a continuous tone of `frequency` Hz; it sounds across delays and key waits.
void sound(int frequency);
// Stops the tone.
void nosound();
// Waits `ms` milliseconds (on the virtual clock in headless runs).
void delay(int ms);
