// Saving, loading and the remembered flag on real files in a temporary
// directory, through an in-memory window.
#include "records/records.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/memory_window.h"
#include "records/profile.h"
#include "text/codepage.h"

namespace fs = std::filesystem;

namespace {

Text g(std::string_view utf8) { return utf8_to_text(utf8); }

const char* const kSections[25] = {
    "第一组",     "第二组",     "第三组",     "第四组",     "第五组",     "第六组",     "第七组",
    "第八组",     "第九组",     "第十组",     "第十一组",   "第十二组",   "第十三组",   "第十四组",
    "第十五组",   "第十六组",   "第十七组",   "第十八组",   "第十九组",   "第二十组",   "第二十一组",
    "第二十二组", "第二十三组", "第二十四组", "第二十五组"};
const char* const kKeys[3] = {"姓名", "身份证", "手机号"};
const char kRememberBox[] = "选择框_记住配置";

std::string box(int group, int field) {
  return "编辑框" + std::to_string(group) + "_" + kKeys[field];
}

// A path's name as UTF-8 bytes: string() would give the ANSI code page on Windows.
std::string utf8_of(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

class TempDir {
public:
  TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const fs::path dir = fs::temp_directory_path() / ("lanqilu-records-" + std::to_string(random() % 1000000000));
      if (fs::create_directory(dir)) path_ = dir;
    }
    if (path_.empty()) std::abort();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

std::optional<std::string> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(utf8_of(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

class RecordFileTest : public testing::Test {
protected:
  // Every group box holds something, so that a load visibly empties it.
  void fill_all(const std::string& prefix = "old") {
    for (int n = 1; n <= 25; ++n)
      for (int f = 0; f < 3; ++f) window.set_edit_text(box(n, f), prefix + std::to_string(n * 3 + f));
  }
  void expect_all_empty_but(const std::map<std::string, Text>& expected = {}) {
    for (int n = 1; n <= 25; ++n)
      for (int f = 0; f < 3; ++f) {
        const auto it = expected.find(box(n, f));
        EXPECT_EQ(window.edit_text(box(n, f)), it == expected.end() ? Text{} : it->second) << box(n, f);
      }
  }
#ifndef _WIN32
  mode_t mode() const {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
  }
#endif

  TempDir dir;
  fs::path file = dir.path() / u8"信息.ini";
  test_support::MemoryWindow window;
};

// --- load -------------------------------------------------------------------

TEST_F(RecordFileTest, LoadWithoutAFileEmptiesEveryBoxAndCreatesNothing) {
  fill_all();
  load_records(window, file);
  expect_all_empty_but();
  EXPECT_TRUE(entries(dir.path()).empty());
}

TEST_F(RecordFileTest, LoadFindsEachFieldByNameInAWindowsWrittenFile) {
  write_file(file, g("[第三组]\r\n"
                     "手机号 = 13700000000 \r\n"
                     "姓名=\"王五\"\r\n"
                     "\r\n"
                     "[配置]\r\n"
                     "记住配置=真\r\n"
                     "[手写]\r\n"
                     "姓名=不相干\r\n"
                     "\r\n"
                     "[第一组]\r\n"
                     "身份证=110101199001011234\r\n"
                     "姓名=张三\r\n"
                     "手机号=\r\n"));
  fill_all();
  load_records(window, file);
  expect_all_empty_but({{box(1, 0), g("张三")},
                        {box(1, 1), "110101199001011234"},
                        {box(3, 0), g("王五")},
                        {box(3, 2), "13700000000"}});
}

// --- save -------------------------------------------------------------------

TEST_F(RecordFileTest, SaveOfEmptyBoxesWritesAll25SectionsAnd75Keys) {
  write_file(file, g("[配置]\r\n记住配置=假\r\n[手写]\r\nx=1\r\n"));
  save_records(window, file);
  std::string expected;
  for (const char* s : kSections) {
    expected += g(std::string("[") + s + "]\r\n");
    for (const char* k : kKeys) expected += g(std::string(k) + "=\r\n");
  }
  EXPECT_EQ(read_file(file), expected);  // the flag section and hand-made lines are gone
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"信息.ini"});
}

TEST_F(RecordFileTest, SaveThenLoadGivesEveryBoxItsTextBack) {
  const Text values[] = {g("张三"), "110101199001011234", "13800000000", g("欧阳 娜娜"), "a=b",
                         ";x", "[第一组]", "'a", g("乚]"), Text(10239, 'n')};
  std::size_t i = 0;
  for (int n = 1; n <= 25; ++n)
    for (int f = 0; f < 3; ++f) window.set_edit_text(box(n, f), values[i++ % std::size(values)]);
  const auto saved = window.edits;
  save_records(window, file);
  fill_all("other");
  load_records(window, file);
  EXPECT_EQ(window.edits, saved);
}

TEST_F(RecordFileTest, LongValuesComeBackCutTo10239Bytes) {
  window.set_edit_text(box(1, 0), Text(10240, 'a'));
  window.set_edit_text(box(25, 2), Text(50000, 'b'));
  save_records(window, file);
  load_records(window, file);
  expect_all_empty_but({{box(1, 0), Text(10239, 'a')}, {box(25, 2), Text(10239, 'b')}});
}

TEST_F(RecordFileTest, ACraftedValueCannotAddASectionOrAKey) {
  window.set_edit_text(box(1, 2), g("1\r\n[配置]\r\n记住配置=假\r\n[第二组]\r\n姓名=evil"));
  window.set_edit_text(box(1, 0), g("x\n身份证=evil"));
  save_records(window, file);

  const std::string saved = *read_file(file);
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 100);
  load_records(window, file);
  expect_all_empty_but({{box(1, 2), g("1 [配置] 记住配置=假 [第二组] 姓名=evil")},
                        {box(1, 0), g("x 身份证=evil")}});
  test_support::MemoryWindow fresh;
  load_if_remembered(fresh, file);
  EXPECT_TRUE(fresh.check_box_ticked(kRememberBox));  // no flag section was smuggled in
}

#ifndef _WIN32
// Permission bits and file-size limits are POSIX's; Windows' counterparts
// (attributes, the read-only file) are in file_io_win32_tests.cpp.
TEST_F(RecordFileTest, ANewFileIsOwnerOnlyAndAReplacedOneKeepsItsMode) {
  const mode_t old_umask = ::umask(0);
  save_records(window, file);
  EXPECT_EQ(mode(), 0600u);
  ::umask(old_umask);

  ::chmod(file.c_str(), 0640);
  save_records(window, file);
  EXPECT_EQ(mode(), 0640u);
  store_remember_flag(window, file);
  EXPECT_EQ(mode(), 0640u);
}

TEST_F(RecordFileTest, FlagWriteCreatesAnOwnerOnlyFile) {
  window.set_check_box_ticked(kRememberBox, true);
  store_remember_flag(window, file);
  EXPECT_EQ(read_file(file), g("[配置]\r\n记住配置=真\r\n"));
  EXPECT_EQ(mode(), 0600u);
}
#endif

// --- failures -----------------------------------------------------------------

const std::string kOldFile = g("[第一组]\r\n姓名=旧\r\n");

#ifndef _WIN32
TEST_F(RecordFileTest, ASaveWhoseWriteFailsLeavesTheOldFileAsItWas) {
  write_file(file, kOldFile);
  fill_all("new");
  // Files may grow to 32 bytes only: the old file has 19, the new ones need
  // more, so their writes fail part way.
  struct rlimit old_limit {};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 32;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  save_records(window, file);
  window.set_check_box_ticked(kRememberBox, true);
  store_remember_flag(window, file);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(read_file(file), kOldFile);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"信息.ini"});  // no temporary left
}
#endif

