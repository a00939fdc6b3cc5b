// Saving, loading and the remembered flag on real files in a temporary
// directory, through an in-memory window.
#include "records/records.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "record_test_files.h"
#include "support/memory_window.h"
#include "records/profile.h"
#include "text/codepage.h"

namespace {

using namespace record_tests;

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
  fs::path file = dir.path() / u8p("信息.ini");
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

// The bytes Windows' editors write for UTF-8 text: GBK ("ANSI"), UTF-8 with
// and without a mark, UTF-16 LE ("Unicode") and BE ("Unicode big endian")
// with their marks.
std::string utf16(std::string_view utf8, bool big_endian) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    const auto unit = [&](char32_t u) {
      const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
      out += big_endian ? high : low;
      out += big_endian ? low : high;
    };
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

struct Encoding {
  const char* name;
  std::string (*bytes)(std::string_view utf8);
};

const Encoding kEncodings[] = {
    {"GBK", [](std::string_view t) { return g(t); }},
    {"UTF-8 with mark", [](std::string_view t) { return "\xEF\xBB\xBF" + std::string(t); }},
    {"UTF-16LE with mark", [](std::string_view t) { return "\xFF\xFE" + utf16(t, false); }},
    {"UTF-16BE with mark", [](std::string_view t) { return "\xFE\xFF" + utf16(t, true); }},
    {"UTF-8 without mark", [](std::string_view t) { return std::string(t); }},
};

TEST_F(RecordFileTest, EveryPathReadsTheEncodingsWindowsEditorsWrite) {
  // As Notepad keeps it: LF ends, the flag section first.
  const std::string text = "[配置]\n记住配置=假\n[第一组]\n姓名=张𠮷三\n身份证=110101199001011234\n"
                           "[第二十五组]\n姓名=欧阳娜娜\n手机号=13900000000\n";
  const std::map<std::string, Text> names = {{box(1, 0), g("张𠮷三")},
                                             {box(1, 1), "110101199001011234"},
                                             {box(25, 0), g("欧阳娜娜")},
                                             {box(25, 2), "13900000000"}};
  for (const Encoding& e : kEncodings) {
    SCOPED_TRACE(e.name);
    // At start: the flag reads 假, so nothing is loaded or ticked.
    write_file(file, e.bytes(text));
    test_support::MemoryWindow start;
    start.set_check_box_ticked(kRememberBox, false);
    load_if_remembered(start, file);
    EXPECT_FALSE(start.check_box_ticked(kRememberBox));
    EXPECT_TRUE(start.edits.empty());

    // 读取配置 shows the names; 保存配置 writes them as GBK and keeps the flag.
    fill_all();
    load_records(window, file);
    expect_all_empty_but(names);
    save_records(window, file);
    const std::optional<std::string> saved = read_file(file);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->starts_with(g("[第一组]\r\n姓名=张𠮷三\r\n身份证=110101199001011234\r\n")));
    EXPECT_NE(saved->find(g("[第二十五组]\r\n姓名=欧阳娜娜\r\n身份证=\r\n手机号=13900000000\r\n")),
              std::string::npos);
    EXPECT_TRUE(saved->ends_with(g("[配置]\n记住配置=假\n")));

    // Ticking 记住配置 on such a file keeps its names too.
    write_file(file, e.bytes(text));
    window.set_check_box_ticked(kRememberBox, true);
    store_remember_flag(window, file);
    EXPECT_EQ(read_file(file), g("[配置]\n记住配置=真\r\n[第一组]\n姓名=张𠮷三\n身份证=110101199001011234\n"
                                 "[第二十五组]\n姓名=欧阳娜娜\n手机号=13900000000\n"));
    EXPECT_TRUE(window.messages.empty());
  }
}

// --- save -------------------------------------------------------------------

