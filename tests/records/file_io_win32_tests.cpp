// The record file on Windows' own file system calls: read-only files,
// attributes, sharing and folders with Chinese names and blanks.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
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

// The attributes the file itself carries. Wine reports every name with a
// leading dot as hidden, whatever the file carries (unless its ShowDotFiles
// is set); a second name of the same file, without the dot, shows what the
// file holds, on Windows as under Wine.
DWORD own_attributes(const fs::path& p) {
  const fs::path plain = p.parent_path() / (p.filename().wstring().substr(1) + L".link");
  DeleteFileW(plain.c_str());
  if (!CreateHardLinkW(plain.c_str(), p.c_str(), nullptr)) return INVALID_FILE_ATTRIBUTES;
  const DWORD attributes = GetFileAttributesW(plain.c_str());
  DeleteFileW(plain.c_str());
  return attributes;
}

bool hidden(DWORD attributes) { return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0; }

// A leading dot hides nothing in Explorer: the recovery copy carries the
// hidden attribute from its first write on, and keeps it through later ones,
// read back, replaced and removed as any file; 信息.ini itself is never hidden.
TEST_F(WindowsFileTest, TheRecoveryCopyIsHiddenAndTheRecordFileNever) {
  const RecordFilePlace place(file);
  const fs::path copy = unsaved_copy_path(place);
  RecordTexts texts;
  for (const char* name : {"张三", "李四", "王五"}) {
    texts[0] = utf8_to_text(name);
    ASSERT_TRUE(write_unsaved_copy(place, texts).ok()) << name;
    EXPECT_TRUE(hidden(GetFileAttributesW(copy.c_str()))) << name;
    EXPECT_TRUE(hidden(own_attributes(copy))) << name << ": the file does not carry the hidden attribute";
    const UnsavedCopy read = read_unsaved_copy(place);
    ASSERT_TRUE(read.texts.has_value()) << name;
    EXPECT_EQ((*read.texts)[0], utf8_to_text(name));
  }
  // One an older version wrote plain: the next write hides it (a replace
  // keeps the replaced file's attributes).
  ASSERT_TRUE(SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_TRUE(write_unsaved_copy(place, texts).ok());
  EXPECT_TRUE(hidden(own_attributes(copy)));

  window.set_edit_text(kBox, utf8_to_text("张三"));
  for (const char* save : {"the first save", "a later save"}) {
    ASSERT_TRUE(save_records(window, file)) << save;
    EXPECT_FALSE(hidden(GetFileAttributesW(file.c_str()))) << save;
  }
  EXPECT_EQ(entries(), 2u);  // the file and the copy, no temporary
  EXPECT_TRUE(remove_unsaved_copy(place));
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


// --- a replace that Windows refuses for a while -----------------------------------

// Makes the steps that put a file in place fail as Windows documents for
// each error, when a virus scanner or another program holds a file.
struct PlaceFault {
  PlaceFault(PlaceStep s, DWORD e, int n, bool to_target_only = true)
      : step(s), error(e), times(n), only_to_target(to_target_only) {}
  PlaceStep step;
  DWORD error;
  int times;            // how many such steps fail; -1: all
  bool only_to_target;  // moves: only those onto the record file
};

// What stands at the record file's place after the replace.
enum class Stands { new_contents, old_contents, nothing };

struct ReplaceCase {
  const char* what;
  bool existed;
  std::vector<PlaceFault> faults;
  Stands stands;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.what; }

class ReplaceFaultTest : public WindowsFileTest, public testing::WithParamInterface<ReplaceCase> {
protected:
  void TearDown() override { set_place_hook({}); }
  // Our hidden files of one kind in the folder.
  std::vector<fs::path> ours(const wchar_t* mark) const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().wstring().starts_with(std::wstring(L".信息.ini") + mark)) found.push_back(e.path());
    return found;
  }
};

