// Text, Bytes, TextArray and DateTime, and the operations the rest of the
// program is written in. Text holds GBK bytes (written with GB18030); lengths
// and positions count bytes, positions start at 1, and "not found" is -1.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// A byte string in the ANSI code page. It never holds a zero byte; the empty
// string stands for both "absent" and "empty".
using Text = std::string;
// A counted byte string; may hold zero bytes.
using Bytes = std::vector<std::uint8_t>;
// Members are numbered from 1 in the operations below; the vector itself is
// 0-based, so member i is a[i - 1].
using TextArray = std::vector<Text>;

struct DateTime {
  int year = 100;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// --- Text operations ----------------------------------------------------
int text_len(const Text& t);
Text text_left(const Text& t, int n);
Text text_right(const Text& t, int n);
Text text_mid(const Text& t, int start, int n);
int text_find(const Text& t, const Text& search, std::optional<int> start = std::nullopt,
              bool case_insensitive = false);
int text_find_last(const Text& t, const Text& search, std::optional<int> start = std::nullopt,
                   bool case_insensitive = false);
Text text_trim(const Text& t);
Text text_replace(const Text& t, const Text& search, const Text& replacement, bool case_sensitive);
TextArray text_split(const Text& t, const Text& delimiter);
Text text_upper(const Text& t);
int text_code(const Text& t);
Text text_of_code(int code);
Text text_concat(std::initializer_list<Text> parts);
template <class... Parts>
Text text_concat(const Text& a, const Text& b, const Parts&... rest) {
  return text_concat({a, b, Text(rest)...});
}
int text_compare(const Text& a, const Text& b);
Bytes text_to_bytes(const Text& t);
Text bytes_to_text(const Bytes& b);
Text datetime_to_text(const DateTime& d);

// --- Bytes operations ---------------------------------------------------
int bytes_len(const Bytes& b);
Bytes bytes_blank(int n);
Bytes bytes_mid(const Bytes& b, int start, int n);
Bytes bytes_concat(std::initializer_list<Bytes> parts);
bool bytes_equal(const Bytes& a, const Bytes& b);

// --- DateTime -----------------------------------------------------------
// Brings each field into its range first, so it never fails.
DateTime make_datetime(int year, int month, int day, int hour, int minute, int second);
DateTime datetime_add_hours(const DateTime& t, int hours);
// Whole seconds since 1 January of year 0, and back (kept to the years 100
// to 9999 as datetime_add_hours keeps them): for counting a clock's seconds.
long long datetime_to_seconds(const DateTime& t);
DateTime datetime_from_seconds(long long seconds);
