// Where the record file lives, and saves that cannot go the normal way: a
// read-only file, a folder that takes no new file, a symbolic link, the
// temporaries of killed saves, and failures told to the user. Failures are
// made real: root, whom permission bits do not stop, is stopped by the
// immutable attribute, a file size limit, or by running as an ordinary user;
// on Windows by access control entries that deny changes, where the system
// enforces them.
#ifndef _WIN32
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include "record_test_files.h"
#include "records/file_io.h"
#include "records/records.h"
#include "support/memory_window.h"

namespace {

using namespace record_tests;
using Message = test_support::MemoryWindow::Message;

const std::string kOldFile = g("[第一组]\r\n姓名=旧\r\n[配置]\r\n记住配置=假\r\n");

void fill_all(test_support::MemoryWindow& window, const std::string& prefix) {
  for (int n = 1; n <= 25; ++n)
    for (int f = 0; f < 3; ++f) window.set_edit_text(box(n, f), prefix + std::to_string(n * 3 + f));
}

// The file a save of window's boxes writes over a file that held kOldFile.
std::string saved_over_old(const test_support::MemoryWindow& window) {
  std::string out;
  for (int n = 1; n <= 25; ++n) {
    out += g(std::string("[") + kSections[n - 1] + "]\r\n");
    for (int f = 0; f < 3; ++f) out += g(kKeys[f]) + "=" + window.edit_text(box(n, f)) + "\r\n";
  }
  return out + g("[配置]\r\n记住配置=假\r\n");
}

std::string message_text(const fs::path& file, const char* what, const char* reason) {
  return std::string(what) + "\n" + utf8(file) + "\n原因：" + reason + "。";
}

#ifndef _WIN32
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

ino_t inode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_ino;
}
#else
// The file's index on its volume: the same file, not a new one in its place.
std::uint64_t inode_of(const fs::path& p) {
  const HANDLE h = CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}
#endif

constexpr const char* kSaveFailed = "保存配置失败，无法写入文件：";

// --- a read-only file is not written ------------------------------------------

class ReadOnlyFileTest : public testing::TestWithParam<bool> {};

TEST_P(ReadOnlyFileTest, SaveAndFlagAreRefusedAndTold) {
  const bool immutable = GetParam();
  TempDir dir;
  const fs::path file = dir.path() / u8p("信息.ini");
  write_file(file, kOldFile);
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
#else
  ::chmod(file.c_str(), 0444);
#endif
  std::optional<Immutable> guard;
  if (immutable) {
    guard.emplace(file);
    SKIP_UNLESS_IMMUTABLE(*guard);
  }
  test_support::MemoryWindow window;
  fill_all(window, "new");
  const auto typed = window.edits;
  save_records(window, file);
  window.set_check_box_ticked(kRememberBox, true);
  store_remember_flag(window, file);

  EXPECT_EQ(read_file(file), kOldFile);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"信息.ini"});
  EXPECT_EQ(window.edits, typed);
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(text_to_utf8(window.messages[0].text), message_text(file, kSaveFailed, "文件是只读的"));
  EXPECT_EQ(text_to_utf8(window.messages[0].caption), "错误：");
  EXPECT_EQ(text_to_utf8(window.messages[1].text),
            message_text(file, "“记住配置”的选择没有保存，无法写入文件：", "文件是只读的"));

  load_records(window, file);  // reading it is fine
  EXPECT_EQ(window.edit_text(box(1, 0)), g("旧"));
}

INSTANTIATE_TEST_SUITE_P(ModeOrAttribute, ReadOnlyFileTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Immutable" : "NoWriteBits"; });

// --- a writable file in a folder that takes no new file ------------------------

TEST(InPlaceTest, AWritableFileInAReadOnlyFolderIsRewrittenInPlace) {
  TempDir dir;
  const fs::path file = dir.path() / u8p("信息.ini");
  write_file(file, kOldFile + "[padding]\r\n" + std::string(5000, ';'));  // longer than the new file
#ifndef _WIN32
  ::chmod(file.c_str(), 0640);
#endif
  const auto inode = inode_of(file);
  Immutable guard(dir.path());
  SKIP_UNLESS_IMMUTABLE(guard);

  test_support::MemoryWindow window;
  fill_all(window, "new");
  save_records(window, file);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(read_file(file), saved_over_old(window));
  EXPECT_EQ(inode_of(file), inode);
#ifndef _WIN32
  EXPECT_EQ(mode_of(file), 0640u);
#endif

  window.set_check_box_ticked(kRememberBox, true);
  store_remember_flag(window, file);
  std::string flagged = saved_over_old(window);
  flagged.replace(flagged.size() - 4, 2, g("真"));
  EXPECT_EQ(read_file(file), flagged);
#ifndef _WIN32
  // Larger than the file size limit allows: refused before any byte changes.
  struct rlimit old_limit {};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  save_records(window, file);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_EQ(read_file(file), flagged);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(text_to_utf8(window.messages[0].text), message_text(file, kSaveFailed, "文件大小超出了系统的限制"));
#endif
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"信息.ini"});
}