TEST_P(ReplaceFaultTest, TheOldOrTheNewContentsAlwaysStandWhereTheUserIsTold) {
  const ReplaceCase& c = GetParam();
  const std::string old_contents = "old contents", new_contents = "new contents";
  if (c.existed) std::ofstream(file, std::ios::binary) << old_contents;
  std::vector<PlaceFault> faults = c.faults;
  int steps = 0;
  set_place_hook([&](PlaceStep step, const fs::path&, const fs::path& to,
                     const fs::path& backup) -> std::optional<unsigned long> {
    ++steps;
    for (PlaceFault& f : faults) {
      if (f.step != step || f.times == 0) continue;
      if (step == PlaceStep::move && f.only_to_target && to != file) continue;
      if (f.times > 0) --f.times;
      // The second kind of "unable to move": the old file is at the backup
      // name, the new one still at its own.
      if (f.error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) fs::rename(to, backup);
      return f.error;
    }
    return std::nullopt;
  });
  const FileStatus status = replace_whole_file(file, new_contents);
  set_place_hook({});

  const bool saved = c.stands == Stands::new_contents;
  EXPECT_EQ(status.ok(), saved);
  EXPECT_GT(steps, 0);
  const bool at_target = fs::exists(file);
  EXPECT_EQ(at_target, c.stands != Stands::nothing);
  if (saved) {
    EXPECT_EQ(read_bytes(file), new_contents);
  }
  if (c.stands == Stands::old_contents) {
    EXPECT_EQ(read_bytes(file), old_contents);
    EXPECT_TRUE(status.problem == FileProblem::in_use || status.problem == FileProblem::no_permission)
        << static_cast<int>(status.problem);
  }
  if (!at_target && c.existed) {
    // Neither could be put back: both are kept and named.
    ASSERT_FALSE(status.new_contents_in.empty());
    EXPECT_EQ(read_bytes(status.new_contents_in), new_contents);
    ASSERT_FALSE(status.old_contents_in.empty());
    EXPECT_EQ(read_bytes(status.old_contents_in), old_contents);
  } else {
    EXPECT_TRUE(status.new_contents_in.empty());
    EXPECT_TRUE(status.old_contents_in.empty());
  }
  // The temporary is gone exactly when the record file holds either; no
  // backup is left but one that holds the only copy of the old contents.
  const std::size_t kept = (status.new_contents_in.empty() ? 0 : 1) + (status.old_contents_in.empty() ? 0 : 1);
  EXPECT_EQ(entries(), (at_target ? 1u : 0u) + kept);
  if (at_target) {
    EXPECT_TRUE(ours(L".lanqilu-save-").empty());
    EXPECT_TRUE(ours(L".lanqilu-backup-").empty());
  }
}

constexpr DWORD kSharing = ERROR_SHARING_VIOLATION;
constexpr DWORD kUnable = ERROR_UNABLE_TO_MOVE_REPLACEMENT;
constexpr DWORD kUnable2 = ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
constexpr DWORD kDenied = ERROR_ACCESS_DENIED;  // a scanner holds the new file, or one is being deleted
constexpr Stands kNew = Stands::new_contents, kOld = Stands::old_contents, kNothing = Stands::nothing;

