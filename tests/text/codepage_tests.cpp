#include <gtest/gtest.h>

#include "text/codepage.h"
#ifdef _WIN32
#include "text/codepage_win32.h"
#endif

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

#ifdef _WIN32
// The window and WinHTTP speak UTF-16: it goes to and from Text directly,
// with the same answers as the way through UTF-8.
TEST(CodePage, Utf16GoesToAndFromTextDirectly) {
  struct Case {
    Text text;
    std::wstring wide;
  };
  const Case cases[] = {
      {"\xD5\xC5\xC8\xFD 138", L"\u5F20\u4E09 138"},  // 张三 138
      {"\xCD\xF5\x95\x34\xB2\x35", L"\u738B\U00020BB7"},  // 王𠮷, beyond the basic plane
      {"\xA2\xE3", L"\u20AC"},
      {"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_to_wide(c.text), c.wide);
    EXPECT_EQ(wide_to_text(c.wide), c.text);
    EXPECT_EQ(wide_to_utf8(text_to_wide(c.text)), text_to_utf8(c.text));
  }
  // Invalid bytes: one U+FFFD each.
  EXPECT_EQ(text_to_wide("a\xFF" "b\x81"), L"a\uFFFDb\uFFFD");
  // A lone surrogate, as a window may hand over after a cut, is U+FFFD; a zero ends the text.
  EXPECT_EQ(wide_to_text(std::wstring(L"a") + wchar_t(0xD842) + L"b"), "a\x84\x31\xA4\x37" "b");
  EXPECT_EQ(wide_to_text(std::wstring(1, wchar_t(0xDFB7))), "\x84\x31\xA4\x37");
  EXPECT_EQ(wide_to_text(std::wstring_view(L"ab\0cd", 5)), "ab");
  EXPECT_EQ(wide_to_utf8(std::wstring(1, wchar_t(0xD842))), "\xEF\xBF\xBD");
  // Strict UTF-8: an overlong form is one U+FFFD per byte.
  EXPECT_EQ(utf8_to_wide("x\xC0\xAFy"), L"x\uFFFD\uFFFDy");
}
#endif

}  // namespace
