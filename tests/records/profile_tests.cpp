// The profile rules, on contents in memory: files written the Windows way
// read back with their values, and our writes change only what they must.
#include "records/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "text/codepage.h"

namespace {

// GBK text from a UTF-8 literal.
Text g(std::string_view utf8) { return utf8_to_text(utf8); }

struct ReadCase {
  const char* what;
  std::string contents;  // GBK bytes
  const char* section;   // UTF-8
  const char* key;       // UTF-8
  std::optional<const char*> expected;
};

class ProfileReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileReadTest, FindsTheValueTheWindowsFunctionsWould) {
  const ReadCase& c = GetParam();
  const std::optional<Text> got = profile_read(c.contents, g(c.section), g(c.key));
  if (c.expected) {
    ASSERT_TRUE(got.has_value()) << c.what;
    EXPECT_EQ(text_to_utf8(*got), *c.expected) << c.what;
  } else {
    EXPECT_FALSE(got.has_value()) << c.what << ": got '" << text_to_utf8(got.value_or("")) << "'";
  }
}

const std::string kWindowsFile = g(
    "; saved by hand\r\n"
    "[配置]\r\n"
    "记住配置=假\r\n"
    "\r\n"
    "[第二组]\r\n"
    "手机号 = 13900000000\r\n"
    "姓名=\"  李四 \"\r\n"
    "\r\n"
    "[第一组]\r\n"
    "身份证='110101199001011234'\r\n"
    "姓名\t=\t张三  \r\n"
    "手机号=\r\n");

INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileReadTest,
    testing::Values(
        ReadCase{"CR LF lines", kWindowsFile, "第一组", "姓名", "张三"},
        ReadCase{"blanks around '=' and at the ends", kWindowsFile, "第二组", "手机号", "13900000000"},
        ReadCase{"double quotes keep inner blanks", kWindowsFile, "第二组", "姓名", "  李四 "},
        ReadCase{"single quotes", kWindowsFile, "第一组", "身份证", "110101199001011234"},
        ReadCase{"empty value is present", kWindowsFile, "第一组", "手机号", ""},
        ReadCase{"other section first", kWindowsFile, "配置", "记住配置", "假"},
        ReadCase{"missing key", kWindowsFile, "第二组", "身份证", std::nullopt},
        ReadCase{"missing section", kWindowsFile, "第三组", "姓名", std::nullopt},
        ReadCase{"LF lines", g("[a]\nk=v\n[b]\nk=w\n"), "b", "k", "w"},
        ReadCase{"last line without line end", g("[a]\r\nk=v"), "a", "k", "v"},
        ReadCase{"blanks around the section name", g("  [ a ]  \r\n  k  =  v  \r\n"), "a", "k", "v"},
        ReadCase{"ASCII case of names", g("[Config]\r\nMyKey=v\r\n"), "CONFIG", "mykey", "v"},
        ReadCase{"names asked with blanks", g("[a]\r\nk=v\r\n"), " a ", " k ", "v"},
        ReadCase{"first of two sections", g("[a]\r\nk=1\r\n[A]\r\nk=2\r\nx=3\r\n"), "a", "k", "1"},
        ReadCase{"key of a later repeat", g("[a]\r\nk=1\r\n[A]\r\nx=3\r\n"), "a", "x", std::nullopt},
        ReadCase{"first of two keys", g("[a]\r\nk=1\r\nK=2\r\n"), "a", "k", "1"},
        ReadCase{"comment line", g("[a]\r\n;k=1\r\n  ;k=2\r\n"), "a", "k", std::nullopt},
        ReadCase{"line without '='", g("[a]\r\nk\r\nk=v\r\n"), "a", "k", "v"},
        ReadCase{"'=' in the value", g("[a]\r\nk=x=y\r\n"), "a", "k", "x=y"},
        ReadCase{"key before any section", g("k=v\r\n[a]\r\n"), "a", "k", std::nullopt},
        ReadCase{"unmatched quotes stay", g("[a]\r\nk=\"v'\r\n"), "a", "k", "\"v'"},
        ReadCase{"a lone quote stays", g("[a]\r\nk=\"\r\n"), "a", "k", "\""},
        ReadCase{"header without ']'", g("[a\r\nk=v\r\n"), "a", "k", "v"},
        ReadCase{"text after ']'", g("[a] tail\r\nk=v\r\n"), "a", "k", "v"},
        ReadCase{"zero byte ends the value", std::string("[a]\r\nk=ab\0cd\r\n", 14), "a", "k", "ab"},
        // 0x81 0x5D is one GBK character whose second byte is ']'.
        ReadCase{"']' inside a GBK character", g("[乚x]\r\nk=v\r\n"), "乚x", "k", "v"},
        // 0x81 0x61 and 0x81 0x41 differ only in a second byte that looks like
        // 'a' / 'A'; they are different characters and must not match.
        ReadCase{"no case folding inside a GBK character", g("[乤]\r\nk=v\r\n"), "丄", "k",
                 std::nullopt}));