TEST_F(RecordFileTest, SaveWritesThe25GroupsThenTheFlagSectionTheFileHad) {
  std::string groups;
  for (const char* s : kSections) {
    groups += g(std::string("[") + s + "]\r\n");
    for (const char* k : kKeys) groups += g(std::string(k) + "=\r\n");
  }
  // No flag section: the 25 groups with empty values, nothing else.
  write_file(file, g("[第三组]\r\n姓名=旧\r\n[手写]\r\nx=1\r\n"));
  save_records(window, file);
  EXPECT_EQ(read_file(file), groups);

  // The first flag section is kept as it stood, at the end; hand-made sections go.
  write_file(file, g("[配置] \n记住配置 = 假\n; 我的\nk=v\n\n\n[手写]\r\nx=1\r\n[配置]\r\n记住配置=真\r\n"));
  save_records(window, file);
  EXPECT_EQ(read_file(file), groups + g("[配置] \n记住配置 = 假\n; 我的\nk=v\n"));

  // One that ends the file without a line end gets one.
  write_file(file, g("[配置]\r\n记住配置=假"));
  save_records(window, file);
  EXPECT_EQ(read_file(file), groups + g("[配置]\r\n记住配置=假\r\n"));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"信息.ini"});
  EXPECT_TRUE(window.messages.empty());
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
// Windows: a new file takes the folder's inherited access control list, and
// ReplaceFileW keeps a replaced file's (file_io_win32_tests.cpp).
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
#endif

TEST_F(RecordFileTest, FlagWriteCreatesAnOwnerOnlyFile) {
  window.set_check_box_ticked(kRememberBox, true);
  store_remember_flag(window, file);
  EXPECT_EQ(read_file(file), g("[配置]\r\n记住配置=真\r\n"));
#ifndef _WIN32
  EXPECT_EQ(mode(), 0600u);
#endif
}

// --- failures -----------------------------------------------------------------

const std::string kOldFile = g("[第一组]\r\n姓名=旧\r\n");

#ifndef _WIN32
// A file size limit (RLIMIT_FSIZE) has no Windows counterpart.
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

// The reason a message box gives, in UTF-8.
std::string reason(const test_support::MemoryWindow::Message& m) {
  const std::string text = text_to_utf8(m.text);
  const std::size_t at = text.find("原因：");
  if (at == std::string::npos) return text;
  const std::string rest = text.substr(at + std::string("原因：").size());
  return rest.substr(0, rest.find('\n'));
}

#ifndef _WIN32
// A disk of its own: a tmpfs of 256 KB mounted on the test's folder, as
// root. Skipped where the machine refuses the mount.
class SmallDiskTest : public RecordFileTest {
protected:
  void SetUp() override {
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
      GTEST_SKIP() << "mounting a small tmpfs was refused: " << std::strerror(errno);
    mounted = true;
    write_file(file, kOldFile);
    fill_all("new");
  }
  void TearDown() override {
    if (mounted) ::umount2(dir.path().c_str(), MNT_DETACH);
  }
  bool mounted = false;
};

TEST_F(SmallDiskTest, AFullDiskIsToldAndTheOldFileStays) {
  {
    // Fill every free block.
    std::ofstream filler(dir.path() / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) {
    }
  }
  save_records(window, file);
  window.set_check_box_ticked(kRememberBox, false);
  store_remember_flag(window, file);
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(reason(window.messages[0]), "磁盘空间不足。");
  EXPECT_EQ(reason(window.messages[1]), "磁盘空间不足。");
  EXPECT_EQ(read_file(file), kOldFile);
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"filler", "信息.ini"}));
}

TEST_F(SmallDiskTest, AReadOnlyDiskIsToldAndTheOldFileStays) {
  ASSERT_EQ(::mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  save_records(window, file);
  window.set_check_box_ticked(kRememberBox, false);
  store_remember_flag(window, file);
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(reason(window.messages[0]), "文件所在的磁盘是只读的。");
  EXPECT_EQ(reason(window.messages[1]), "文件所在的磁盘是只读的。");
  EXPECT_EQ(read_file(file), kOldFile);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"信息.ini"});
}
#endif

TEST_F(RecordFileTest, AFolderInThePlaceOfTheFileIsToldAndLeftAlone) {
  fs::create_directory(file);
  write_file(file / "inside", kOldFile);
  fill_all("new");
  const auto typed = window.edits;
  save_records(window, file);
  store_remember_flag(window, file);
  load_records(window, file);
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(read_file(file / "inside"), kOldFile);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"信息.ini"});
  EXPECT_EQ(window.edits, typed);
  ASSERT_EQ(window.messages.size(), 3u);
  for (const auto& m : window.messages) EXPECT_EQ(reason(m), "这个位置上不是普通文件（而是文件夹或设备等）。");
}

