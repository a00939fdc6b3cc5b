// What a test needs to know about the platform it runs on.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace test_support {

// Whether the Windows build runs under Wine, whose versions of some Windows
// services differ from Windows' own; the tests name each such case.
inline bool running_under_wine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace test_support
