/*
 * Checks cutting text at a marker and between two markers, mostly on header-like input. A missing
 * marker yields an empty text, so callers cannot tell it from an empty match.
 */
#include <gtest/gtest.h>

#include "text/extract.h"

namespace {

TEST(TextBefore, ForwardAndBackwardSearch) {
  EXPECT_EQ(text_before("Set-Cookie: a=1; path=/", ": ", 0, false), "Set-Cookie");
  // A negative start counts from the end and searches backward. In "a;b;c", -1 finds the ';' at
  // position 4; -2 must stay in front of that one and finds the ';' at 2.
  const std::pair<int, const char*> cases[] = {
      {0, "a"}, {3, "a;b"}, {-1, "a;b"}, {-2, "a"}, {-3, "a"}, {-4, ""}, {-99, ""}, {99, ""}};
  for (const auto& [start, expected] : cases)
    EXPECT_EQ(text_before("a;b;c", ";", start), expected) << "start " << start;
  EXPECT_EQ(text_before(";abc", ";"), "");
  EXPECT_EQ(text_before("abc", ";"), "");
  EXPECT_EQ(text_before("a;b", ";", INT_MIN), "");
}

TEST(TextBetween, MarkersPlaceholderAndStart) {
  const char* quote_text = "name=\"abc\" x";
  // In a marker, #引号 stands for a double quote, so this one matches name=" in quote_text.
  const char* quote_left = "name=#\xD2\xFD\xBA\xC5";  // name=#引号
  const char* quote_right = "#\xD2\xFD\xBA\xC5";
  // The right marker is searched for after the left one, so "a]b[c" gives nothing. Start 3 in
  // "k=1;k=2;" passes the first k= and gives 2. An empty left marker matches at the front, but an
  // empty right one gives an empty result.
  const struct {
    const char* text;
    const char* left;
    const char* right;
    int start;
    bool fold;
    const char* expected;
  } cases[] = {
      {"Set-Cookie: sid=42; path=/", "Set-Cookie:", ";", 0, false, " sid=42"},
      {"Server: x\r\nDate: Tue, 15 Dec 2020 04:20:00 GMT\r\nContent-Length: 0\r\n", "Date:", "\r\n", 0,
       false, " Tue, 15 Dec 2020 04:20:00 GMT"},
      {quote_text, quote_left, quote_right, 0, false, "abc"},
      {"a[]b", "[", "]", 0, false, ""},
      {"a]b[c", "[", "]", 0, false, ""},
      {"xax", "x", "x", 0, false, "a"},
      {"k=1;k=2;", "k=", ";", 3, false, "2"},
      {"K=1;", "k=", ";", 0, true, "1"},
      {"K=1;", "k=", ";", 0, false, ""},
      {"abc", "", "c", 0, false, "ab"},
      {"abc", "a", "", 0, false, ""},
      {"Date: x", "Date:", "\r\n", 0, false, ""},
      {"", "a", "b", 0, false, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_between(c.text, c.left, c.right, c.start, c.fold), c.expected) << c.text;
}

}  // namespace
