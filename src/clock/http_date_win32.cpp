// HTTP dates through WinINet's reader, bound by name at the first call so that
// the program starts even where the library is missing.
#include "clock/http_date.h"

#include <windows.h>

#include <cctype>
#include <string_view>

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

// Whether text holds what every HTTP date form holds: a month's name and a
// time of day (h:mm). The reader is not asked about anything else: Wine's
// takes any text, an empty one too, for a date and fills what it cannot
// read from the computer's clock, and this program never shows that clock.
bool looks_like_a_date(std::string_view text) {
  static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool month = false;
  for (const std::string_view m : kMonths) month = month || lower.find(m) != std::string::npos;
  bool time = false;
  for (std::size_t i = 1; i + 2 < lower.size() && !time; ++i)
    time = lower[i] == ':' && std::isdigit(static_cast<unsigned char>(lower[i - 1])) &&
           std::isdigit(static_cast<unsigned char>(lower[i + 1])) &&
           std::isdigit(static_cast<unsigned char>(lower[i + 2]));
  return month && time;
}

}  // namespace

bool internet_time_to_system_time(const Text& text, SystemTime& record) {
  static_assert(sizeof(SystemTime) == sizeof(SYSTEMTIME));
  if (!looks_like_a_date(text)) return false;  // the record stays as it was
  InternetTimeToSystemTimeFn reader = bound_reader();
  if (reader == nullptr) return false;
  SYSTEMTIME st;
  CopyMemory(&st, &record, sizeof st);
  if (!reader(text.c_str(), &st, 0)) return false;
  CopyMemory(&record, &st, sizeof st);
  return true;
}
