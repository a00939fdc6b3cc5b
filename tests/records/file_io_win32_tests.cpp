// The record file on Windows' own file system calls: read-only files,
// attributes, sharing and folders with Chinese names and blanks.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
  EXPECT_EQ(replace_whole_file(file, "x").problem, FileProblem::read_only_file);
  EXPECT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(read_bytes(file), old);
  EXPECT_EQ(entries(), 1u);  // no temporary left
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFileTest, AReplacedFileKeepsItsAttributes) {
  std::ofstream(file, std::ios::binary) << "[x]\r\n";
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(replace_whole_file(file, "new").ok());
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
  EXPECT_TRUE(read.status.ok());
  EXPECT_EQ(read.bytes, "[a]\r\nk=v\r\n");
}

TEST_F(WindowsFileTest, MissingAndUnreadableAreTold) {
  EXPECT_EQ(read_whole_file(file).status.problem, FileProblem::missing);
  EXPECT_EQ(read_whole_file(folder / "none" / "x.ini").status.problem, FileProblem::missing);
  const FileContents a_folder = read_whole_file(folder);
  EXPECT_EQ(a_folder.status.problem, FileProblem::not_a_file);
  EXPECT_NE(a_folder.status.system_code, 0);
  EXPECT_EQ(replace_whole_file(folder, "x").problem, FileProblem::not_a_file);
  EXPECT_EQ(replace_whole_file(folder / "none" / "x.ini", "x").problem, FileProblem::no_folder);
  EXPECT_EQ(entries(), 0u);
}

TEST_F(WindowsFileTest, ANewFileIsMovedIntoPlaceAndReadBack) {
  ASSERT_TRUE(replace_whole_file(file, "first").ok());
  EXPECT_EQ(read_whole_file(file).bytes, "first");
  ASSERT_TRUE(replace_whole_file(file, "").ok());
  const FileContents empty = read_whole_file(file);
  EXPECT_TRUE(empty.status.ok());
  EXPECT_EQ(empty.bytes, "");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(WindowsFileTest, AFileHeldWithoutSharingWriteIsInUse) {
  std::ofstream(file, std::ios::binary) << "old";
  const HANDLE other = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const FileStatus status = replace_whole_file(file, "new");
  const FileContents read = read_whole_file(file);  // reading shares, so the holder does not stop it
  CloseHandle(other);
  EXPECT_EQ(status.problem, FileProblem::in_use);
  EXPECT_EQ(status.system_code, static_cast<int>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(read.bytes, "old");
  EXPECT_EQ(entries(), 1u);
}

// The owner and the entries of the folder's access control list.
struct FolderSecurity {
  std::wstring owner;
  bool is_protected = false;
  std::vector<std::wstring> allowed;  // SIDs with an allowing entry
  std::size_t entries = 0;
};

FolderSecurity security_of(const fs::path& p) {
  FolderSecurity result;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(p.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return result;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  result.is_protected = (control & SE_DACL_PROTECTED) != 0;
  if (dacl != nullptr) {
    result.entries = dacl->AceCount;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
      LPWSTR sid = nullptr;
      if (ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &sid)) {
        result.allowed.push_back(sid);
        LocalFree(sid);
      }
    }
  }
  LocalFree(descriptor);
  return result;
}

std::wstring current_user_sid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::wstring result;
  LPWSTR sid = nullptr;
  if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
    result = sid;
    LocalFree(sid);
  }
  CloseHandle(token);
  return result;
}

TEST_F(WindowsFileTest, NewFoldersAreTheUsersOnly) {
  const fs::path data = folder / u8"漫游" / u8"岚栖录";
  ASSERT_TRUE(create_private_folders(data).ok());
  EXPECT_TRUE(fs::is_directory(data));
  EXPECT_TRUE(create_private_folders(data).ok());  // there already
  std::ofstream(file, std::ios::binary) << "x";
  EXPECT_EQ(create_private_folders(file).problem, FileProblem::no_folder);
  EXPECT_EQ(create_private_folders(file / "below").problem, FileProblem::no_folder);

  // Wine 8 keeps no security descriptor given to CreateDirectoryW: its
  // folders show the default list, so the lists can be checked on Windows only.
  if (test_support::running_under_wine()) GTEST_SKIP() << "Wine 8 does not keep a new folder's access control list";
  for (const fs::path& made : {data, data.parent_path()}) {
    const FolderSecurity security = security_of(made);
    EXPECT_TRUE(security.is_protected);
    EXPECT_EQ(security.entries, 1u);
    EXPECT_EQ(security.allowed, std::vector<std::wstring>{current_user_sid()});
  }
  // A folder that was there keeps its list: nothing of it was made.
  EXPECT_FALSE(security_of(folder).is_protected);
}

TEST_F(WindowsFileTest, FolderWritableLeavesNothingBehind) {
  EXPECT_TRUE(folder_writable(folder));
  EXPECT_EQ(entries(), 0u);
  EXPECT_FALSE(folder_writable(folder / "none"));
  std::ofstream(file, std::ios::binary) << "x";
  EXPECT_FALSE(folder_writable(file));
  EXPECT_FALSE(folder_writable({}));
}

TEST(UserDataDirectory, IsTheRoamingAppDataFolder) {
  const wchar_t* appdata = _wgetenv(L"APPDATA");
  ASSERT_NE(appdata, nullptr);
  EXPECT_EQ(user_data_directory(), fs::path(appdata) / u8"岚栖录");
}

TEST(ProgramDirectory, IsTheFolderOfThisExecutable) {
  const fs::path dir = program_directory();
  EXPECT_TRUE(dir.is_absolute());
  EXPECT_TRUE(fs::exists(dir / "records_tests.exe"));
}

}  // namespace
