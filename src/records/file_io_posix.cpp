#include "records/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and tells whether the close succeeded (a late write error can
  // show up only here).
  bool close() {
    if (fd_ < 0) return true;
    const int r = ::close(fd_);
    fd_ = -1;
    return r == 0;
  }

private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

FileContents read_whole_file(const std::filesystem::path& path) {
  FileContents result;
  if (path.empty()) return result;
  // O_NONBLOCK: a FIFO put where the file should be must not hang the program.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) {
    result.status = errno == ENOENT ? FileReadStatus::missing : FileReadStatus::failed;
    return result;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return result;

  std::string bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size) + 1);  // +1 to see the end in one read
  std::size_t used = 0;
  while (true) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);  // the file grew meanwhile
    const ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return result;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  bytes.resize(used);
  result.status = FileReadStatus::ok;
  result.bytes = std::move(bytes);
  return result;
}

bool replace_whole_file(const std::filesystem::path& path, std::string_view contents) {
  if (path.empty() || !path.has_filename()) return false;
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";

  std::string pattern = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkostemp creates the file 0600 whatever the umask.
  Fd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd.valid()) return false;
  const std::string temp(name.data());

  // A file that is replaced keeps its permission bits; should that fail, the
  // new file stays owner-only, which is the safe side.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    (void)::fchmod(fd.get(), old.st_mode & 07777);
  bool ok = write_all(fd.get(), contents);
  ok = ok && ::fsync(fd.get()) == 0;
  ok = fd.close() && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The directory is not flushed: the rename is atomic whether or not it has
  // reached the disk, so a crash leaves the old file or the new one, whole.
  return true;
}

std::filesystem::path program_directory() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.is_absolute()) return {};
  return exe.parent_path();
}