TEST_F(RecordFileTest, NothingHappensWhereNoFileCanBe) {
  // The directory the file should be in is a regular file.
  write_file(dir.path() / "notadir", "x");
  const fs::path nowhere = dir.path() / "notadir" / u8p("信息.ini");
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
  const auto typed = window.edits;
  load_records(window, file);
  EXPECT_EQ(window.edits, typed);
  store_remember_flag(window, file);  // unreadable: left alone
  save_records(window, file);
  EXPECT_TRUE(fs::is_fifo(file));
  EXPECT_EQ(window.messages.size(), 3u);
}
#else
// Windows has no FIFO in a folder; a device name is its nearest.
TEST_F(RecordFileTest, ADeviceInThePlaceOfTheFileIsTold) {
  const fs::path device = L"\\\\.\\NUL";
  fill_all();
  const auto typed = window.edits;
  load_records(window, device);
  EXPECT_EQ(window.edits, typed);
  store_remember_flag(window, device);  // unreadable: left alone
  save_records(window, device);
  ASSERT_EQ(window.messages.size(), 3u);
  for (const auto& m : window.messages) EXPECT_EQ(reason(m), "这个位置上不是普通文件（而是文件夹或设备等）。");
}
#endif

// Files that are there but hold no group or 配置 section this program
// recognises: another program's file, or an encoding it does not know.
struct ForeignCase {
  const char* what;
  std::string (*bytes)();
};

const ForeignCase kForeignFiles[] = {
    {"random bytes",
     [] {
       std::mt19937 rng(20240501);
       std::string noise(1 << 16, '\0');
       for (char& c : noise) c = static_cast<char>(rng());
       return noise;
     }},
    {"text without sections", [] { return g("姓名=张三\r\n身份证=110101199001011234\r\n备注：别的程序的文件\r\n"); }},
    {"other sections only", [] { return std::string("[Settings]\r\nWidth=800\r\n"); }},
    {"UTF-16LE without a mark", [] { return utf16("[第一组]\r\n姓名=张三\r\n", false); }},
};

TEST(RecordFile, AFileThatIsNotRecordsIsToldAndKeptAsideByTheNextSave) {
  for (const ForeignCase& c : kForeignFiles) {
    SCOPED_TRACE(c.what);
    const TempDir here;
    const fs::path file = here.path() / u8p("信息.ini");
    const std::string foreign = c.bytes();
    write_file(file, foreign);

    // At start: told, nothing ticked or loaded.
    test_support::MemoryWindow start;
    load_if_remembered(start, file);
    ASSERT_EQ(start.messages.size(), 1u);
    EXPECT_NE(text_to_utf8(start.messages[0].text).find(utf8(file)), std::string::npos);
    EXPECT_EQ(text_to_utf8(start.messages[0].caption), "错误：");
    EXPECT_FALSE(start.check_box_ticked(kRememberBox));
    EXPECT_TRUE(start.edits.empty());

    // 读取配置 and 记住配置: told, the boxes and the file as they were.
    test_support::MemoryWindow window;
    for (int n = 1; n <= 25; ++n)
      for (int f = 0; f < 3; ++f) window.set_edit_text(box(n, f), "typed" + std::to_string(n * 3 + f));
    const auto typed = window.edits;
    load_records(window, file);
    window.set_check_box_ticked(kRememberBox, true);
    store_remember_flag(window, file);
    EXPECT_EQ(window.edits, typed);
    ASSERT_EQ(window.messages.size(), 2u);
    for (const auto& m : window.messages) {
      EXPECT_TRUE(reason(m).starts_with("文件里没有本程序认得的分组或配置")) << text_to_utf8(m.text);
      EXPECT_NE(text_to_utf8(m.text).find(utf8(file)), std::string::npos);
    }
    EXPECT_EQ(read_file(file), foreign);
    EXPECT_EQ(entries(here.path()), std::vector<std::string>{"信息.ini"});

    // 保存配置 keeps it beside the new file under a visible name, and says where.
    save_records(window, file);
    const std::vector<std::string> names = entries(here.path());
    ASSERT_EQ(names.size(), 2u);
    const std::string kept = names[0] == "信息.ini" ? names[1] : names[0];
    EXPECT_TRUE(kept.starts_with("信息-原内容-") && kept.ends_with(".ini")) << kept;
    EXPECT_EQ(kept.size(), std::string("信息-原内容-XXXXXX.ini").size()) << kept;
    EXPECT_EQ(read_file(here.path() / u8p(kept)), foreign);
    ASSERT_EQ(window.messages.size(), 3u);
    EXPECT_EQ(text_to_utf8(window.messages[2].caption), "提示：");
    EXPECT_NE(text_to_utf8(window.messages[2].text).find(utf8(here.path() / u8p(kept))), std::string::npos)
        << text_to_utf8(window.messages[2].text);
    test_support::MemoryWindow again;
    load_records(again, file);
    EXPECT_EQ(again.edits, typed);
    EXPECT_TRUE(again.messages.empty());
    // The next save is an ordinary one.
    save_records(window, file);
    EXPECT_EQ(entries(here.path()).size(), 2u);
    EXPECT_EQ(window.messages.size(), 3u);
  }
}

