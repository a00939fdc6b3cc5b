/*
 * Fixes the edge behaviour of the text, byte and date helpers. Text is GBK bytes: positions count
 * bytes from 1, but searches, trims and splits walk whole characters, so a match cannot begin on a
 * character's second byte. Many cases therefore place an ASCII-range or delimiter byte right after
 * a lead byte. Out-of-range numbers are expected to give a clamped or empty result instead of an
 * error. The date cases rely on the same clamping, both when a date is built and when it is
 * converted back from seconds.
 */
#include <gtest/gtest.h>

#include <climits>

#include "text/text.h"

namespace {

// Without a start, text_find begins at the front and text_find_last at the end of the text.
const std::optional<int> kNoStart = std::nullopt;

TEST(TextCut, LeftRightMidAtTheEdges) {
  // A length of zero or less gives an empty text, and one beyond the end gives the whole text.
  EXPECT_EQ(text_left("abc", 0), "");
  EXPECT_EQ(text_left("abc", -3), "");
  EXPECT_EQ(text_left("abc", 5), "abc");
  EXPECT_EQ(text_right("abc", -1), "");
  EXPECT_EQ(text_right("abc", 2), "bc");
  EXPECT_EQ(text_right("abc", 9), "abc");
  // Start counts from 1 and the last argument is a length: 3 and 2 take bytes 3 and 4.
  EXPECT_EQ(text_mid("abcdef", 3, 2), "cd");
  EXPECT_EQ(text_mid("abc", 0, 2), "");  // a start below 1 is not moved to 1
  EXPECT_EQ(text_mid("abc", 2, 10), "bc");
  EXPECT_EQ(text_mid("abc", 4, 1), "");
  EXPECT_EQ(text_mid("abc", 1, 0), "");
}

// One row for either search direction. The expected position counts bytes from 1, with -1 for no
// match; fold ignores letter case.
struct FindCase {
  const char* t;
  const char* search;
  std::optional<int> start;
  bool fold;
  int expected;
};

TEST(TextFind, FirstMatchOnCharacterStarts) {
  // A start below 1 acts as 1, even INT_MIN. In C4 E3 BA C3 the walk stops at bytes 1 and 3, so E3
  // BA at byte 2 is not found. An empty search matches at the start position, but only while that
  // lies inside the text.
  const FindCase cases[] = {
      {"a:b:c", ":", kNoStart, false, 2},
      {"a:b:c", ":", 3, false, 4},
      {"a:b:c", ":", 6, false, -1},
      {"a:b:c", ":", 0, false, 2},
      {"a:b:c", ":", -5, false, 2},
      {"a:b:c", ":", INT_MIN, false, 2},
      {"a:b:c", ":", INT_MAX, false, -1},
      {"Set-Cookie: x", "set-cookie", kNoStart, true, 1},
      {"Set-Cookie: x", "set-cookie", kNoStart, false, -1},
      {"\x81\x41\x41", "A", kNoStart, false, 3},  // 81 41 is one character
      {"\xD6\xD0\x61", "a", 2, false, -1},         // walk starts on D0 and takes D0 61
      {"abc", "", kNoStart, false, 1},
      {"abc", "", 4, false, -1},
      {"", "", kNoStart, false, -1},
      {"", "a", kNoStart, false, -1},
      {"ab", "abc", kNoStart, false, -1},
      {"\xC4\xE3\xBA\xC3", "\xBA\xC3", kNoStart, false, 3},
      {"\xC4\xE3\xBA\xC3", "\xE3\xBA", kNoStart, false, -1},
  };
  // A start printed as -99 means that the row gave none.
  for (const auto& c : cases)
    EXPECT_EQ(text_find(c.t, c.search, c.start, c.fold), c.expected)
        << c.t << " / " << c.search << " start " << c.start.value_or(-99);
}

TEST(TextFind, LastMatchThatEndsBeforeStart) {
  // Start is exclusive: with 5, the "ab" on bytes 3 and 4 of "abab" still fits. Here INT_MIN
  // leaves no room for a match, whereas the forward search treats it as 1.
  const FindCase cases[] = {
      {"a=1; b=2", ";", kNoStart, false, 4},
      {"a=1; b=2; c", ";", kNoStart, false, 9},
      {"abab", "ab", 4, false, 1},  // the match at 3 would reach byte 4
      {"abab", "ab", 5, false, 3},
      {"abab", "ab", 1, false, -1},
      {"abab", "ab", 99, false, 3},
      {"abab", "ab", INT_MIN, false, -1},
      {"abab", "ab", INT_MAX, false, 3},
      {"ABab", "ab", kNoStart, true, 3},
      {"ABab", "AB", kNoStart, false, 1},
      {"abc", "", kNoStart, false, 1},
      {"abc", "", 1, false, -1},
      {"\x81\x41\x41", "A", kNoStart, false, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_find_last(c.t, c.search, c.start, c.fold), c.expected)
        << c.t << " / " << c.search << " start " << c.start.value_or(-99);
}

TEST(TextTrim, HalfAndFullWidthBlanksOnly) {
  // Trimming has to walk from the front. B0 A1 A1 A1 holds the pair A1 A1 at bytes 2 and 3 as
  // well, and only the character starts show that the blank is the one at byte 3.
  const std::pair<const char*, const char*> cases[] = {
      {"  a b  ", "a b"},
      {"   ", ""},
      {"\xA1\xA1", ""},
      {"", ""},
      {"\tx\r\n", "\tx\r\n"},                      // tab, CR and LF are not blanks
      {"\xA1\xA1" "a\xA1\xA1 ", "a"},              // full-width spaces at both ends
      {"ab \x81", "ab "},                          // a lone lead byte at the end goes, the space stays
      {"\xB0\xA1\xA1\xA1", "\xB0\xA1"},            // B0 A1 is a character; A1 A1 after it is a blank
      {" \xD6\xD0 ", "\xD6\xD0"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(text_trim(in), out) << in;
}

TEST(TextReplace, EveryOccurrenceOnCharacterStarts) {
  // The last argument is true for an exact match, the reverse of fold in text_find.
  EXPECT_EQ(text_replace("Cookie: a=1", "cookie:", "", false), " a=1");
  EXPECT_EQ(text_replace("Cookie: a=1", "cookie:", "", true), "Cookie: a=1");
  // Matches do not overlap: the first two letters become b and the third is left over.
  EXPECT_EQ(text_replace("aaa", "aa", "b", true), "ba");
  EXPECT_EQ(text_replace("abc", "", "x", true), "abc");
  EXPECT_EQ(text_replace("", "a", "x", true), "");
  EXPECT_EQ(text_replace("a-b-c", "-", "--", true), "a--b--c");  // the replacement is not searched again
  EXPECT_EQ(text_replace("\x81\x41" "A", "A", "z", true), "\x81\x41z");
  EXPECT_EQ(text_replace("ab\x81", "x", "y", true), "ab");  // lone lead byte reached without a match
  // A two-byte search cannot begin at the last byte, so the lone lead byte is kept here.
  EXPECT_EQ(text_replace("ab\x81", "xy", "z", true), "ab\x81");
}

TEST(TextSplit, MembersBetweenDelimiters) {
  // A delimiter at the end adds no empty member, but one at the front or two in a row do. An empty
  // text has no members at all.
  const std::pair<Text, TextArray> cases[] = {
      {"a; b; ", {"a", "b"}},
      {"a; ; b", {"a", "", "b"}},
      {"; a", {"", "a"}},
      {"a;;b", {"a", "", "b"}},
      {"", {}},
      {"abc", {"abc"}},
      {"x\r\ny\r\n", {"x", "y"}},
      {"x\r\n\r\ny", {"x", "", "y"}},
      {"\x81;a;b", {"\x81;a", "b"}},  // the lead byte takes the first ';' into its character
  };
  for (const auto& [in, members] : cases) {
    // The delimiter is chosen from the input: CR LF if there is a CR, else "; " if it occurs, else
    // ";".
    const Text delimiter = in.find('\r') != Text::npos ? "\r\n" : (in.find("; ") != Text::npos ? "; " : ";");
    EXPECT_EQ(text_split(in, delimiter), members) << in;
  }
  // An empty delimiter splits nothing, and the whole text is the single member.
  EXPECT_EQ(text_split("abc", ""), TextArray{"abc"});
}

TEST(TextCodes, UpperCodeConcatCompare) {
  EXPECT_EQ(text_upper("content-type"), "CONTENT-TYPE");
  EXPECT_EQ(text_upper("\xB0\x61x"), "\xB0\x61X");  // a GBK character's second byte is never changed
  EXPECT_EQ(text_code(" "), 32);
  EXPECT_EQ(text_code("="), 61);
  EXPECT_EQ(text_code(""), 0);
  // The first byte is read as signed: 0xB1 is 177, and 177 - 256 = -79.
  EXPECT_EQ(text_code("\xB1x"), -79);
  EXPECT_EQ(text_of_code(32), " ");
  EXPECT_EQ(text_of_code(0x141), "A");  // low 8 bits
  // The low 8 bits of 256 are zero, and a zero byte ends a text, so nothing is left.
  EXPECT_EQ(text_of_code(256), "");
  EXPECT_EQ(text_concat("a", "", "bc"), "abc");
  EXPECT_EQ(text_compare("ab", "ab"), 0);
  EXPECT_LT(text_compare("ab", "abc"), 0);
  // Read as signed, B0 would be -80 and sort before "a".
  EXPECT_GT(text_compare("\xB0", "a"), 0);  // unsigned bytes
  EXPECT_LT(text_compare("", "a"), 0);
}

TEST(TextBytes, ConversionsAndBytesOperations) {
  // Text stops at the first zero byte, so 0x42 is lost.
  EXPECT_EQ(bytes_to_text(Bytes{0x41, 0x00, 0x42}), "A");
  EXPECT_EQ(text_to_bytes("AB"), (Bytes{0x41, 0x42}));
  EXPECT_TRUE(text_to_bytes("").empty());
  const Bytes abcdef = text_to_bytes("abcdef");
  EXPECT_EQ(bytes_mid(abcdef, 5, 10), text_to_bytes("ef"));
  EXPECT_EQ(bytes_mid(abcdef, 0, 2), text_to_bytes("ab"));  // a start below 1 counts as 1
  EXPECT_EQ(bytes_mid(abcdef, 9, 2), Bytes{});
  EXPECT_EQ(bytes_mid(abcdef, 2, -1), Bytes{});
  EXPECT_EQ(bytes_blank(3), (Bytes{0, 0, 0}));
  EXPECT_EQ(bytes_blank(0), Bytes{});
  // Byte sets keep their zero bytes, unlike text.
  EXPECT_EQ(bytes_concat({{1}, {}, {2, 0}}), (Bytes{1, 2, 0}));
  EXPECT_TRUE(bytes_equal({}, {}));
  EXPECT_FALSE(bytes_equal({0}, {}));
  EXPECT_EQ(bytes_len(Bytes{0, 0}), 2);
}

TEST(DateTimeText, TrailingZeroPartsAreLeftOut) {
  // 年 月 日 时 分 秒 in GBK
  const struct {
    // Parts are dropped from the right while they are zero. 14:05:00 loses only its seconds, but
    // 0:00:05 keeps hour and minute because the seconds after them count. Numbers are not padded.
    DateTime d;
    // The literals are split because a hex escape takes in every hex digit that follows: "\xEA12"
    // would be one escape.
    const char* text;
  } cases[] = {
      {{2020, 12, 24, 6, 43, 51}, "2020\xC4\xEA" "12\xD4\xC2" "24\xC8\xD5" "6\xCA\xB1" "43\xB7\xD6" "51\xC3\xEB"},
      {{2020, 12, 24, 14, 5, 0}, "2020\xC4\xEA" "12\xD4\xC2" "24\xC8\xD5" "14\xCA\xB1" "5\xB7\xD6"},
      {{2020, 12, 24, 0, 0, 0}, "2020\xC4\xEA" "12\xD4\xC2" "24\xC8\xD5"},
      {{2021, 1, 1, 0, 0, 5}, "2021\xC4\xEA" "1\xD4\xC2" "1\xC8\xD5" "0\xCA\xB1" "0\xB7\xD6" "5\xC3\xEB"},
      {{2021, 1, 1, 9, 0, 0}, "2021\xC4\xEA" "1\xD4\xC2" "1\xC8\xD5" "9\xCA\xB1"},
  };
  for (const auto& c : cases) EXPECT_EQ(datetime_to_text(c.d), c.text);
}

TEST(DateTime, MakeClampsEachField) {
  EXPECT_EQ(make_datetime(0, 0, 0, 0, 0, 0), (DateTime{100, 1, 1, 0, 0, 0}));
  // The day's limit depends on the year and month: 30 February 2023 becomes the 28th.
  EXPECT_EQ(make_datetime(2023, 2, 30, 25, 61, -1), (DateTime{2023, 2, 28, 23, 59, 0}));
  EXPECT_EQ(make_datetime(2024, 2, 31, 0, 0, 0), (DateTime{2024, 2, 29, 0, 0, 0}));
  // 1900 is divisible by 100 but not by 400, so it has no 29 February; 2000 has one.
  EXPECT_EQ(make_datetime(1900, 2, 29, 0, 0, 0), (DateTime{1900, 2, 28, 0, 0, 0}));
  EXPECT_EQ(make_datetime(2000, 2, 29, 0, 0, 0), (DateTime{2000, 2, 29, 0, 0, 0}));
  // Month 13 becomes 12 first, and day 32 is then held to December's 31.
  EXPECT_EQ(make_datetime(12000, 13, 32, 0, 0, 0), (DateTime{9999, 12, 31, 0, 0, 0}));
  EXPECT_EQ(make_datetime(-32768, 4, 31, 0, 0, 0), (DateTime{100, 4, 30, 0, 0, 0}));
}

TEST(DateTime, AddHoursCarriesOverDaysMonthsYears) {
  // The last row adds 366 days because 2024 is a leap year, and so lands exactly on the next 1
  // January.
  const struct {
    DateTime from;
    int hours;
    DateTime to;
  } cases[] = {
      {{2024, 3, 5, 1, 7, 0}, 8, {2024, 3, 5, 9, 7, 0}},
      {{2023, 12, 31, 16, 30, 0}, 8, {2024, 1, 1, 0, 30, 0}},
      {{2024, 2, 28, 20, 0, 0}, 8, {2024, 2, 29, 4, 0, 0}},
      {{2023, 2, 28, 20, 0, 0}, 8, {2023, 3, 1, 4, 0, 0}},
      {{100, 1, 1, 0, 0, 0}, 8, {100, 1, 1, 8, 0, 0}},
      {{2024, 3, 1, 3, 0, 0}, -8, {2024, 2, 29, 19, 0, 0}},
      {{2024, 1, 1, 0, 0, 0}, 24 * 366, {2025, 1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(datetime_add_hours(c.from, c.hours), c.to);
}

TEST(DateTime, SecondsCountAcrossMinutesDaysAndYears) {
  const struct {
    DateTime from;
    // The years 100 to 9999 span about 312 billion seconds, more than 32 bits can hold.
    long long seconds;
    DateTime to;
  } cases[] = {
      {{2024, 3, 5, 9, 7, 59}, 1, {2024, 3, 5, 9, 8, 0}},
      {{2023, 12, 31, 23, 59, 59}, 1, {2024, 1, 1, 0, 0, 0}},
      {{2024, 2, 28, 23, 59, 30}, 60, {2024, 2, 29, 0, 0, 30}},
      {{2024, 3, 1, 0, 0, 0}, -1, {2024, 2, 29, 23, 59, 59}},
      {{100, 1, 1, 0, 0, 0}, -1, {100, 1, 1, 0, 0, 0}},  // kept to the years 100 to 9999
      {{9999, 12, 31, 23, 59, 59}, 1, {9999, 12, 31, 23, 59, 59}},
  };
  // The sum may leave the valid range by a second, so the conversion back has to do the clamping.
  for (const auto& c : cases) EXPECT_EQ(datetime_from_seconds(datetime_to_seconds(c.from) + c.seconds), c.to);
}

}  // namespace