INSTANTIATE_TEST_SUITE_P(
    EachError, ReplaceFaultTest,
    testing::Values(
        ReplaceCase{"sharing violation, then through", true, {{PlaceStep::replace, kSharing, 3}}, kNew},
        ReplaceCase{"unable to move, then through", true, {{PlaceStep::replace, kUnable, 3}}, kNew},
        ReplaceCase{"access denied twice, then through", true, {{PlaceStep::replace, kDenied, 2}}, kNew},
        ReplaceCase{"unable to move 2, then moved in", true, {{PlaceStep::replace, kUnable2, 1}}, kNew},
        ReplaceCase{"unable to move 2, the move refused twice", true,
                    {{PlaceStep::replace, kUnable2, 1}, {PlaceStep::move, kSharing, 2}}, kNew},
        ReplaceCase{"unable to move 2, the move denied twice", true,
                    {{PlaceStep::replace, kUnable2, 1}, {PlaceStep::move, kDenied, 2}}, kNew},
        ReplaceCase{"sharing violation throughout", true, {{PlaceStep::replace, kSharing, -1}}, kOld},
        ReplaceCase{"unable to move throughout", true, {{PlaceStep::replace, kUnable, -1}}, kOld},
        ReplaceCase{"access denied throughout", true, {{PlaceStep::replace, kDenied, -1}}, kOld},
        ReplaceCase{"unable to move 2, the move refused throughout, the old file put back", true,
                    {{PlaceStep::replace, kUnable2, 1}, {PlaceStep::move, kSharing, 10}}, kOld},
        ReplaceCase{"unable to move 2, nothing goes to the record file: both kept under new names", true,
                    {{PlaceStep::replace, kUnable2, 1}, {PlaceStep::move, kSharing, -1}}, kNothing},
        ReplaceCase{"unable to move 2, nothing moves at all: both kept where they are", true,
                    {{PlaceStep::replace, kUnable2, 1}, {PlaceStep::move, kSharing, -1, false}}, kNothing},
        ReplaceCase{"a new file, sharing violation, then through", false, {{PlaceStep::move, kSharing, 3}}, kNew},
        ReplaceCase{"a new file, access denied twice, then through", false, {{PlaceStep::move, kDenied, 2}}, kNew},
        ReplaceCase{"a new file, sharing violation throughout", false, {{PlaceStep::move, kSharing, -1}},
                    kNothing}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return "case" + std::to_string(info.index); });

// A file marked read-only between the check and the replace: access denied
// is then not a scanner's, and is told at once.
TEST_F(ReplaceFaultTest, AccessDeniedOnAReadOnlyFileIsToldAtOnce) {
  std::ofstream(file, std::ios::binary) << "old contents";
  int replaces = 0;
  set_place_hook([&](PlaceStep step, const fs::path&, const fs::path& to,
                     const fs::path&) -> std::optional<unsigned long> {
    if (step != PlaceStep::replace) return std::nullopt;
    ++replaces;
    SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_READONLY);
    return kDenied;
  });
  const FileStatus status = replace_whole_file(file, "new contents");
  set_place_hook({});
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(status.problem, FileProblem::read_only_file);
  EXPECT_EQ(replaces, 1);
  EXPECT_EQ(read_bytes(file), "old contents");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplaceFaultTest, TheMessageNamesTheFilesThatHoldTheContents) {
  std::ofstream(file, std::ios::binary) << utf8_to_text("[第一组]\r\n姓名=旧\r\n");
  bool moved_aside = false;
  set_place_hook([&](PlaceStep step, const fs::path&, const fs::path& to,
                     const fs::path& backup) -> std::optional<unsigned long> {
    if (step == PlaceStep::replace && !moved_aside) {
      moved_aside = true;
      fs::rename(to, backup);
      return kUnable2;
    }
    if (step == PlaceStep::move && to == file) return kSharing;
    return std::nullopt;
  });
  window.set_edit_text(kBox, utf8_to_text("张三"));
  save_records(window, file);
  set_place_hook({});
  ASSERT_EQ(window.messages.size(), 1u);
  const std::string text = text_to_utf8(window.messages[0].text);
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(folder)) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 2u);
  for (const fs::path& p : kept) {
    const std::u8string name = p.u8string();
    EXPECT_NE(text.find(std::string(name.begin(), name.end())), std::string::npos) << text;
  }
  EXPECT_NE(text.find("这次保存的内容留在了"), std::string::npos) << text;
  EXPECT_NE(text.find("原来的内容留在了"), std::string::npos) << text;
}

// A stale backup is removed once the record file is there again; while
// the record file is missing, it and the temporary beside it are kept.
TEST_F(WindowsFileTest, LeftoversOfAFailedReplaceStayUntilTheFileIsBack) {
  const fs::path backup = folder / u8".信息.ini.lanqilu-backup-Abc123";
  const fs::path temp = folder / u8".信息.ini.lanqilu-save-Abc123";
  std::ofstream(backup, std::ios::binary) << "old";
  std::ofstream(temp, std::ios::binary) << "new";
  const fs::path other = folder / u8"其他.ini";
  ASSERT_TRUE(replace_whole_file(other, "x").ok());  // another file's save leaves them
  EXPECT_TRUE(fs::exists(backup));
  EXPECT_TRUE(fs::exists(temp));
  std::ofstream(file, std::ios::binary) << "restored";
  ASSERT_TRUE(replace_whole_file(file, "saved").ok());
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(entries(), 2u);
}

