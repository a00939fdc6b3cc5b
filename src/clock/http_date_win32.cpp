// HTTP dates through WinINet's reader, bound by name at the first call so that
// the program starts even where the library is missing.
#include "clock/http_date.h"

#include <windows.h>

namespace {

using InternetTimeToSystemTimeFn = BOOL(WINAPI*)(LPCSTR, SYSTEMTIME*, DWORD);

InternetTimeToSystemTimeFn bound_reader() {
  static InternetTimeToSystemTimeFn reader = [] {
    HMODULE module = LoadLibraryA("wininet.dll");
    if (module == nullptr) return InternetTimeToSystemTimeFn{};
    // Through a generic function pointer: the looked-up type is not the real one.
    return reinterpret_cast<InternetTimeToSystemTimeFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "InternetTimeToSystemTime")));
  }();
  return reader;
}

}  // namespace

bool internet_time_to_system_time(const Text& text, SystemTime& record) {
  static_assert(sizeof(SystemTime) == sizeof(SYSTEMTIME));
  InternetTimeToSystemTimeFn reader = bound_reader();
  if (reader == nullptr) return false;
  SYSTEMTIME st;
  CopyMemory(&st, &record, sizeof st);
  const BOOL ok = reader(text.c_str(), &st, 0);
  CopyMemory(&record, &st, sizeof st);
  return ok != FALSE;
}
