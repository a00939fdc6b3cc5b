#include "app/win32/message_loop.h"

#include "app/win32/main_window.h"

bool handle_window_keys(HWND main_window, MSG& msg) {
  const bool ours = IsWindow(main_window) && (msg.hwnd == main_window || IsChild(main_window, msg.hwnd));
  if (!ours) return false;
  // Esc closes the window wherever the focus is; no control claims the key.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
    SendMessageW(main_window, WM_CLOSE, 0, 0);
    return true;
  }
  // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp turn the pages
  // wherever the focus is, before a control or the dialog navigation sees them.
  if (msg.message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
    int step = 0;
    if (msg.wParam == VK_TAB) step = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
    if (msg.wParam == VK_NEXT) step = 1;
    if (msg.wParam == VK_PRIOR) step = -1;
    if (step != 0) {
      SendMessageW(main_window, kTurnPageMessage, static_cast<WPARAM>(step), 0);
      return true;
    }
  }
  // Tab and Shift+Tab follow the window's own order, the people first,
  // rather than the stacking of the controls' holders.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_MENU) >= 0) {
    SendMessageW(main_window, kTabKeyMessage, static_cast<WPARAM>(GetKeyState(VK_SHIFT) < 0 ? -1 : 1), 0);
    return true;
  }
  return IsDialogMessageW(main_window, &msg) != FALSE;
}

int run_message_loop(HWND main_window) {
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (handle_window_keys(main_window, msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
