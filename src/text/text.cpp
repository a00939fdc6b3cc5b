/*
 * Searches, cuts, joins and compares byte strings holding GBK, and converts dates to and from a
 * count of seconds. Positions are 1-based and counted in bytes, with -1 for not found. Searching,
 * splitting, replacing and trimming step from character to character, so that the second byte of a
 * two-byte character is not taken for an ASCII letter or a delimiter. Date arithmetic goes through
 * a day count, for which days_from_civil and civil_from_days are each other's inverse and must
 * change together.
 */
#include "text/text.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// A byte of 0x80 or above opens a two-byte GBK character.
bool is_lead(unsigned char c) { return c >= 0x80; }

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// The caller must make sure that at least search.size() bytes are readable at this place; no
// length is checked here.
bool bytes_match(const char* at, const Text& search, bool fold_case) {
  if (!fold_case) return std::memcmp(at, search.data(), search.size()) == 0;
  for (std::size_t i = 0; i < search.size(); ++i)
    if (fold(static_cast<unsigned char>(at[i])) != fold(static_cast<unsigned char>(search[i])))
      return false;
  return true;
}

// Step of the character walk at 0-based index i.
std::size_t step_at(const Text& t, std::size_t i) { return is_lead(t[i]) ? 2 : 1; }

int clamp_len(std::size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

}  // namespace

int text_len(const Text& t) { return clamp_len(t.size()); }

Text text_left(const Text& t, int n) {
  if (n <= 0) return {};
  return t.substr(0, static_cast<std::size_t>(n));
}

Text text_right(const Text& t, int n) {
  if (n <= 0) return {};
  if (static_cast<std::size_t>(n) >= t.size()) return t;
  return t.substr(t.size() - static_cast<std::size_t>(n));
}

Text text_mid(const Text& t, int start, int n) {
  if (start < 1 || static_cast<std::size_t>(start) > t.size() || n <= 0) return {};
  return t.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(n));
}

// The walk takes the byte at start for the first of a character, so start should not point into
// the middle of one. No start, or one below 2, searches from the first byte.
int text_find(const Text& t, const Text& search, std::optional<int> start, bool case_insensitive) {
  const std::size_t len = t.size();
  std::size_t s0 = 0;
  // Widened: start - 1 overflows int for the smallest start.
  if (start) s0 = static_cast<std::size_t>(std::max(static_cast<long long>(*start) - 1, 0LL));
  const bool region_empty = s0 >= len;
  // An empty search gives 1, not start, as long as start lies within the text.
  if (search.empty()) return region_empty ? -1 : 1;
  const std::size_t m = search.size();
  // p < len has to be tested first: after a lone lead byte at the end p is len + 1, and len - p
  // would wrap to a huge number.
  for (std::size_t p = s0; p < len && len - p >= m; p += step_at(t, p))
    if (bytes_match(t.data() + p, search, case_insensitive)) return clamp_len(p + 1);
  return -1;
}

// A match must end before start. In "a,b,c" a start of 4 leaves a region of three bytes, so the
// comma at 2 is found and the one at 4 is not. The walk still begins at the first byte, because
// going backwards it could not tell a lead byte from a trail byte.
int text_find_last(const Text& t, const Text& search, std::optional<int> start,
                   bool case_insensitive) {
  const std::size_t len = t.size();
  std::size_t region = len;
  if (start) {
    const long long e = static_cast<long long>(*start) - 1;
    region = e <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(e), len);
  }
  if (search.empty()) return region > 0 ? 1 : -1;
  const std::size_t m = search.size();
  int found = -1;
  for (std::size_t p = 0; p < len && p + m <= region; p += step_at(t, p))
    if (bytes_match(t.data() + p, search, case_insensitive)) found = clamp_len(p + 1);
  return found;
}

// Removes spaces and the two-byte blank A1 A1 from both ends. The end is also found by walking
// forwards, to stay on character boundaries: each run of blanks is remembered and forgotten again
// when something else follows, so only a run that reaches the end is cut.
Text text_trim(const Text& t) {
  const std::size_t len = t.size();
  auto blank_at = [&](std::size_t i) -> std::size_t {  // length of the blank at i, or 0
    if (t[i] == ' ') return 1;
    if (i + 1 < len && static_cast<unsigned char>(t[i]) == 0xA1 &&
        static_cast<unsigned char>(t[i + 1]) == 0xA1)
      return 2;
    return 0;
  };
  std::size_t begin = 0;
  while (begin < len) {
    const std::size_t b = blank_at(begin);
    if (b == 0) break;
    begin += b;
  }
  std::size_t end = len;         // end of the kept part
  std::size_t run_start = len;   // start of the latest run of blanks, len when none
  std::size_t i = begin;
  while (i < len) {
    const std::size_t b = blank_at(i);
    if (b > 0) {
      if (run_start == len) run_start = i;
      i += b;
      continue;
    }
    if (is_lead(t[i]) && i + 1 == len) {  // a lone lead byte at the end goes, blanks before it stay
      run_start = len;
      end = i;
      break;
    }
    run_start = len;
    i += step_at(t, i);
  }
  if (run_start != len) end = run_start;
  return end > begin ? t.substr(begin, end - begin) : Text{};
}