// --- where the file lives ---------------------------------------------------------

enum class Beside { none, writable, read_only };

struct PlaceCase {
  const char* what;
  bool folder_writable;
  Beside file;
  bool data_folder_exists;
  bool expect_beside;
  bool expect_told;
};

class RecordPlaceTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(RecordPlaceTest, ChoosesTheFileAndTheSaveLandsThere) {
  const PlaceCase& c = GetParam();
  TempDir root;
  const fs::path program = root.path() / "program";
  const fs::path share = root.path() / "share";
  const fs::path data = share / "lanqilu";
  fs::create_directory(program);
  if (c.data_folder_exists) fs::create_directories(data);
  const fs::path beside = program / u8p("信息.ini");
  const fs::path in_data = data / u8p("信息.ini");
  if (c.file != Beside::none) write_file(beside, kOldFile);

  std::optional<Immutable> file_guard, folder_guard;
  if (c.file == Beside::read_only) {
    file_guard.emplace(beside);
    SKIP_UNLESS_IMMUTABLE(*file_guard);
  }
  if (!c.folder_writable) {
    folder_guard.emplace(program);
    SKIP_UNLESS_IMMUTABLE(*folder_guard);
  }

  const RecordFilePlace place = choose_record_file_place(program, data);
  const fs::path expected = c.expect_beside ? beside : in_data;
  EXPECT_EQ(place.file, expected) << c.what;

#ifndef _WIN32
  const mode_t old_umask = ::umask(022);
#endif
  test_support::MemoryWindow window;
  fill_all(window, "v");
  save_records(window, place);
#ifndef _WIN32
  ::umask(old_umask);
#endif

  const fs::path other = c.expect_beside ? in_data : beside;
  if (c.expect_told) {
    EXPECT_EQ(window.messages.size(), 1u) << c.what;
    EXPECT_EQ(read_file(expected), kOldFile) << c.what;
  } else {
    EXPECT_TRUE(window.messages.empty()) << c.what;
    test_support::MemoryWindow loaded;
    load_records(loaded, expected);
    EXPECT_EQ(loaded.edits, window.edits) << c.what;
  }
  EXPECT_EQ(fs::exists(other), c.file != Beside::none && !c.expect_beside) << c.what;
#ifndef _WIN32
  if (!c.expect_beside) {
    // Made on the first save, owner-only, with the folder above it.
    EXPECT_EQ(mode_of(in_data), 0600u) << c.what;
    EXPECT_EQ(mode_of(data), c.data_folder_exists ? 0755u : 0700u) << c.what;
    if (!c.data_folder_exists) {
      EXPECT_EQ(mode_of(share), 0700u) << c.what;
    }
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Places, RecordPlaceTest,
    testing::Values(
        PlaceCase{"writable folder, no file", true, Beside::none, false, true, false},
        PlaceCase{"writable folder, a file", true, Beside::writable, false, true, false},
        PlaceCase{"read-only folder, no file, no data folder", false, Beside::none, false, false, false},
        PlaceCase{"read-only folder, no file, a data folder", false, Beside::none, true, false, false},
        PlaceCase{"read-only folder, a writable file", false, Beside::writable, false, true, false},
        PlaceCase{"read-only folder, a read-only file", false, Beside::read_only, true, true, true}));

#ifndef _WIN32
TEST(RecordPlace, UserDataDirectoryFollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("XDG_DATA_HOME", "/somewhere/data", 1);
  EXPECT_EQ(user_data_directory(), fs::path("/somewhere/data/lanqilu"));
  ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  const char* home = std::getenv("HOME");
  if (home != nullptr && fs::path(home).is_absolute()) {
    EXPECT_EQ(user_data_directory(), fs::path(home) / ".local/share/lanqilu");
  }
  if (old) ::setenv("XDG_DATA_HOME", old->c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
}
#endif

// --- failures told through the window ---------------------------------------------------

TEST(ToldFailures, AFolderThatTakesNoNewFile) {
  TempDir dir;
  const fs::path file = dir.path() / u8p("信息.ini");
  Immutable guard(dir.path());
  SKIP_UNLESS_IMMUTABLE(guard);
  test_support::MemoryWindow window;
  fill_all(window, "typed");
  const auto typed = window.edits;
  save_records(window, file);
  store_remember_flag(window, file);
  EXPECT_EQ(window.edits, typed);
  EXPECT_TRUE(entries(dir.path()).empty());
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(text_to_utf8(window.messages[0].text), message_text(file, kSaveFailed, "文件所在的文件夹不允许写入"));
  EXPECT_EQ(text_to_utf8(window.messages[1].text),
            message_text(file, "“记住配置”的选择没有保存，无法写入文件：", "文件所在的文件夹不允许写入"));
}

#ifndef _WIN32
// A file size limit (RLIMIT_FSIZE) and another user's process are POSIX's;
// Windows tells a file another program holds instead.
TEST(ToldFailures, AFileSizeLimit) {
  TempDir dir;
  const fs::path file = dir.path() / u8p("信息.ini");
  write_file(file, kOldFile);
  test_support::MemoryWindow window;
  fill_all(window, "typed");
  const auto typed = window.edits;
  // SIGXFSZ keeps its default, which would end the test: the save must not
  // even try a write over the limit.
  struct rlimit old_limit {};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  save_records(window, file);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_EQ(read_file(file), kOldFile);
  EXPECT_EQ(window.edits, typed);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"信息.ini"});
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(text_to_utf8(window.messages[0].text), message_text(file, kSaveFailed, "文件大小超出了系统的限制"));
}