TEST_F(RecordFileTest, AnEmptyOrBlankFileIsNoRecordsAndNoLoss) {
  for (const std::string& contents : {std::string(), std::string("\r\n  \r\n"), std::string("\xEF\xBB\xBF")}) {
    write_file(file, contents);
    fill_all();
    load_records(window, file);
    expect_all_empty_but();
    save_records(window, file);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"信息.ini"});
  }
}

TEST_F(RecordFileTest, AZeroByteEndsItsValueOnly) {
  const std::string nul(1, '\0');
  write_file(file, g("[第一组]\r\n姓名=张") + nul + g("三\r\n身份证=1") + nul + "\r\n" + nul + nul +
                       "\r\n" + g("手机号=2\r\n"));
  load_records(window, file);
  expect_all_empty_but({{box(1, 0), g("张")}, {box(1, 1), "1"}, {box(1, 2), "2"}});
}

TEST_F(RecordFileTest, AFewMegabytesOfZeroBytesLoadAndAreReplacedBySave) {
  // 4 MB of zero bytes (a sparse file where the system makes one), then one
  // group at the end.
  const std::uintmax_t size = 4 << 20;
  write_file(file, "");
  fs::resize_file(file, size);
  {
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(size));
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

TEST_F(RecordFileTest, AFewMegabytesOfShortLinesLoadAndTakeTheFlag) {
  // Hundreds of thousands of sections and keys, the groups' sections among them, repeated.
  std::string block;
  for (int i = 0; block.size() < (1 << 20); ++i)
    block += "[s" + std::to_string(i) + "]\r\nk" + std::to_string(i) + "=v\r\n" +
             g(i % 1000 == 0 ? "[第二组]\r\n姓名=李四\r\n" : "");
  {
    std::ofstream out(file, std::ios::binary);
    out << g("[第一组]\r\n姓名=张三\r\n");
    for (int i = 0; i < 4; ++i) out << block;
  }
  fill_all();
  load_records(window, file);
  expect_all_empty_but({{box(1, 0), g("张三")}, {box(2, 0), g("李四")}});

  window.set_check_box_ticked(kRememberBox, false);
  store_remember_flag(window, file);
  test_support::MemoryWindow restart;
  load_if_remembered(restart, file);
  EXPECT_FALSE(restart.check_box_ticked(kRememberBox));
  EXPECT_GT(fs::file_size(file), 4u << 20);
}

TEST_F(RecordFileTest, A50GigabyteSparseFileIsNotReadButTheProgramGoesOn) {
  // A file far over any record file's size is not read at all: reading it
  // would take its size in memory, or minutes.
  {
    write_file(file, "");
#ifdef _WIN32
    // Sparse, so that NTFS does not take 50 GB of the disk for it.
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD unused = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
    CloseHandle(h);
#endif
    std::error_code ec;
    fs::resize_file(file, std::uintmax_t{50} << 30, ec);
    if (ec) GTEST_SKIP() << "this file system cannot hold a 50 GB sparse file";
  }
  fill_all();
  const auto typed = window.edits;
  load_records(window, file);  // told; the boxes keep their text
  EXPECT_EQ(window.edits, typed);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(reason(window.messages[0]), "文件太大（超过 16 MB），不是本程序的信息文件。");

  store_remember_flag(window, file);  // cannot keep what it cannot read: told, left alone
  EXPECT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(fs::file_size(file), uintmax_t{50} << 30);

  test_support::MemoryWindow start;  // at start: told, nothing ticked or loaded
  load_if_remembered(start, file);
  EXPECT_FALSE(start.check_box_ticked(kRememberBox));
  ASSERT_EQ(start.messages.size(), 1u);
  EXPECT_EQ(reason(start.messages[0]), "文件太大（超过 16 MB），不是本程序的信息文件。");

  save_records(window, file);  // kept aside, not replaced
  ASSERT_EQ(window.messages.size(), 3u);
  EXPECT_EQ(text_to_utf8(window.messages[2].caption), "提示：");
  EXPECT_LT(fs::file_size(file), 2000u);
  const std::vector<std::string> names = entries(dir.path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(fs::file_size(dir.path() / u8p(names[0] == "信息.ini" ? names[1] : names[0])), uintmax_t{50} << 30);
  load_records(start, file);
  EXPECT_EQ(start.edits, typed);
}

// A file no user can read as records, made on any file system: real bytes,
// a megabyte over the limit. 保存配置 keeps every byte of it under a name
// the user can find, and names that file in its message.
TEST_F(RecordFileTest, AnUnreadableFileIsKeptWholeBySaveUnderANameTheMessageGives) {
  std::string old(kMaxRecordFileBytes + (1u << 20), '\0');
  std::mt19937 rng(35);
  for (char& c : old) c = static_cast<char>(rng());
  write_file(file, old);
  fill_all("typed");
  const auto typed = window.edits;
  save_records(window, file);

  const std::vector<std::string> names = entries(dir.path());
  ASSERT_EQ(names.size(), 2u) << testing::PrintToString(names);
  const std::string kept = names[0] == "信息.ini" ? names[1] : names[0];
  EXPECT_TRUE(kept.starts_with("信息-原内容-") && kept.ends_with(".ini")) << kept;
  EXPECT_EQ(kept.size(), std::string("信息-原内容-XXXXXX.ini").size()) << kept;
  EXPECT_TRUE(read_file(dir.path() / u8p(kept)) == old) << "the kept file is not the old one whole";
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(text_to_utf8(window.messages[0].caption), "提示：");
  EXPECT_NE(text_to_utf8(window.messages[0].text).find(utf8(dir.path() / u8p(kept))), std::string::npos)
      << text_to_utf8(window.messages[0].text);
  test_support::MemoryWindow again;
  load_records(again, file);
  EXPECT_EQ(again.edits, typed);
}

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
  const fs::path file = dir.path() / u8p("信息.ini");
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

  // Untick, then save: the save keeps the choice, so the next start loads nothing.
  window.set_check_box_ticked(kRememberBox, false);
  store_remember_flag(window, file);
  window.set_edit_text(box(1, 0), "changed");
  save_records(window, file);
  EXPECT_TRUE(read_file(file)->ends_with(g("手机号=v77\r\n[配置]\r\n记住配置=假\r\n")));
  {
    test_support::MemoryWindow next_start;
    load_if_remembered(next_start, file);
    EXPECT_FALSE(next_start.check_box_ticked(kRememberBox));
    EXPECT_TRUE(next_start.edits.empty());
  }
  load_records(window, file);
  EXPECT_EQ(window.edit_text(box(1, 0)), "changed");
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
#ifdef _WIN32
  const Text name = "\\\xD0\xC5\xCF\xA2.ini";  // "\\信息.ini" in GBK
  const char* const program = "records_tests.exe";
#else
  const Text name = "/\xD0\xC5\xCF\xA2.ini";  // "/信息.ini" in GBK
  const char* const program = "records_tests";
#endif
  ASSERT_GT(path.size(), name.size());
  EXPECT_EQ(path.substr(path.size() - name.size()), name);
  const fs::path dir = u8p(text_to_utf8(path.substr(0, path.size() - name.size())));
  EXPECT_TRUE(dir.is_absolute());
  EXPECT_TRUE(fs::exists(dir / program));
}

}  // namespace
