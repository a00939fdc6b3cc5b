// Reading an HTTP date (the Date response header) into a time record.
#pragma once

#include <cstdint>
#include "text/text.h"

// The platform's time record: eight 16-bit fields in this order.
struct SystemTime {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;
  std::uint16_t wDayOfWeek = 0;
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
};

// Fills record with the date and time that text gives, in Greenwich time.
// Returns whether the text could be read; an unreadable text leaves the record
// as it was. Each platform has its own reader (http_date_*.cpp).
bool internet_time_to_system_time(const Text& text, SystemTime& record);
