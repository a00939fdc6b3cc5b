#include "clock/clock.h"

// Placeholders until the network clock is built.
void show_network_time(Window&) {}
void toggle_clock(Window&) {}
