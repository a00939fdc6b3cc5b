// The few things the Qt window does differently per platform; CMake picks
// platform_win32.cpp or platform_posix.cpp.
#pragma once

#include <string>

class QWidget;

// Keeps the top-level widget above all other windows (on) or returns it to the
// normal order. Its position and size stay; it never disappears on the way.
void apply_window_topmost(QWidget* window, bool on);

// What to say, in one sentence, when the toolkit could not reach a display:
// that there is none (or which one does not answer) and how to start the
// program on a virtual screen. Empty where the toolkit needs no display.
std::string missing_display_message(const char* program);