// A save cut off between ReplaceFileW's two moves (the program killed, the
// power gone): no record file, the old one in our backup, the new contents
// in the temporary. The next load puts the newest backup back and says so;
// the temporary is kept where the user sees it; later saves lose nothing.
TEST_F(WindowsFileTest, ABackupLeftByACutOffSaveIsPutBackAtTheNextLoad) {
  const fs::path older = folder / u8".信息.ini.lanqilu-backup-Old111";
  const fs::path newest = folder / u8".信息.ini.lanqilu-backup-New222";
  const fs::path temp = folder / u8".信息.ini.lanqilu-save-Tmp333";
  std::ofstream(older, std::ios::binary) << utf8_to_text("[第一组]\r\n姓名=更早\r\n");
  std::ofstream(newest, std::ios::binary) << utf8_to_text("[第一组]\r\n姓名=张三\r\n[配置]\r\n记住配置=真\r\n");
  std::ofstream(temp, std::ios::binary) << utf8_to_text("[第一组]\r\n姓名=李四\r\n");
  fs::last_write_time(older, fs::last_write_time(newest) - std::chrono::hours(1));

  load_if_remembered(window, file);  // at start, as the program does
  EXPECT_EQ(window.edit_text(kBox), utf8_to_text("张三"));
  EXPECT_TRUE(window.check_box_ticked("选择框_记住配置"));
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(text_to_utf8(window.messages[0].caption), "提示：");
  const std::string text = text_to_utf8(window.messages[0].text);
  const auto named = [&](const fs::path& p) {
    const std::u8string u8 = p.u8string();
    return text.find(std::string(u8.begin(), u8.end())) != std::string::npos;
  };
  EXPECT_TRUE(named(file)) << text;
  EXPECT_TRUE(named(newest)) << text;
  EXPECT_FALSE(fs::exists(newest));
  EXPECT_FALSE(fs::exists(temp));
  fs::path kept_new;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().wstring().starts_with(L"信息-新内容-")) kept_new = e.path();
  ASSERT_FALSE(kept_new.empty());
  EXPECT_TRUE(named(kept_new)) << text;
  EXPECT_EQ(read_bytes(kept_new), utf8_to_text("[第一组]\r\n姓名=李四\r\n"));

  // Two saves: the record file holds the boxes, the kept file stays; only
  // the older backup, a stale copy now that the file is back, goes.
  window.set_edit_text(kBox, utf8_to_text("王五"));
  save_records(window, file);
  save_records(window, file);
  EXPECT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(read_bytes(kept_new), utf8_to_text("[第一组]\r\n姓名=李四\r\n"));
  test_support::MemoryWindow loaded;
  load_records(loaded, file);
  EXPECT_EQ(loaded.edit_text(kBox), utf8_to_text("王五"));
  EXPECT_TRUE(loaded.messages.empty());
  EXPECT_NE(read_bytes(file).find(utf8_to_text("记住配置=真")), std::string::npos);
  EXPECT_FALSE(fs::exists(older));
  EXPECT_EQ(entries(), 2u);
}

// While the record file is there, nothing is put back.
TEST_F(WindowsFileTest, NoBackupIsPutBackOverAnExistingFile) {
  const fs::path backup = folder / u8".信息.ini.lanqilu-backup-Abc123";
  std::ofstream(backup, std::ios::binary) << "old";
  std::ofstream(file, std::ios::binary) << utf8_to_text("[第一组]\r\n姓名=现在\r\n");
  EXPECT_FALSE(recover_interrupted_replace(file).restored());
  load_records(window, file);
  EXPECT_EQ(window.edit_text(kBox), utf8_to_text("现在"));
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(fs::exists(backup));
}