TEST(ProfileRead, ManyKeysInOnePass) {
  // The same key asked twice, in two spellings, gets its answer both times.
  const std::vector<ProfileQuery> queries = {
      {g("第一组"), g("姓名")}, {g("第二组"), g("姓名")}, {g("第一组"), g("手机号")},
      {g("第三组"), g("姓名")}, {g("配置"), g("记住配置")}, {g("第一组"), g("身份证")},
      {g("第二组"), g("身份证")}, {g(" 第一组 "), g("姓名 ")}};
  const std::vector<std::optional<Text>> expected = {
      g("张三"), g("  李四 "), g(""), std::nullopt, g("假"), g("110101199001011234"), std::nullopt, g("张三")};
  EXPECT_EQ(profile_read_all(kWindowsFile, queries), expected);
}

TEST(ProfileRead, CutsValuesToTheBufferLessOne) {
  for (const std::size_t length : {10238u, 10239u, 10240u, 20000u}) {
    const Text value(length, '7');
    const std::string contents = "[a]\r\nk=" + value + "\r\n";
    EXPECT_EQ(profile_read(contents, "a", "k"), value.substr(0, 10239)) << length;
  }
  EXPECT_EQ(profile_read("[a]\r\nk=\"abcdef\"\r\n", "a", "k", 4), "abc");
}

TEST(ProfileWrite, IntoAnEmptyFileMakesSectionAndKey) {
  EXPECT_EQ(profile_write("", "s", "k", "v"), "[s]\r\nk=v\r\n");
}

struct WriteCase {
  const char* what;
  const char* before;
  const char* section;
  const char* key;
  const char* after;
};

class ProfileWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWriteTest, ChangesOnlyWhatItMust) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(text_to_utf8(profile_write(g(c.before), g(c.section), g(c.key), g("新"))), c.after)
      << c.what;
}