// The search goes on behind each match in t, so a replacement is never searched itself: "a" to
// "aa" turns "aba" into "aabaa".
Text text_replace(const Text& t, const Text& search, const Text& replacement, bool case_sensitive) {
  if (t.empty() || search.empty()) return t;
  const std::size_t len = t.size();
  const std::size_t m = search.size();
  Text out;
  out.reserve(len);
  std::size_t p = 0;
  while (p < len && len - p >= m) {
    if (bytes_match(t.data() + p, search, !case_sensitive)) {
      out += replacement;
      p += m;
      continue;
    }
    const std::size_t step = step_at(t, p);
    if (p + step > len) {  // a lone lead byte at the end, reached without a match
      p = len;
      break;
    }
    out.append(t, p, step);
    p += step;
  }
  // What is left here is shorter than search and cannot match, so it is copied as it stands.
  if (p < len) out.append(t, p, Text::npos);
  return out;
}

// Neighbouring delimiters give an empty member, but a delimiter at the very end does not: "a;;b;"
// split at ";" gives "a", "" and "b".
TextArray text_split(const Text& t, const Text& delimiter) {
  TextArray out;
  if (t.empty()) return out;
  if (delimiter.empty()) {
    out.push_back(t);
    return out;
  }
  const std::size_t len = t.size();
  const std::size_t m = delimiter.size();
  std::size_t member = 0;
  std::size_t p = 0;
  while (p < len && len - p >= m) {
    if (std::memcmp(t.data() + p, delimiter.data(), m) == 0) {
      out.emplace_back(t, member, p - member);
      p += m;
      member = p;
    } else {
      p += step_at(t, p);
    }
  }
  if (member < len) out.emplace_back(t, member, Text::npos);
  return out;
}

Text text_upper(const Text& t) {
  Text out = t;
  for (std::size_t i = 0; i < out.size();) {
    const unsigned char c = out[i];
    if (is_lead(c)) {
      i += 2;  // both bytes of a GBK character stay as they are
      continue;
    }
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - ('a' - 'A'));
    ++i;
  }
  return out;
}

// The first byte as a signed number, so the lead byte 0xB0 gives -80. text_of_code masks to eight
// bits and turns -80 back into 0xB0.
int text_code(const Text& t) { return t.empty() ? 0 : static_cast<int>(static_cast<signed char>(t[0])); }

Text text_of_code(int code) {
  const unsigned char c = static_cast<unsigned char>(code & 0xFF);
  return c == 0 ? Text{} : Text(1, static_cast<char>(c));
}

Text text_concat(std::initializer_list<Text> parts) {
  std::size_t total = 0;
  for (const Text& p : parts) total += p.size();
  Text out;
  out.reserve(total);
  for (const Text& p : parts) out += p;
  return out;
}

