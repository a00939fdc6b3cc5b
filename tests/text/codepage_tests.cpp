#include <gtest/gtest.h>

#include "text/codepage.h"

namespace {

TEST(CodePage, GbkTextRoundTrips) {
  const Text gbk = "\xD5\xC5\xC8\xFD 138";  // 张三 138
  EXPECT_EQ(text_to_utf8(gbk), "张三 138");
  EXPECT_EQ(utf8_to_text("张三 138"), gbk);
  EXPECT_EQ(utf8_to_text(text_to_utf8("\xD5\xE6")), "\xD5\xE6");  // 真
  EXPECT_EQ(utf8_to_text(""), "");
  EXPECT_EQ(text_to_utf8(""), "");
}

TEST(CodePage, CharacterOutsideGbkSurvives) {
  // 𠮷 (U+20BB7) is not in GBK; GB18030 gives it four bytes instead of '?'.
  const std::string name = "王𠮷";
  const Text text = utf8_to_text(name);
  EXPECT_EQ(text.substr(0, 2), "\xCD\xF5");
  EXPECT_EQ(text.size(), 6u);
  EXPECT_EQ(text_to_utf8(text), name);
}

TEST(CodePage, EuroSignIsGb18030sTwoBytesAndALone0x80IsInvalid) {
  // Code page 936 would read 0x80 as the euro sign; both builds follow GB18030.
  EXPECT_EQ(utf8_to_text("€"), "\xA2\xE3");
  EXPECT_EQ(text_to_utf8("\xA2\xE3"), "€");
  EXPECT_EQ(text_to_utf8("1\x80" "2"), "1\xEF\xBF\xBD" "2");
}

TEST(CodePage, InvalidInputBecomesReplacementCharacters) {
  // A lone lead byte at the end, 0x80 and 0xFF are not GB18030.
  EXPECT_EQ(text_to_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(text_to_utf8("ab\x81"), "ab\xEF\xBF\xBD");
  EXPECT_EQ(text_to_utf8("\x80"), "\xEF\xBF\xBD");
  // Invalid UTF-8 becomes U+FFFD; a zero byte ends the text.
  EXPECT_EQ(text_to_utf8(utf8_to_text("x\xC3(y")), "x\xEF\xBF\xBD(y");
  EXPECT_EQ(utf8_to_text(std::string_view("ab\0cd", 5)), "ab");
  // Well-formed but a surrogate: each byte is replaced.
  EXPECT_EQ(text_to_utf8(utf8_to_text("a\xED\xA0\x80" "b")), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b");
}

TEST(CodePage, CharacterWithoutACodeGivesOneReplacement) {
  // Private-use characters that GB18030-2005 had codes for and the C
  // library's later table has none: a character without a code comes back as
  // one U+FFFD, not one per UTF-8 byte. Windows' code page 54936 keeps them.
  for (const std::string c : {"\uE78D", "\uE816", "\uE864"}) {
    const std::string back = text_to_utf8(utf8_to_text("a" + c + "b"));
    EXPECT_TRUE(back == "a" + c + "b" || back == "a\uFFFDb") << back;
  }
  // Nothing invalid hangs or grows without bound.
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) & 0xFF);
  const std::string utf8 = text_to_utf8(garbage);
  // Each byte gives at most three bytes of UTF-8: a U+FFFD alone, or its
  // share of a character (two bytes: at most three; four bytes: four).
  EXPECT_LE(utf8.size(), garbage.size() * 3);
}

}  // namespace
