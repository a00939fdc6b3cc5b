#include <gtest/gtest.h>

#include "clock/http_date.h"
#include "clock/network_time.h"

namespace {

struct ReaderCase {
  const char* text;
  bool readable;
  int year, month, day, hour, minute, second;
};

TEST(HttpDateReader, TheThreeHttpFormsInGreenwichTime) {
  const ReaderCase cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", true, 1994, 11, 6, 8, 49, 37},     // IMF-fixdate
      {"Sunday, 06-Nov-94 08:49:37 GMT", true, 1994, 11, 6, 8, 49, 37},    // RFC 850
      {"Sun Nov  6 08:49:37 1994", true, 1994, 11, 6, 8, 49, 37},          // asctime
      {" Tue, 05 Mar 2024 01:07:00 GMT", true, 2024, 3, 5, 1, 7, 0},       // blank after "Date:"
      {" Wed, 28 Feb 2024 23:59:59 GMT", true, 2024, 2, 28, 23, 59, 59},
      {"garbage", false, 0, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0, 0},
      {"   ", false, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SystemTime r{};
    EXPECT_EQ(internet_time_to_system_time(c.text, r), c.readable) << '"' << c.text << '"';
    EXPECT_EQ(r.wYear, c.year) << c.text;
    EXPECT_EQ(r.wMonth, c.month) << c.text;
    EXPECT_EQ(r.wDay, c.day) << c.text;
    EXPECT_EQ(r.wHour, c.hour) << c.text;
    EXPECT_EQ(r.wMinute, c.minute) << c.text;
    EXPECT_EQ(r.wSecond, c.second) << c.text;
  }
}

TEST(BeijingTime, EightHoursLaterWithCarries) {
  const struct {
    const char* date_text;
    DateTime beijing;
  } cases[] = {
      {" Tue, 05 Mar 2024 01:07:00 GMT", {2024, 3, 5, 9, 7, 0}},
      {" Sun, 31 Dec 2023 16:30:00 GMT", {2024, 1, 1, 0, 30, 0}},
      {" Wed, 28 Feb 2024 20:00:00 GMT", {2024, 2, 29, 4, 0, 0}},
      {" Tue, 28 Feb 2023 20:00:00 GMT", {2023, 3, 1, 4, 0, 0}},
      {"", {100, 1, 1, 8, 0, 0}},         // nothing read: the all-zero record
      {"not a date", {100, 1, 1, 8, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(http_date_to_beijing_time(c.date_text), c.beijing) << c.date_text;
}

}  // namespace