// A file kept by hand: LF and CR LF lines, comments, blanks and quotes all
// stay as they were around the line that changes.
const char kHandFile[] =
    "; top\n"
    "[第一组]\r\n"
    "  姓名 = \"张三\"\n"
    "; note\r\n"
    "身份证=1\r\n"
    "\r\n"
    "[配置]\n"
    "记住配置=真\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWriteTest,
    testing::Values(
        WriteCase{"replace in place", kHandFile, "第一组", "姓名",
                  "; top\n[第一组]\r\n姓名=新\r\n; note\r\n身份证=1\r\n\r\n[配置]\n记住配置=真\n"},
        WriteCase{"replace in the last section", kHandFile, "配置", "记住配置",
                  "; top\n[第一组]\r\n  姓名 = \"张三\"\n; note\r\n身份证=1\r\n\r\n[配置]\n记住配置=新\r\n"},
        WriteCase{"new key after the section's last line, before the blank", kHandFile, "第一组", "手机号",
                  "; top\n[第一组]\r\n  姓名 = \"张三\"\n; note\r\n身份证=1\r\n手机号=新\r\n\r\n[配置]\n"
                  "记住配置=真\n"},
        WriteCase{"new section at the end, no blank line", kHandFile, "第二组", "姓名",
                  "; top\n[第一组]\r\n  姓名 = \"张三\"\n; note\r\n身份证=1\r\n\r\n[配置]\n记住配置=真\n"
                  "[第二组]\r\n姓名=新\r\n"},
        WriteCase{"key matched without case, keeps its spelling", "[S]\r\nKey=old\r\n", "s", "KEY",
                  "[S]\r\nKey=新\r\n"},
        WriteCase{"first of repeated sections", "[a]\r\nx=1\r\n[a]\r\nk=2\r\n", "a", "k",
                  "[a]\r\nx=1\r\nk=新\r\n[a]\r\nk=2\r\n"},
        WriteCase{"comment that looks like the key", "[a]\r\n;k=1\r\n", "a", "k", "[a]\r\n;k=1\r\nk=新\r\n"},
        WriteCase{"section with no line end at the end", "[a]\r\nx=1", "a", "k", "[a]\r\nx=1\r\nk=新\r\n"},
        WriteCase{"file with no line end at the end", "[a]\r\nx=1", "b", "k",
                  "[a]\r\nx=1\r\n[b]\r\nk=新\r\n"},
        WriteCase{"header only", "[a]", "a", "k", "[a]\r\nk=新\r\n"},
        // The last value must stay "1", not become "1\r".
        WriteCase{"section ending in a lone CR", "[a]\r\nx=1\r", "a", "k", "[a]\r\nx=1\r\nk=新\r\n"},
        WriteCase{"file ending in a lone CR", "[a]\r\nx=1\r", "b", "k", "[a]\r\nx=1\r\n[b]\r\nk=新\r\n"}));

TEST(ProfileWrite, AValueWithLineBreaksCannotMakeALineOfItsOwn) {
  const Text crafted[] = {
      g("x\r\n[第二组]\r\n姓名=evil"),
      g("x\n[第二组]\n姓名=evil"),
      g("x\r[第二组]\r姓名=evil"),
      g("\r\n[第二组]\r\n"),
  };
  for (const Text& value : crafted) {
    const std::string file = profile_write(g("[第一组]\r\n姓名=a\r\n"), g("第一组"), g("姓名"), value);
    EXPECT_FALSE(profile_read(file, g("第二组"), g("姓名")).has_value()) << file;
    const Text stored = profile_read(file, g("第一组"), g("姓名")).value_or("");
    EXPECT_EQ(stored.find_first_of("\r\n"), Text::npos);
    EXPECT_NE(stored.find(g("[第二组]")), Text::npos);  // the text is kept, on one line
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2) << file;
    EXPECT_EQ(std::count(file.begin(), file.end(), '\r'), 2) << file;
  }
  EXPECT_EQ(profile_one_line("a\r\nb\rc\nd\n\n"), "a b c d  ");
}

TEST(ProfileWrite, WhatIsWrittenReadsBackTheSame) {
  // Values that survive the profile rules: no blank at either end and not
  // enclosed in quotes.
  const Text values[] = {
      g("张三"), "110101199001011234", "", "a=b", ";x", "[x]", "'a", "a\"", g("李 四"),
      Text(10239, 'z'),
  };
  const std::string hand = g("[配置]\n记住配置=真\n[a]\r\nk=old\r\n");
  for (const Text& v : values) {
    EXPECT_EQ(profile_read(profile_write(hand, "a", "k", v), "a", "k"), v);
    EXPECT_EQ(profile_read(profile_write(hand, "A", "new", v), "a", "NEW"), v);
    EXPECT_EQ(profile_read(profile_write(hand, "b", "k", v), "b", "k"), v);
    EXPECT_EQ(profile_read(profile_write(hand, "b", "k", v), g("配置"), g("记住配置")), g("真"));
  }
}