// Compares by unsigned byte value, not by any language's order; a text that is the beginning of
// the other comes first.
int text_compare(const Text& a, const Text& b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

Bytes text_to_bytes(const Text& t) { return Bytes(t.begin(), t.end()); }

// Stops at the first zero byte, so text_to_bytes does not get back what followed it.
Text bytes_to_text(const Bytes& b) {
  const auto zero = std::find(b.begin(), b.end(), std::uint8_t{0});
  return Text(b.begin(), zero);
}

Text datetime_to_text(const DateTime& d) {
  // The characters 年 月 日 时 分 秒 in GBK.
  static const char* const kYear = "\xC4\xEA";
  static const char* const kMonth = "\xD4\xC2";
  static const char* const kDay = "\xC8\xD5";
  static const char* const kHour = "\xCA\xB1";
  static const char* const kMinute = "\xB7\xD6";
  static const char* const kSecond = "\xC3\xEB";
  Text out = std::to_string(d.year) + kYear + std::to_string(d.month) + kMonth +
             std::to_string(d.day) + kDay;
  // Zero parts are dropped only from the end: 10:00:05 writes all three, 10:00:00 just the hour,
  // and midnight the date alone. Numbers are not padded.
  if (d.second != 0)
    out += std::to_string(d.hour) + kHour + std::to_string(d.minute) + kMinute +
           std::to_string(d.second) + kSecond;
  else if (d.minute != 0)
    out += std::to_string(d.hour) + kHour + std::to_string(d.minute) + kMinute;
  else if (d.hour != 0)
    out += std::to_string(d.hour) + kHour;
  return out;
}

int bytes_len(const Bytes& b) { return clamp_len(b.size()); }

Bytes bytes_blank(int n) { return n <= 0 ? Bytes{} : Bytes(static_cast<std::size_t>(n), 0); }

// Out-of-range arguments are pulled into range: of five bytes, start 4 and n 9 give the last two.
// A start below 1 counts as 1, where text_mid gives an empty text.
Bytes bytes_mid(const Bytes& b, int start, int n) {
  const long long len = static_cast<long long>(b.size());
  long long s = std::clamp<long long>(start, 1, len + 1);
  long long count = std::min<long long>(std::max(n, 0), len - (s - 1));
  return Bytes(b.begin() + (s - 1), b.begin() + (s - 1) + count);
}

Bytes bytes_concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

bool bytes_equal(const Bytes& a, const Bytes& b) { return a == b; }

namespace {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table.
int days_in_month(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && is_leap(y)) ? 29 : kDays[m - 1];
}

// Days since 1 January of year 0 of the proleptic Gregorian calendar.
long long days_from_civil(long long y, unsigned m, unsigned d) {
  // The year is taken to begin in March, so a leap day comes last and shifts no other month. Day 0
  // is therefore 1 March of year 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // From March on, every five months have 153 days, which this division spreads as 31, 30, 31, 30,
  // 31: 1 April gives (153 + 2) / 5 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe);
}

void civil_from_days(long long z, int& y, int& m, int& d) {
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365. Day 1460, the leap day closing
  // the fourth year, gives 1459 / 365 = 3 and so stays in that year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

}  // namespace

DateTime make_datetime(int year, int month, int day, int hour, int minute, int second) {
  DateTime t;
  t.year = std::clamp(year, 100, 9999);
  t.month = std::clamp(month, 1, 12);
  // Year and month must be settled first, since they decide the last day: 31 February 2023 becomes
  // the 28th.
  t.day = std::min(std::clamp(day, 1, 31), days_in_month(t.year, t.month));
  t.hour = std::clamp(hour, 0, 23);
  t.minute = std::clamp(minute, 0, 59);
  t.second = std::clamp(second, 0, 59);
  return t;
}

long long datetime_to_seconds(const DateTime& t) {
  const long long days = days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  return ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

DateTime datetime_from_seconds(long long seconds) {
  // Rounds down below zero too, so that in_day stays within 0 to 86399: -1 gives day -1 and second
  // 86399.
  const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const long long in_day = seconds - days * 86400;
  DateTime out;
  civil_from_days(days, out.year, out.month, out.day);
  if (out.year < 100) return make_datetime(100, 1, 1, 0, 0, 0);
  if (out.year > 9999) return make_datetime(9999, 12, 31, 23, 59, 59);
  out.hour = static_cast<int>(in_day / 3600);
  out.minute = static_cast<int>(in_day / 60 % 60);
  out.second = static_cast<int>(in_day % 60);
  return out;
}

// Works in whole hours and keeps t's minute and second: 23:30 plus 2 hours is 01:30 the next day.
DateTime datetime_add_hours(const DateTime& t, int hours) {
  long long total_hours = days_from_civil(t.year, static_cast<unsigned>(t.month),
                                          static_cast<unsigned>(t.day)) * 24 + t.hour +
                          static_cast<long long>(hours);
  // Division rounds towards zero, so a negative total is lowered by 23 first; otherwise hour could
  // be negative.
  long long days = total_hours >= 0 ? total_hours / 24 : (total_hours - 23) / 24;
  int hour = static_cast<int>(total_hours - days * 24);
  DateTime out = t;
  civil_from_days(days, out.year, out.month, out.day);
  out.hour = hour;
  // The type covers the years 100 to 9999 only.
  if (out.year < 100) return make_datetime(100, 1, 1, 0, 0, 0);
  if (out.year > 9999) return make_datetime(9999, 12, 31, 23, 59, 59);
  return out;
}