TEST(ToldFailures, AFileThisUserMayNotRead) {
  TempDir dir;
  const fs::path file = dir.path() / u8p("信息.ini");
  write_file(file, kOldFile);
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(file.c_str(), 0222);
  // What the ordinary user sees: the message of 读取配置, the boxes after it,
  // and the message of the flag click; then 保存配置 does what that message
  // promised, and says where the old file is.
  const std::string seen = as_ordinary_user([&] {
    test_support::MemoryWindow window;
    fill_all(window, "typed");
    const auto typed = window.edits;
    load_records(window, file);
    std::string out = window.edits == typed ? "boxes kept\n" : "boxes changed\n";
    store_remember_flag(window, file);
    for (const Message& m : window.messages) out += text_to_utf8(m.text) + "\n";
    out += save_records(window, file) ? "saved\n" : "not saved\n";
    if (window.messages.size() == 3) out += text_to_utf8(window.messages[2].text);
    return out;
  });
  const std::string told = "boxes kept\n" + message_text(file, "读取配置失败，无法读取文件：", "没有访问权限") +
                           "\n各组的内容没有改动。\n" +
                           message_text(file, "“记住配置”的选择没有保存，无法读取文件：", "没有访问权限") +
                           "\n文件没有改动；保存配置时，它会先改名留在原处，再写入新的信息文件。\nsaved\n";
  ASSERT_TRUE(seen.starts_with(told)) << seen;
  const std::vector<std::string> names = entries(dir.path());
  ASSERT_EQ(names.size(), 2u) << testing::PrintToString(names);
  const std::string kept = names[0] == "信息.ini" ? names[1] : names[0];
  EXPECT_TRUE(kept.starts_with("信息-原内容-") && kept.ends_with(".ini")) << kept;
  EXPECT_EQ(read_file(dir.path() / u8p(kept)), kOldFile);
  EXPECT_NE(seen.find(utf8(dir.path() / u8p(kept))), std::string::npos) << seen;
}
#else
TEST(ToldFailures, AFileAnotherProgramHoldsWithoutSharing) {
  TempDir dir;
  const fs::path file = dir.path() / u8p("信息.ini");
  write_file(file, kOldFile);
  const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  test_support::MemoryWindow window;
  fill_all(window, "typed");
  const auto typed = window.edits;
  load_records(window, file);
  save_records(window, file);
  CloseHandle(held);
  EXPECT_EQ(window.edits, typed);
  EXPECT_EQ(read_file(file), kOldFile);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"信息.ini"});
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(text_to_utf8(window.messages[0].text),
            message_text(file, "读取配置失败，无法读取文件：", "文件正被别的程序使用") + "\n各组的内容没有改动。");
  // The save keeps a file it could not read aside first; held, it cannot be moved.
  EXPECT_EQ(text_to_utf8(window.messages[1].text), message_text(file, kSaveFailed, "文件正被别的程序使用"));
}
#endif

