// Helpers of the record file tests: a temporary directory, whole-file reads
// and writes, the immutable attribute, and running a step as an ordinary user.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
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

class TempDir {
public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "lanqilu-records-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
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

inline std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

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

}  // namespace record_tests
