// The record file on Windows' own file system calls: read-only files,
// attributes, sharing and folders with Chinese names and blanks.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "records/file_io.h"
#include "records/records.h"
#include "support/loopback_server.h"
#include "support/memory_window.h"
#include "support/platform.h"
#include "text/codepage.h"

namespace fs = std::filesystem;

namespace {

const char kBox[] = "编辑框1_姓名";

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WindowsFileTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(temp.path().empty());
    folder = fs::path(temp.path()) / u8"纪念币 工具";
    fs::create_directory(folder);
    file = folder / u8"信息.ini";
  }
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})); }

  test_support::TempDir temp;
  fs::path folder, file;
  test_support::MemoryWindow window;
};

TEST_F(WindowsFileTest, AFolderWithChineseAndBlanksWorks) {
  window.set_edit_text(kBox, utf8_to_text("张三"));
  save_records(window, file);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(entries(), 1u);
  test_support::MemoryWindow loaded;
  load_records(loaded, file);
  EXPECT_EQ(loaded.edit_text(kBox), utf8_to_text("张三"));
}

TEST_F(WindowsFileTest, AReadOnlyFileIsNotReplaced) {
  const std::string old = utf8_to_text("[第一组]\r\n姓名=旧\r\n");
  std::ofstream(file, std::ios::binary) << old;
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  window.set_edit_text(kBox, "new");
  save_records(window, file);
  window.set_check_box_ticked("选择框_记住配置", false);
  store_remember_flag(window, file);
  EXPECT_FALSE(replace_whole_file(file, "x"));
  EXPECT_EQ(read_bytes(file), old);
  EXPECT_EQ(entries(), 1u);  // no temporary left
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFileTest, AReplacedFileKeepsItsAttributes) {
  std::ofstream(file, std::ios::binary) << "[x]\r\n";
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(replace_whole_file(file, "new"));
  EXPECT_EQ(read_bytes(file), "new");
  // Wine's ReplaceFileW moves the new file over the old one and so gives it
  // the new file's attributes.
  if (!test_support::running_under_wine()) {
    EXPECT_NE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  }
  EXPECT_EQ(entries(), 1u);
}

TEST_F(WindowsFileTest, AFileOpenElsewhereForWritingCanStillBeRead) {
  std::ofstream(file, std::ios::binary) << "[a]\r\nk=v\r\n";
  const HANDLE other = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const FileContents read = read_whole_file(file);
  CloseHandle(other);
  EXPECT_EQ(read.status, FileReadStatus::ok);
  EXPECT_EQ(read.bytes, "[a]\r\nk=v\r\n");
}

TEST_F(WindowsFileTest, MissingAndUnreadableAreTold) {
  EXPECT_EQ(read_whole_file(file).status, FileReadStatus::missing);
  EXPECT_EQ(read_whole_file(folder / "none" / "x.ini").status, FileReadStatus::missing);
  EXPECT_EQ(read_whole_file(folder).status, FileReadStatus::failed);  // a folder
}

TEST(ProgramDirectory, IsTheFolderOfThisExecutable) {
  const fs::path dir = program_directory();
  EXPECT_TRUE(dir.is_absolute());
  EXPECT_TRUE(fs::exists(dir / "records_tests.exe"));
}

}  // namespace