TEST(ToldFailures, AMissingFileIsNoFailure) {
  TempDir dir;
  test_support::MemoryWindow window;
  fill_all(window, "typed");
  load_records(window, dir.path() / u8p("信息.ini"));
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(window.edit_text(box(1, 0)), "");
}

// --- a symbolic link ------------------------------------------------------------------

TEST(SymbolicLink, TheFileItPointsToIsReplacedAndTheLinkStays) {
  TempDir dir;
  fs::create_directory(dir.path() / "synced");
  const fs::path link = dir.path() / u8p("信息.ini");
  const fs::path target = dir.path() / "synced" / "records.ini";
  write_file(target, kOldFile);
  if (!make_symlink(fs::path("synced") / "records.ini", link))
    GTEST_SKIP() << "no symbolic link can be made here (Wine 8 makes none; Windows only with the "
                    "privilege to or in developer mode)";

  test_support::MemoryWindow window;
  fill_all(window, "v");
  save_records(window, link);
  EXPECT_TRUE(is_link(link));
  EXPECT_EQ(read_file(target), saved_over_old(window));
  EXPECT_EQ(entries(dir.path() / "synced"), std::vector<std::string>{"records.ini"});
  EXPECT_TRUE(window.messages.empty());

  fs::remove(target);
  save_records(window, link);
  EXPECT_TRUE(is_link(link));
#ifdef _WIN32
  // Windows: where a link to nothing points is not resolved, so the save
  // is refused and told, and the link stays as it was.
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(window.messages.size(), 1u);
#else
  // A link to nothing yet: its target is made.
  EXPECT_TRUE(fs::is_regular_file(target));
  EXPECT_TRUE(window.messages.empty());
#endif
}

// --- temporaries of killed saves -------------------------------------------------------

#ifdef _WIN32
// Makes the file another user's; false when this account may not.
bool give_to_another_user(const fs::path& p) {
  PSID system = nullptr;
  if (!ConvertStringSidToSidW(L"S-1-5-18", &system)) return false;
  const bool set = SetNamedSecurityInfoW(const_cast<wchar_t*>(p.c_str()), SE_FILE_OBJECT,
                                         OWNER_SECURITY_INFORMATION, system, nullptr, nullptr,
                                         nullptr) == ERROR_SUCCESS;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const bool took = set &&
                    GetNamedSecurityInfoW(p.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                          nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
                    EqualSid(owner, system);
  LocalFree(descriptor);
  LocalFree(system);
  return took;
}
#endif

TEST(StaleTemporaries, OnlyOursThatNoSaveHoldsAreRemoved) {
  TempDir dir;
  const fs::path file = dir.path() / u8p("信息.ini");
  const std::string ours = ".信息.ini.lanqilu-save-";
  std::vector<std::string> kept = {
      ours + "Held01",           // a save is writing it now
      ours + "Short",            // not our pattern
      ours + "Dir001",           // a folder
      ".other.ini.lanqilu-save-Abc123",
      "信息.ini.lanqilu-save-Abc123",
      "notes.txt",
  };
  for (const std::string& name : kept)
    if (name != ours + "Dir001") write_file(dir.path() / u8p(name), "x");
  fs::create_directory(dir.path() / u8p(ours + "Dir001"));
  const fs::path other_users = dir.path() / u8p(ours + "Nobdy1");
  write_file(other_users, "x");
#ifdef _WIN32
  // Only an account that may restore files can give one away.
  if (give_to_another_user(other_users)) kept.push_back(ours + "Nobdy1");
  else fs::remove(other_users);
#else
  ASSERT_EQ(::chown(other_users.c_str(), 65534, 65534), 0);
  kept.push_back(ours + "Nobdy1");
#endif
  write_file(dir.path() / u8p(ours + "Stale1"), "left by a killed save");
  write_file(dir.path() / u8p(ours + "Stale2"), "");
  const fs::path held_path = dir.path() / u8p(ours + "Held01");
#ifdef _WIN32
  // A save holds its temporary open until it is in place.
  const HANDLE held = CreateFileW(held_path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
#else
  const int held = ::open(held_path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
#endif

  test_support::MemoryWindow window;
  save_records(window, file);
#ifdef _WIN32
  CloseHandle(held);
#else
  ::close(held);
#endif

  std::vector<std::string> expected = kept;
  expected.push_back("信息.ini");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(dir.path()), expected);
  EXPECT_TRUE(window.messages.empty());
}

}  // namespace
