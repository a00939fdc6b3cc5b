// Helpers of the record file tests: a temporary directory, whole-file reads
// and writes, names in UTF-8 on either system, the immutable attribute (or on
// Windows an access control entry that denies changes), symbolic links, and
// (POSIX) running a step as an ordinary user.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/codepage.h"

namespace record_tests {

namespace fs = std::filesystem;

inline Text g(std::string_view utf8) { return utf8_to_text(utf8); }

inline const char* const kSections[25] = {
    "第一组",     "第二组",     "第三组",     "第四组",     "第五组",     "第六组",     "第七组",
    "第八组",     "第九组",     "第十组",     "第十一组",   "第十二组",   "第十三组",   "第十四组",
    "第十五组",   "第十六组",   "第十七组",   "第十八组",   "第十九组",   "第二十组",   "第二十一组",
    "第二十二组", "第二十三组", "第二十四组", "第二十五组"};
inline const char* const kKeys[3] = {"姓名", "身份证", "手机号"};
inline const char kRememberBox[] = "选择框_记住配置";

inline std::string box(int group, int field) {
  return "编辑框" + std::to_string(group) + "_" + kKeys[field];
}

// A path from UTF-8 text. A path made from a narrow string is in the ANSI
// code page on Windows, which may have no Chinese at all.
inline fs::path u8p(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string utf8(const fs::path& p) {
  const std::u8string u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

class TempDir {
public:
  TempDir() {
#ifndef _WIN32
    std::string pattern = (fs::temp_directory_path() / "lanqilu-records-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
#else
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const fs::path dir = fs::temp_directory_path() / ("lanqilu-records-" + std::to_string(random() % 1000000000));
      std::error_code ec;
      if (fs::create_directory(dir, ec)) path_ = dir;
    }
    if (path_.empty()) std::abort();
#endif
  }
  ~TempDir() {
    std::error_code ec;
#ifdef _WIN32
    // Windows deletes no file that is marked read-only.
    for (const auto& e : fs::recursive_directory_iterator(path_, ec))
      SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

inline std::optional<std::string> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in dir, in UTF-8, sorted.
inline std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(utf8(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// A symbolic link at link to target (relative to link's folder, or absolute);
// false when this system or account cannot make one.
inline bool make_symlink(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
  // Wine 8's CreateSymbolicLinkW returns success and makes nothing; and
  // Windows lets only privileged accounts, or developer mode, make links.
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    CreateSymbolicLinkW(link.c_str(), target.c_str(), 0);
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
  std::error_code ec;
  fs::create_symlink(target, link, ec);
  return !ec;
#endif
}

inline bool is_link(const fs::path& p) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(p.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
  return fs::is_symlink(p);
#endif
}

#ifdef _WIN32
// Windows' nearest to the immutable attribute: an access control entry that
// denies everyone, administrators too, writing or deleting a file, or adding
// or removing entries in a folder. The list is put back when the guard ends.
// error() is empty when the system enforces it.
class Immutable {
public:
  explicit Immutable(fs::path path) : path_(std::move(path)) {
    const bool folder = fs::is_directory(path_);
    PACL old = nullptr;
    PSID everyone = nullptr;
    if (GetNamedSecurityInfoW(path_.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old,
                              nullptr, &saved_) != ERROR_SUCCESS ||
        !ConvertStringSidToSidW(L"S-1-1-0", &everyone)) {
      error_ = "the access control list cannot be read";
      return;
    }
    EXPLICIT_ACCESS_W deny{};
    deny.grfAccessPermissions = folder ? FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD
                                       : FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE;
    deny.grfAccessMode = DENY_ACCESS;
    deny.grfInheritance = NO_INHERITANCE;
    BuildTrusteeWithSidW(&deny.Trustee, everyone);
    PACL denied = nullptr;
    const bool set = SetEntriesInAclW(1, &deny, old, &denied) == ERROR_SUCCESS &&
                     SetNamedSecurityInfoW(const_cast<wchar_t*>(path_.c_str()), SE_FILE_OBJECT,
                                           DACL_SECURITY_INFORMATION, nullptr, nullptr, denied,
                                           nullptr) == ERROR_SUCCESS;
    LocalFree(denied);
    LocalFree(everyone);
    if (!set) {
      error_ = "the access control list cannot be set";
      return;
    }
    old_dacl_ = old;
    // Whether it holds: what it denies must fail now.
    const fs::path probe = folder ? path_ / ".lanqilu-acl-probe" : path_;
    const HANDLE h = CreateFileW(probe.c_str(), folder ? GENERIC_WRITE : FILE_WRITE_DATA, 0, nullptr,
                                 folder ? CREATE_NEW : OPEN_EXISTING,
                                 folder ? FILE_FLAG_DELETE_ON_CLOSE : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      restore();
      error_ = "this system does not enforce access control lists (Wine does not), so an administrator "
               "cannot be kept from writing";
    }
  }
  ~Immutable() {
    if (error_.empty()) restore();
    LocalFree(saved_);
  }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  const std::string& error() const { return error_; }

private:
  void restore() {
    SetNamedSecurityInfoW(const_cast<wchar_t*>(path_.c_str()), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                          old_dacl_, nullptr);
  }
  fs::path path_;
  PSECURITY_DESCRIPTOR saved_ = nullptr;  // holds old_dacl_
  PACL old_dacl_ = nullptr;
  std::string error_;
};

#define SKIP_UNLESS_IMMUTABLE(guard) \
  if (!(guard).error().empty()) GTEST_SKIP() << "no change can be denied here: " << (guard).error()

#else
// The immutable attribute (chattr +i): no change to the file, and no entry
// made or removed in a folder, even for root, whom permission bits do not
// stop. Taken off again when the guard ends. error() is empty when it took.
class Immutable {
public:
  explicit Immutable(fs::path path) : path_(std::move(path)) {
    if (!set(true)) error_ = std::strerror(errno);
  }
  ~Immutable() {
    if (error_.empty()) set(false);
  }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  const std::string& error() const { return error_; }

private:
  bool set(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
  }
  fs::path path_;
  std::string error_;
};

#define SKIP_UNLESS_IMMUTABLE(guard)                                                        \
  if (!(guard).error().empty())                                                             \
  GTEST_SKIP() << "the file system here has no immutable attribute (chattr +i), so root " \
                  "cannot be kept from writing: "                                          \
               << (guard).error()

// Runs step as the unprivileged user nobody (in a child process when this one
// runs as root) and returns what it returned; "child failed" when it could not.
inline std::string as_ordinary_user(const std::function<std::string()>& step) {
  if (::geteuid() != 0) return step();
  int fds[2];
  if (::pipe(fds) != 0) return "child failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    const std::string out = step();
    const bool written = ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "child failed";
}
#endif  // _WIN32

}  // namespace record_tests
