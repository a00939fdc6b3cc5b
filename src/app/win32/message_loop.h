// The program's message loop, and the keys it handles for the main window
// before any control sees them.
#pragma once

#include <windows.h>

// Esc closes the window; Ctrl+Tab and its kin turn the pages; Tab and
// Shift+Tab move between the controls. True when msg was taken.
bool handle_window_keys(HWND main_window, MSG& msg);
// Runs until the window is gone; returns the exit code.
int run_message_loop(HWND main_window);
