// Measures and fonts at a window's own DPI: the monitor the window is on
// decides, not the primary one.
#pragma once

#include <windows.h>

#include <string>

// The window's DPI; the system's where Windows cannot tell one per window.
UINT dpi_of(HWND hwnd);
// A system measure (SM_...) at a window's DPI.
int system_metric_for_dpi(int index, UINT dpi);
// The controls' font face: a UI font made for Chinese where Windows has it,
// else the system's message font.
std::wstring ui_font_face();
HFONT make_font(const std::wstring& face, int pixel_height);
// The room a one-line text takes in that font.
SIZE text_extent(HWND hwnd, HFONT font, const std::wstring& text);
