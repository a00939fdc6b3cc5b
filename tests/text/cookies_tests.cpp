/*
 * Pins down how two cookie texts become one and how the helpers below that merge treat names,
 * duplicates and characters. The tables hold the awkward inputs: missing "=", stray blanks,
 * repeated names and broken double-byte characters. Cases are independent of each other, since
 * each starts from its own copies.
 */
#include <gtest/gtest.h>

#include "text/cookies.h"

namespace {

// Both texts are changed: the old one becomes the merged text, the new one
// its trimmed form (a final ";" gains a blank).
TEST(MergeCookies, NewerPairsWinAndDeletedPairsGo) {
  // New pairs come first, then the old ones whose names the new text lacks. In the first row
  // c=deleted removes the old c=3 and is itself left out. Pairs are split at "; " with the blank,
  // so the old "a=1;b=2" is one pair named a and stays beside b=3. Of two old pairs with one name,
  // the first stays.
  const struct {
    const char* old_text;
    const char* new_text;
    const char* merged;
    const char* new_after;
  } cases[] = {
      {"a=1; b=2; c=3;", "b=5; c=deleted; d=4", "b=5; d=4; a=1", "b=5; c=deleted; d=4"},
      {"a=1", "a=deleted", "", "a=deleted"},
      {"a=deleted", "b=1", "b=1", "b=1"},
      {"", "x=1", "x=1", "x=1"},
      {"x=1", "", "x=1", ""},
      {"", "", "", ""},
      {"", " x=1;", "x=1", "x=1; "},
      {"a=1; a=2", "b=1", "b=1; a=1", "b=1"},
      {"a=1", "a=1; a=2", "a=1; a=2", "a=1; a=2"},
      {"sid=1; sid=1", "", "sid=1", ""},
      {"a=1;b=2", "b=3", "b=3; a=1;b=2", "b=3"},
      {" a = 1 ; b=2", "a=7", "a=7; b=2", "a=7"},
      {"a=1; b=2; ", "c=3; ", "c=3; a=1; b=2", "c=3; "},
  };
  for (const auto& c : cases) {
    Text old_text = c.old_text;
    Text new_text = c.new_text;
    EXPECT_EQ(merge_cookies(old_text, new_text), c.merged) << c.old_text << " + " << c.new_text;
    EXPECT_EQ(old_text, c.merged);
    EXPECT_EQ(new_text, c.new_after) << c.new_text;
  }
}

TEST(CookieHelpers, NamesMembersAndDistinct) {
  EXPECT_EQ(cookie_name(" sid = 42 "), "sid");
  EXPECT_EQ(cookie_name("flag"), "flag");
  EXPECT_EQ(cookie_name("a=b=c"), "a");
  EXPECT_EQ(cookie_name("=x"), "");
  EXPECT_TRUE(has_cookie_named({"a=1", " b =2"}, "b"));
  EXPECT_FALSE(has_cookie_named({"a=1"}, "A"));
  // Positions count from 1 and the first match wins; -1 means no match.
  EXPECT_EQ(find_member({"x", "y", "y"}, "y"), 2);
  EXPECT_EQ(find_member({}, "y"), -1);
  EXPECT_EQ(distinct_members("a; b; a; c; b", "; ", true), "a; b; c");
  // With false the text is taken apart into characters, and the delimiter only joins the result.
  EXPECT_EQ(distinct_members("abca", ",", false), "a,b,c");
  EXPECT_EQ(distinct_members("a;", ";", true), "a");
  EXPECT_EQ(distinct_members("", ";", true), "");
}

TEST(SplitCharacters, CrLfAndLeadBytes) {
  const std::pair<Text, TextArray> cases[] = {
      {"a\r\nb", {"a", "\r\n", "b"}},
      {"\xD6\xD0\x61", {"\xD6\xD0", "a"}},
      {"\x80\x61", {"\x80", "a"}},  // 0x80 is a character by itself here
      {"\x61\x81", {"a", "\x81"}},
      {"\r\r\n", {"\r", "\r\n"}},
      {"", {}},
  };
  for (const auto& [in, members] : cases) {
    // The old member shows that the output array is replaced, not appended to.
    TextArray out{"stale"};
    EXPECT_EQ(split_characters(in, out), static_cast<int>(members.size()));
    EXPECT_EQ(out, members);
  }
}

}  // namespace
