/*
 * Puts a window above all others, or back in the normal order, by calling user32 on its native
 * handle, then records the new flag in Qt. Both user32 calls go through wrappers that look their
 * function up once and answer FALSE where it is missing.
 */
#include "app/qt/platform.h"

#include <QWidget>
#include <windows.h>

namespace {

using SetForegroundWindowFn = BOOL(WINAPI*)(HWND);
using SetWindowPosFn = BOOL(WINAPI*)(HWND, HWND, int, int, int, int, UINT);

// Bound by name at the first call; a missing function is passed over.
FARPROC user32_function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) user32 = LoadLibraryW(L"user32.dll");
  return user32 == nullptr ? nullptr : GetProcAddress(user32, name);
}

BOOL set_foreground_window(HWND window) {
  static const auto fn = reinterpret_cast<SetForegroundWindowFn>(user32_function("SetForegroundWindow"));
  return fn ? fn(window) : FALSE;
}

BOOL set_window_pos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags) {
  static const auto fn = reinterpret_cast<SetWindowPosFn>(user32_function("SetWindowPos"));
  return fn ? fn(window, after, x, y, cx, cy, flags) : FALSE;
}

}  // namespace

void apply_window_topmost(QWidget* window, bool on) {
  // winId() creates the native window if there is none yet, so this also works before the first
  // show.
  HWND handle = reinterpret_cast<HWND>(window->winId());
  if (on) {
    set_foreground_window(handle);
    // The two flags make Windows ignore the four zeros, which would otherwise move the window to
    // the corner and shrink it.
    set_window_pos(handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else {
    set_window_pos(handle, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  // Keep Qt's idea of the flags in step without re-creating the window.
  Qt::WindowFlags flags = window->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  window->overrideWindowFlags(flags);
}

std::string missing_display_message(const char*) { return {}; }
