// 岚栖录 on Windows: start-up and the message loop.
#include <windows.h>

#include "app/events.h"
#include "app/win32/main_window.h"
#include "app/win32/message_loop.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Win32MainWindow window(main_window_events());
  if (!window.create()) {
    MessageBoxW(nullptr, L"\x65E0\x6CD5\x521B\x5EFA\x7A97\x53E3\x3002", L"\x5C9A\x6816\x5F55", MB_OK | MB_ICONERROR);
    return 1;
  }
  window.start();
  const int code = run_message_loop(window.handle());
  // The window is gone and nothing is left to save. A clock query that still
  // waits on a silent page is abandoned with the process rather than waited
  // for: closing ends the program at once.
  ExitProcess(static_cast<UINT>(code));
}