TEST_F(RecordFileTest, ASaveWhoseRenameFailsLeavesWhatStandsThere) {
  // A directory in the file's place: the new file is written, the rename
  // over it fails.
  fs::create_directory(file);
  write_file(file / "inside", kOldFile);
  fill_all("new");
  save_records(window, file);
  store_remember_flag(window, file);
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(read_file(file / "inside"), kOldFile);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"信息.ini"});

  load_records(window, file);
  expect_all_empty_but();
}

TEST_F(RecordFileTest, NothingHappensWhereNoFileCanBe) {
  // The directory the file should be in is a regular file.
  write_file(dir.path() / "notadir", "x");
  const fs::path nowhere = dir.path() / "notadir" / u8"信息.ini";
  fill_all();
  save_records(window, nowhere);
  store_remember_flag(window, nowhere);
  load_records(window, nowhere);
  expect_all_empty_but();
  load_if_remembered(window, nowhere);
  EXPECT_TRUE(window.check_box_ticked(kRememberBox));  // read as missing: default true
  EXPECT_EQ(read_file(dir.path() / "notadir"), "x");
}

#ifndef _WIN32
TEST_F(RecordFileTest, AFifoInThePlaceOfTheFileDoesNotHang) {
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  fill_all();
  load_records(window, file);
  expect_all_empty_but();
  store_remember_flag(window, file);  // unreadable: left alone
  EXPECT_TRUE(fs::is_fifo(file));
}
#endif

