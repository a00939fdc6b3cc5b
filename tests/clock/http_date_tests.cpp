#include <gtest/gtest.h>

#include "clock/http_date.h"
#include "clock/network_time.h"
#include "support/platform.h"

namespace {

struct ReaderCase {
  const char* text;
  bool readable;
  int year, month, day, hour, minute, second;
  // Wine's reader differs from Windows' here: it reads the two-digit year of
  // RFC 850 as it stands and misreads asctime dates. (It also takes any other
  // text, an empty one too, for a date, filling what it cannot read from the
  // clock: those texts never reach it, and their rows run under Wine.)
  bool wine_differs = false;
};

TEST(HttpDateReader, TheThreeHttpFormsInGreenwichTime) {
  const ReaderCase cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", true, 1994, 11, 6, 8, 49, 37},     // IMF-fixdate
      {"Sunday, 06-Nov-94 08:49:37 GMT", true, 1994, 11, 6, 8, 49, 37, true},  // RFC 850
      {"Sun Nov  6 08:49:37 1994", true, 1994, 11, 6, 8, 49, 37, true},        // asctime
      {" Tue, 05 Mar 2024 01:07:00 GMT", true, 2024, 3, 5, 1, 7, 0},       // blank after "Date:"
      {" Wed, 28 Feb 2024 23:59:59 GMT", true, 2024, 2, 28, 23, 59, 59},
      {"garbage", false, 0, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0, 0},
      {"   ", false, 0, 0, 0, 0, 0, 0},
      {" 17:00:48", false, 0, 0, 0, 0, 0, 0},  // a time without a date
      {"Dec 2026", false, 0, 0, 0, 0, 0, 0},   // a date without a time
  };
  // Not all zero, so that a reader that touches the record on failure shows.
  const SystemTime before{2001, 2, 3, 4, 5, 6, 7, 8};
  for (const auto& c : cases) {
    if (c.wine_differs && test_support::running_under_wine()) continue;
    SystemTime r = before;
    EXPECT_EQ(internet_time_to_system_time(c.text, r), c.readable) << '"' << c.text << '"';
    const SystemTime want = c.readable ? SystemTime{static_cast<std::uint16_t>(c.year),
                                                    static_cast<std::uint16_t>(c.month), r.wDayOfWeek,
                                                    static_cast<std::uint16_t>(c.day),
                                                    static_cast<std::uint16_t>(c.hour),
                                                    static_cast<std::uint16_t>(c.minute),
                                                    static_cast<std::uint16_t>(c.second), r.wMilliseconds}
                                       : before;
    EXPECT_EQ(r.wYear, want.wYear) << c.text;
    EXPECT_EQ(r.wMonth, want.wMonth) << c.text;
    EXPECT_EQ(r.wDayOfWeek, want.wDayOfWeek) << c.text;
    EXPECT_EQ(r.wDay, want.wDay) << c.text;
    EXPECT_EQ(r.wHour, want.wHour) << c.text;
    EXPECT_EQ(r.wMinute, want.wMinute) << c.text;
    EXPECT_EQ(r.wSecond, want.wSecond) << c.text;
    EXPECT_EQ(r.wMilliseconds, want.wMilliseconds) << c.text;
  }
}

// The carries of the eight hours are datetime_add_hours' table; here only
// that the reader's time is what gets them, and the zero time.
TEST(BeijingTime, EightHoursAfterTheReadTime) {
  const struct {
    const char* date_text;
    DateTime beijing;
    bool wine_differs;  // see ReaderCase
  } cases[] = {
      {" Sun, 31 Dec 2023 16:30:00 GMT", {2024, 1, 1, 0, 30, 0}, false},
      {"", {100, 1, 1, 8, 0, 0}, false},  // nothing read: the all-zero record, never the clock
      {"not a date", {100, 1, 1, 8, 0, 0}, false},
  };
  for (const auto& c : cases) {
    if (c.wine_differs && test_support::running_under_wine()) continue;
    EXPECT_EQ(http_date_to_beijing_time(c.date_text), c.beijing) << c.date_text;
  }
}

}  // namespace
