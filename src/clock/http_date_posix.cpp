// HTTP dates through libcurl's reader, which knows the IMF-fixdate, RFC 850
// and asctime forms.
#include "clock/http_date.h"

#include <curl/curl.h>

#include <ctime>

bool internet_time_to_system_time(const Text& text, SystemTime& record) {
  if (text.empty()) return false;
  // The reader signals failure with -1, so the one real moment with that value, 31 December 1969
  // 23:59:59, is refused too.
  const time_t seconds = curl_getdate(text.c_str(), nullptr);
  if (seconds == static_cast<time_t>(-1)) return false;
  std::tm tm{};
  if (gmtime_r(&seconds, &tm) == nullptr) return false;
  const int year = tm.tm_year + 1900;
  if (year < 1601 || year > 30827) return false;  // what the record can hold
  // The record is first touched here, after every check. Years count from 1900 and months from 0:
  // November 1994 arrives as 94 and 10, while weekdays start at Sunday 0 on both sides.
  record.wYear = static_cast<std::uint16_t>(year);
  record.wMonth = static_cast<std::uint16_t>(tm.tm_mon + 1);
  record.wDayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
  record.wDay = static_cast<std::uint16_t>(tm.tm_mday);
  record.wHour = static_cast<std::uint16_t>(tm.tm_hour);
  record.wMinute = static_cast<std::uint16_t>(tm.tm_min);
  record.wSecond = static_cast<std::uint16_t>(tm.tm_sec);
  record.wMilliseconds = 0;
  return true;
}