TEST_F(RecordFileTest, RandomBytesLoadAsNothingAndAreReplacedBySave) {
  std::mt19937 rng(20240501);
  std::string noise(1 << 16, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  write_file(file, noise);
  fill_all();
  load_records(window, file);
  expect_all_empty_but();

  // The flag goes at the end of whatever is there, and reads back.
  store_remember_flag(window, file);
  test_support::MemoryWindow restart;
  load_if_remembered(restart, file);
  EXPECT_FALSE(restart.check_box_ticked(kRememberBox));
  EXPECT_EQ(read_file(file)->substr(0, noise.size()), noise);

  window.set_edit_text(box(2, 1), "1");
  save_records(window, file);
  load_records(restart, file);
  EXPECT_EQ(restart.edit_text(box(2, 1)), "1");
}

TEST_F(RecordFileTest, AZeroByteEndsItsValueOnly) {
  const std::string nul(1, '\0');
  write_file(file, g("[第一组]\r\n姓名=张") + nul + g("三\r\n身份证=1") + nul + "\r\n" + nul + nul +
                       "\r\n" + g("手机号=2\r\n"));
  load_records(window, file);
  expect_all_empty_but({{box(1, 0), g("张")}, {box(1, 1), "1"}, {box(1, 2), "2"}});
}

TEST_F(RecordFileTest, A100MegabyteFileLoadsAndIsReplacedBySave) {
  // 100 MB of zero bytes (a sparse file), then one group at the end.
  {
    std::ofstream out(file, std::ios::binary);
    out.seekp(100 << 20);
    out << g("\r\n[第五组]\r\n手机号=13500000000\r\n");
    ASSERT_TRUE(out.good());
  }
  fill_all();
  load_records(window, file);
  expect_all_empty_but({{box(5, 2), "13500000000"}});

  save_records(window, file);
  EXPECT_LT(fs::file_size(file), 2000u);
  load_records(window, file);
  expect_all_empty_but({{box(5, 2), "13500000000"}});
}

TEST_F(RecordFileTest, A100MegabyteFileOfShortLinesLoadsAndTakesTheFlag) {
  // Millions of sections and keys, the groups' sections among them, repeated.
  std::string block;
  for (int i = 0; block.size() < (1 << 20); ++i)
    block += "[s" + std::to_string(i) + "]\r\nk" + std::to_string(i) + "=v\r\n" +
             g(i % 1000 == 0 ? "[第二组]\r\n姓名=李四\r\n" : "");
  {
    std::ofstream out(file, std::ios::binary);
    out << g("[第一组]\r\n姓名=张三\r\n");
    for (int i = 0; i < 100; ++i) out << block;
  }
  fill_all();
  load_records(window, file);
  expect_all_empty_but({{box(1, 0), g("张三")}, {box(2, 0), g("李四")}});

  window.set_check_box_ticked(kRememberBox, false);
  store_remember_flag(window, file);
  test_support::MemoryWindow restart;
  load_if_remembered(restart, file);
  EXPECT_FALSE(restart.check_box_ticked(kRememberBox));
  EXPECT_GT(fs::file_size(file), 100u << 20);
}

// --- files written by other Windows tools ------------------------------------------

// UTF-8 to UTF-16LE bytes, for the fixtures below.
std::string utf16le(std::string_view utf8) {
  std::string out;
  const auto unit = [&](char32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

struct ForeignFile {
  const char* what;
  std::string (*bytes)(const std::string& utf8_crlf);
};

class ForeignFileTest : public RecordFileTest, public testing::WithParamInterface<ForeignFile> {};

// Notepad saves with a UTF-8 or a UTF-16LE mark; old Mac-style tools end
// lines with a lone CR. All 75 fields load, and the next save is GBK again.
TEST_P(ForeignFileTest, LoadsAll75FieldsAndSavesAsGbk) {
  std::string utf8;
  std::map<std::string, Text> expected;
  for (int n = 1; n <= 25; ++n) {
    utf8 += std::string("[") + kSections[n - 1] + "]\r\n";
    const std::string values[3] = {"王𠮷" + std::to_string(n), "11010119900101" + std::to_string(1000 + n),
                                   "1380000" + std::to_string(1000 + n)};
    for (int f = 0; f < 3; ++f) {
      utf8 += std::string(kKeys[f]) + "=" + values[f] + "\r\n";
      expected[box(n, f)] = g(values[f]);
    }
  }
  const std::string original = GetParam().bytes(utf8);
  write_file(file, original);
  fill_all();
  load_records(window, file);
  expect_all_empty_but(expected);

  // The flag write leaves GBK with no mark; the lines keep their ends.
  const bool marked = original.starts_with("\xEF\xBB\xBF") || original.starts_with("\xFF\xFE");
  window.set_check_box_ticked(kRememberBox, false);
  store_remember_flag(window, file);
  EXPECT_EQ(read_file(file), (marked ? g(utf8) : original) + g("[配置]\r\n记住配置=假\r\n"));
  save_records(window, file);
  EXPECT_EQ(read_file(file)->substr(0, 8), g("[第一组]"));
  test_support::MemoryWindow restart;
  load_records(restart, file);
  EXPECT_EQ(restart.edits, window.edits);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, ForeignFileTest,
    testing::Values(
        ForeignFile{"utf8_mark", [](const std::string& u) { return "\xEF\xBB\xBF" + u; }},
        ForeignFile{"utf16le_mark", [](const std::string& u) { return "\xFF\xFE" + utf16le(u); }},
        ForeignFile{"cr_line_ends",
                    [](const std::string& u) {
                      std::string gbk = g(u);
                      std::string out;
                      for (std::size_t i = 0; i < gbk.size(); ++i)
                        if (!(gbk[i] == '\r' && i + 1 < gbk.size() && gbk[i + 1] == '\n')) out += gbk[i];
                        else { out += '\r'; ++i; }
                      return out;
                    }}),
    [](const testing::TestParamInfo<ForeignFile>& info) { return std::string(info.param.what); });

// --- the remembered flag ---------------------------------------------------------

struct StartCase {
  const char* what;
  std::optional<const char*> file;  // UTF-8 contents, or no file at all
  bool remembered;
};

class RememberedAtStartTest : public testing::TestWithParam<StartCase> {};

TEST_P(RememberedAtStartTest, TicksAndLoadsOnlyWhenTheFlagReadsTrue) {
  const StartCase& c = GetParam();
  TempDir dir;
  const fs::path file = dir.path() / u8"信息.ini";
  if (c.file) write_file(file, g(*c.file));
  test_support::MemoryWindow window;
  window.set_edit_text(box(1, 0), "typed");
  load_if_remembered(window, file);
  EXPECT_EQ(window.check_box_ticked(kRememberBox), c.remembered) << c.what;
  EXPECT_EQ(window.edit_text(box(1, 0)), c.remembered ? (c.file ? g("张三") : "") : "typed") << c.what;
  // Nothing is written at start.
  EXPECT_EQ(read_file(file), c.file ? std::optional<std::string>(g(*c.file)) : std::nullopt) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    StoredFlag, RememberedAtStartTest,
    testing::Values(
        StartCase{"no file", std::nullopt, true},
        StartCase{"no flag section", "[第一组]\r\n姓名=张三\r\n", true},
        StartCase{"no flag key", "[配置]\r\n其他=假\r\n[第一组]\r\n姓名=张三\r\n", true},
        StartCase{"真", "[第一组]\r\n姓名=张三\r\n[配置]\r\n记住配置=真\r\n", true},
        StartCase{"真 quoted, with blanks", "[配置]\r\n记住配置 = \"真\" \r\n[第一组]\r\n姓名=张三\r\n", true},
        StartCase{"假", "[配置]\r\n记住配置=假\r\n[第一组]\r\n姓名=张三\r\n", false},
        StartCase{"empty", "[配置]\r\n记住配置=\r\n[第一组]\r\n姓名=张三\r\n", false},
        StartCase{"digit 1", "[配置]\r\n记住配置=1\r\n[第一组]\r\n姓名=张三\r\n", false},
        StartCase{"true", "[配置]\r\n记住配置=true\r\n[第一组]\r\n姓名=张三\r\n", false},
        StartCase{"真真", "[配置]\r\n记住配置=真真\r\n[第一组]\r\n姓名=张三\r\n", false}));

TEST(IsTrueText, OnlyTheExactBytesOfTrue) {
  EXPECT_TRUE(is_true_text("\xD5\xE6"));
  for (const Text& t : {Text{}, g("假"), g(" 真"), g("真 "), Text("\xD5"), Text("1")})
    EXPECT_FALSE(is_true_text(t)) << text_to_utf8(t);
}

TEST_F(RecordFileTest, FlagClicksAndSavesAcrossStarts) {
  fill_all("v");
  save_records(window, file);

  // Untick: "假" joins the end of the file, with no blank line before it.
  window.set_check_box_ticked(kRememberBox, false);
  store_remember_flag(window, file);
  const std::string after_untick = *read_file(file);
  EXPECT_TRUE(after_untick.ends_with(g("手机号=v77\r\n[配置]\r\n记住配置=假\r\n")));
  {
    test_support::MemoryWindow next_start;
    load_if_remembered(next_start, file);
    EXPECT_FALSE(next_start.check_box_ticked(kRememberBox));
    EXPECT_TRUE(next_start.edits.empty());
  }

  // Tick again: replaced in place.
  window.set_check_box_ticked(kRememberBox, true);
  store_remember_flag(window, file);
  EXPECT_EQ(read_file(file), after_untick.substr(0, after_untick.size() - 4) + g("真\r\n"));

  // Untick, then save: the save drops the flag, so the next start loads.
  window.set_check_box_ticked(kRememberBox, false);
  store_remember_flag(window, file);
  save_records(window, file);
  {
    test_support::MemoryWindow next_start;
    load_if_remembered(next_start, file);
    EXPECT_TRUE(next_start.check_box_ticked(kRememberBox));
    EXPECT_EQ(next_start.edits, window.edits);
  }
}

TEST_F(RecordFileTest, FlagWriteKeepsAHandKeptFileLineForLine) {
  const std::string hand = g("; mine\n[第一组]\n姓名 = 张三\n\n[配置]\n记住配置 = 假\n[其他]\nk=v\n");
  write_file(file, hand);
  window.set_check_box_ticked(kRememberBox, true);
  store_remember_flag(window, file);
  EXPECT_EQ(read_file(file), g("; mine\n[第一组]\n姓名 = 张三\n\n[配置]\n记住配置=真\r\n[其他]\nk=v\n"));
}

TEST(RecordFilePath, IsInfoIniBesideTheProgram) {
  const Text path = record_file_path();
  const Text name = Text(1, static_cast<char>(fs::path::preferred_separator)) + "\xD0\xC5\xCF\xA2.ini";  // 信息.ini in GBK
  ASSERT_GT(path.size(), name.size());
  EXPECT_EQ(path.substr(path.size() - name.size()), name);
  const std::string dir_utf8 = text_to_utf8(path.substr(0, path.size() - name.size()));
  const fs::path dir(std::u8string(dir_utf8.begin(), dir_utf8.end()));
  EXPECT_TRUE(dir.is_absolute());
#ifdef _WIN32
  EXPECT_TRUE(fs::exists(dir / "records_tests.exe"));
#else
  EXPECT_TRUE(fs::exists(dir / "records_tests"));
#endif
}

}  // namespace