// Another program holds the record file open without sharing delete for
// half a second, as a virus scanner does: the save waits it out.
TEST_F(WindowsFileTest, AFileHeldForAMomentByAnotherProgramIsStillSaved) {
  std::ofstream(file, std::ios::binary) << utf8_to_text("[第一组]\r\n姓名=旧\r\n");
  const fs::path ready = folder / "ready";
  wchar_t exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  std::wstring command = std::wstring(L"\"") + exe +
                         L"\" --gtest_also_run_disabled_tests --gtest_filter=FileHolder.DISABLED_HoldsTheFile";
  SetEnvironmentVariableW(L"LANQILU_HOLD_FILE", file.c_str());
  SetEnvironmentVariableW(L"LANQILU_HOLD_READY", ready.c_str());
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                                      &process);
  SetEnvironmentVariableW(L"LANQILU_HOLD_FILE", nullptr);
  SetEnvironmentVariableW(L"LANQILU_HOLD_READY", nullptr);
  ASSERT_TRUE(started);
  for (int i = 0; i < 600 && !fs::exists(ready); ++i) Sleep(50);
  ASSERT_TRUE(fs::exists(ready)) << "the holder did not open the file";
  int replaces = 0;
  set_place_hook([&](PlaceStep step, const fs::path&, const fs::path&, const fs::path&) -> std::optional<unsigned long> {
    if (step == PlaceStep::replace) ++replaces;
    return std::nullopt;  // the system's own calls
  });
  window.set_edit_text(kBox, "new");
  save_records(window, file);
  set_place_hook({});
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_NE(read_bytes(file).find("=new\r\n"), std::string::npos);
  EXPECT_GT(replaces, 1) << "the first try was not refused";
  fs::remove(ready);
  EXPECT_EQ(entries(), 1u);
}

// Run by the test above in a process of its own.
TEST(FileHolder, DISABLED_HoldsTheFile) {
  const wchar_t* path = _wgetenv(L"LANQILU_HOLD_FILE");
  const wchar_t* ready = _wgetenv(L"LANQILU_HOLD_READY");
  ASSERT_TRUE(path != nullptr && ready != nullptr);
  const HANDLE held = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  CloseHandle(CreateFileW(ready, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  Sleep(500);
  CloseHandle(held);
}

// A program folder deep in a synced tree: past MAX_PATH the record file
// still stands beside the program and saves and loads there. Wine holds no
// MAX_PATH limit for the file calls, so there this passes without the
// "\\?\" form too; on Windows it needs it.
TEST_F(WindowsFileTest, APathLongerThanMaxPathWorks) {
  fs::path deep = folder;
  std::wstring made = L"\\\\?\\" + fs::path(folder).make_preferred().wstring();
  while (deep.native().size() < 400) {
    const std::wstring part = L"同步的文件夹 " + std::to_wstring(deep.native().size());
    deep /= part;
    made += L"\\" + part;
    ASSERT_TRUE(CreateDirectoryW(made.c_str(), nullptr)) << GetLastError();
  }
  EXPECT_TRUE(folder_writable(deep));
  const fs::path data = folder / u8"数据";
  const RecordFilePlace place = choose_record_file_place(deep, data);
  EXPECT_EQ(place.file, deep / u8"信息.ini");
  EXPECT_FALSE(place.create_folder);
  window.set_edit_text(kBox, utf8_to_text("张三"));
  save_records(window, place);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_NE(GetFileAttributesW((made + L"\\信息.ini").c_str()), INVALID_FILE_ATTRIBUTES);
  test_support::MemoryWindow loaded;
  load_records(loaded, place);
  EXPECT_EQ(loaded.edit_text(kBox), utf8_to_text("张三"));
  EXPECT_TRUE(loaded.messages.empty());
  ASSERT_TRUE(replace_whole_file(place.file, "again").ok());  // a replace of an existing file too
  EXPECT_EQ(read_whole_file(place.file).bytes, "again");
  // Removed the same way, which the test's own clean-up could not.
  DeleteFileW((made + L"\\信息.ini").c_str());
  while (made.size() > 4 + folder.native().size()) {
    RemoveDirectoryW(made.c_str());
    made.resize(made.rfind(L'\\'));
  }
}

}  // namespace
