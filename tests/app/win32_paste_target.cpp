// The program the global keys paste into, in the Wine end-to-end test: a
// window titled "粘贴目标" with three edit fields (identifiers 1, 2, 3), the
// first focused, Tab moving between them. The test reads them with the driver.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"Lanqilu.PasteTarget";
  if (RegisterClassW(&wc) == 0) return 1;
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, wc.lpszClassName, L"\x7C98\x8D34\x76EE\x6807",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 160, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  for (int i = 1; i <= 3; ++i)
    CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 10,
                    10 + (i - 1) * 32, 280, 24, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(i)), instance,
                    nullptr);
  SetForegroundWindow(window);
  SetFocus(GetDlgItem(window, 1));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
