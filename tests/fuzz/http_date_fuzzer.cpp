// The HTTP date reader on any text: no crash; a date it reads has every field
// in its range; a text it cannot read leaves the record as it was.
#include "clock/http_date.h"
#include "fuzz_input.h"

namespace {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && is_leap(y)) ? 29 : kDays[m - 1];
}

// 0 for Sunday (Sakamoto's method).
int day_of_week(int y, int m, int d) {
  static const int kOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + kOffset[m - 1] + d) % 7;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const Text text = in.text();
  // A record no reader would produce, so that "left as it was" can be seen.
  const SystemTime before{7, 77, 7, 77, 77, 77, 77, 777};
  SystemTime record = before;
  if (!internet_time_to_system_time(text, record)) {
    FUZZ_CHECK(record.wYear == before.wYear && record.wMonth == before.wMonth &&
               record.wDayOfWeek == before.wDayOfWeek && record.wDay == before.wDay &&
               record.wHour == before.wHour && record.wMinute == before.wMinute &&
               record.wSecond == before.wSecond && record.wMilliseconds == before.wMilliseconds);
    return 0;
  }
  FUZZ_CHECK(record.wYear >= 1601 && record.wYear <= 30827);
  FUZZ_CHECK(record.wMonth >= 1 && record.wMonth <= 12);
  FUZZ_CHECK(record.wDay >= 1 && record.wDay <= days_in_month(record.wYear, record.wMonth));
  FUZZ_CHECK(record.wDayOfWeek == day_of_week(record.wYear, record.wMonth, record.wDay));
  FUZZ_CHECK(record.wHour <= 23 && record.wMinute <= 59 && record.wSecond <= 59);
  FUZZ_CHECK(record.wMilliseconds <= 999);
  return 0;
}