TEST(ProfileWrite, BuildingAFileEqualsWritingItKeyByKey) {
  std::string built, written;
  for (const char* section : {"s1", "s2"}) {
    profile_append_section(built, section);
    for (const char* key : {"a", "b", "c"}) {
      profile_append_key(built, key, std::string(section) + key);
      written = profile_write(written, section, key, std::string(section) + key);
    }
  }
  EXPECT_EQ(built, written);
  EXPECT_EQ(built, "[s1]\r\na=s1a\r\nb=s1b\r\nc=s1c\r\n[s2]\r\na=s2a\r\nb=s2b\r\nc=s2c\r\n");
}

TEST(ProfileFileText, MarkedAndUtf8FilesBecomeGbkAndOthersStayAsTheyAre) {
  // A saved file of common names in GBK, which must not be read as UTF-8
  // (郑 and 钱 alone would pass for UTF-8; the section names never do).
  std::string kGbkNames;
  const char* const names[] = {"张三", "李四", "王五", "赵六", "欧阳娜娜", "司马懿", "诸葛亮", "陈",
                               "刘德华", "周杰伦", "林", "黄晓明", "吴", "郑", "孙", "钱"};
  const char* const sections[] = {"第一组", "第二组", "第十三组", "第二十五组", "配置"};
  int n = 0;
  for (const char* name : names)
    kGbkNames += g(std::string("[") + sections[n++ % 5] + "]\r\n姓名=" + name + "\r\n手机号=13800000000\r\n");
  const std::pair<std::string, std::string> cases[] = {
      {"\xEF\xBB\xBF[\xE7\xBB\x84]\r\n", g("[组]\r\n")},               // UTF-8 mark
      {std::string("\xFF\xFE[\0\xC4\x7E]\0", 8), g("[组]")},              // UTF-16LE mark
      {std::string("\xFF\xFE\x42\xD8\xB7\xDF", 6), g("𠮷")},            // a surrogate pair
      {std::string("\xFF\xFE\x42\xD8" "a\0", 6), g("\xEF\xBF\xBD" "a")},  // half of a pair
      {std::string("\xFF\xFE" "a\0\0\0b\0c", 9), std::string("a\0b", 3)},  // zero kept, odd byte dropped
      {std::string("\xEF\xBB\xBF" "a\0\xE7\xBB\x84", 8), "a" + std::string(1, '\0') + g("组")},
      {g("[组]\r\n"), g("[组]\r\n")},                                       // GBK, no mark
      {kGbkNames, kGbkNames},                                               // GBK names: not UTF-8
      {"[\xE7\xBB\x84]\r\n\xE5\xBC\xA0=1", g("[组]\r\n张=1")},            // UTF-8, no mark
      {"[\xE7\xBB\x84]\xFF", "[\xE7\xBB\x84]\xFF"},                          // one byte not UTF-8
      {"a=\xE7\xBB", "a=\xE7\xBB"},                                          // cut off at the end
      {"\xC0\x80\xED\xA0\x80", "\xC0\x80\xED\xA0\x80"},                    // overlong, surrogate
      {"[a]\r\nb=c", "[a]\r\nb=c"},                                          // ASCII only
      {std::string("\xFE\xFF\0[\x7E\xC4\0]", 8), g("[组]")},              // UTF-16BE mark
      {std::string("\xFE\xFF\xD8\x42\xDF\xB7", 6), g("𠮷")},            // a surrogate pair, BE
      {std::string("\xFE\xFF\0a\0", 5), "a"},                               // odd byte dropped, BE
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(profile_file_text(bytes), text) << bytes;
}

TEST(ProfileRead, ALoneCrEndsALine) {
  const std::string contents = g("[第一组]\r姓名=张三\r身份证=1\r\n手机号=2");
  EXPECT_EQ(profile_read(contents, g("第一组"), g("姓名")), g("张三"));
  EXPECT_EQ(profile_read(contents, g("第一组"), g("身份证")), "1");
  EXPECT_EQ(profile_read(contents, g("第一组"), g("手机号")), "2");
}

}  // namespace
