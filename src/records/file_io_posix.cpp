#include "records/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset(int fd) {
    close();
    fd_ = fd;
  }
  int release() { return std::exchange(fd_, -1); }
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

FileStatus failed(FileProblem problem, int code) { return {problem, code}; }

// What errno means for the user. ENOENT and ENOTDIR are a missing file when
// reading and a missing folder when writing.
FileStatus from_errno(int err, bool writing) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return failed(writing ? FileProblem::no_folder : FileProblem::missing, err);
    case EACCES:
    case EPERM: return failed(FileProblem::no_permission, err);
    case EROFS: return failed(FileProblem::read_only_disk, err);
    case ENOSPC:
    case EDQUOT: return failed(FileProblem::no_space, err);
    case EFBIG: return failed(FileProblem::size_limit, err);
    case EISDIR:
    case ENXIO:
    case ENODEV: return failed(FileProblem::not_a_file, err);
    case EBUSY:
    case ETXTBSY: return failed(FileProblem::in_use, err);
    case EIO: return failed(FileProblem::io_error, err);
    default: return failed(FileProblem::other, err);
  }
}

FileStatus last_error(bool writing) { return from_errno(errno, writing); }

bool write_all_at(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

// Writing more than RLIMIT_FSIZE allows would raise SIGXFSZ, which ends the
// program unless it is ignored; refuse such a write before it starts.
bool over_file_size_limit(std::size_t size) {
  struct rlimit limit {};
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         size > limit.rlim_cur;
}

// The path a chain of symbolic links ends at; the path itself when it is no link.
fs::path final_target(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const fs::path link = fs::read_symlink(path, ec);
    if (ec) return path;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;  // a loop: the steps that follow fail on it with ELOOP
}

// An existing file that a save must leave as it is: not a regular file, or
// one that may not be written. The administrator's account may write
// anything; a file without any write permission bit is still meant to be
// kept as it is.
FileStatus refuse_unwritable(const fs::path& target, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return failed(FileProblem::not_a_file, EINVAL);
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    const int err = errno;
    if (err == EACCES || err == EPERM) return failed(FileProblem::read_only_file, err);
    return from_errno(err, true);
  }
  if ((st.st_mode & 0222) == 0) return failed(FileProblem::read_only_file, EACCES);
  return {};
}

// Renames from to to unless something stands at to; false with errno set.
bool rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that flag: a second name, then the first goes.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  if (::unlink(from.c_str()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    errno = err;
    return false;
  }
  return true;
}

std::string random_letters(std::size_t count) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += kChars[random() % (sizeof kChars - 1)];
  return out;
}

constexpr std::string_view kTempMark = ".lanqilu-save-";
constexpr std::size_t kTempRandomChars = 6;  // mkostemp's XXXXXX

std::string temp_prefix(const fs::path& target) { return "." + target.filename().string() + std::string(kTempMark); }

bool is_temp_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kTempRandomChars || !name.starts_with(prefix)) return false;
  for (const char c : name.substr(prefix.size()))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// A replace holds an exclusive lock on its temporary until the rename; one
// that nobody holds was left by a replace that was killed.
void remove_stale_temps(const fs::path& dir, const std::string& prefix) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    if (!is_temp_name(e->d_name, prefix)) continue;
    Fd fd(::openat(::dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a replace is writing it now
    struct stat named {};
    if (::fstatat(::dirfd(d), e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == st.st_dev && named.st_ino == st.st_ino)
      ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

// Creates and locks a new temporary; false with errno set when it cannot be made.
bool make_locked_temp(const fs::path& dir, const std::string& prefix, Fd& out, std::string& name) {
  const std::string pattern = (dir / (prefix + std::string(kTempRandomChars, 'X'))).string();
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkostemp creates the file 0600 whatever the umask.
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return false;
    Fd temp(fd);
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Another replace may have taken it for stale between its creation and
    // the lock, and removed it; then take a new one.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      out.reset(temp.release());
      name.assign(buffer.data());
      return true;
    }
  }
  errno = EEXIST;
  return false;
}

FileStatus rewrite_in_place(const fs::path& target, std::string_view contents) {
  Fd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) {
    const int err = errno;
    if (err == EACCES || err == EPERM) return failed(FileProblem::read_only_file, err);
    return from_errno(err, true);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_error(true);
  if (!S_ISREG(st.st_mode)) return failed(FileProblem::not_a_file, EINVAL);
  if (over_file_size_limit(contents.size())) return failed(FileProblem::size_limit, EFBIG);
  // Reserve the space first: a full disk then refuses before any byte changes.
  if (static_cast<off_t>(contents.size()) > st.st_size &&
      ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(contents.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
    return last_error(true);
  if (!write_all_at(fd.get(), contents, 0) ||
      ::ftruncate(fd.get(), static_cast<off_t>(contents.size())) != 0 || ::fsync(fd.get()) != 0)
    return last_error(true);
  if (!fd.close()) return last_error(true);
  return {};
}

}  // namespace

FileContents read_whole_file(const fs::path& path) {
  FileContents result;
  if (path.empty()) {
    result.status = failed(FileProblem::missing, ENOENT);
    return result;
  }
  // O_NONBLOCK: a FIFO put where the file should be must not hang the program.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) {
    result.status = last_error(false);
    return result;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    result.status = last_error(false);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.status = failed(FileProblem::not_a_file, EINVAL);
    return result;
  }
  // The size is only a hint (a sparse file may claim any size, a file may
  // grow while read): the buffer never grows past the limit plus one byte.
  constexpr std::size_t cap = kMaxRecordFileBytes + 1;
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) >= cap) {
    result.status = failed(FileProblem::too_large, EFBIG);
    return result;
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size) + 1);  // +1 to see the end in one read
  std::size_t used = 0;
  while (true) {
    if (used == bytes.size()) {
      if (bytes.size() >= cap) {
        result.status = failed(FileProblem::too_large, EFBIG);
        return result;
      }
      bytes.resize(std::min(cap, bytes.size() * 2));
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.status = last_error(false);
      return result;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > kMaxRecordFileBytes) {
    result.status = failed(FileProblem::too_large, EFBIG);
    return result;
  }
  bytes.resize(used);
  result.bytes = std::move(bytes);
  return result;
}

// The leading dot of a hidden file's name is all POSIX needs.
FileStatus replace_whole_file(const fs::path& path, std::string_view contents, Listing) {
  if (path.empty() || !path.has_filename()) return failed(FileProblem::not_a_file, EINVAL);
  const fs::path target = final_target(path);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : ".";

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return last_error(true);
  if (exists) {
    const FileStatus refused = refuse_unwritable(target, old);
    if (!refused.ok()) return refused;
  }
  if (over_file_size_limit(contents.size())) return failed(FileProblem::size_limit, EFBIG);

  const std::string prefix = temp_prefix(target);
  remove_stale_temps(dir, prefix);
  Fd fd(-1);
  std::string temp;
  if (!make_locked_temp(dir, prefix, fd, temp)) {
    const int err = errno;
    if (err == EACCES || err == EPERM) {
      // A folder set up so that nothing new may be made in it, holding a
      // file that may be written: rewriting that file is the only way.
      if (exists) return rewrite_in_place(target, contents);
      return failed(FileProblem::read_only_folder, err);
    }
    return from_errno(err, true);
  }

  // A file that is replaced keeps its permission bits; should that fail, the
  // new file stays owner-only, which is the safe side.
  if (exists) (void)::fchmod(fd.get(), old.st_mode & 07777);
  FileStatus status;
  if (!write_all_at(fd.get(), contents, 0) || ::fsync(fd.get()) != 0) status = last_error(true);
  // The lock is held through the rename: released before it, another
  // replace of the same file could take our temporary for stale and remove
  // it. Once fsync has succeeded the data is on disk; a close error after
  // the rename changes nothing of that.
  if (status.ok() && ::rename(temp.c_str(), target.c_str()) != 0) status = last_error(true);
  if (!status.ok()) {
    ::unlink(temp.c_str());
    return status;
  }
  fd.close();
  // The rename is in the folder's own data: flush it too, or a power cut may
  // bring the old file back.
  Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) (void)::fsync(folder.get());
  return {};
}

KeptFile keep_beside(const fs::path& path, std::string_view word) {
  KeptFile result;
  if (path.empty() || !path.has_filename()) {
    result.status = failed(FileProblem::not_a_file, EINVAL);
    return result;
  }
  const fs::path from = final_target(path);
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) {
    result.status = last_error(false);
    return result;
  }
  result.status = refuse_unwritable(from, st);
  if (!result.status.ok()) return result;
  const std::string stem = from.stem().string(), extension = from.extension().string();
  for (int attempt = 0; attempt < 5; ++attempt) {
    const fs::path kept =
        from.parent_path() / (stem + "-" + std::string(word) + "-" + random_letters(kTempRandomChars) + extension);
    if (rename_no_replace(from, kept)) {
      result.from = from;
      result.kept = kept;
      Fd folder(::open(from.has_parent_path() ? from.parent_path().c_str() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (folder.valid()) (void)::fsync(folder.get());
      return result;
    }
    if (errno != EEXIST) break;
  }
  result.status = last_error(true);
  return result;
}

bool put_back(const KeptFile& kept) {
  return !kept.kept.empty() && rename_no_replace(kept.kept, kept.from);
}

// A rename replaces in one step here: no replace leaves a backup behind.
RecoveredFile recover_interrupted_replace(const fs::path&) { return {}; }

FileStatus create_private_folders(const fs::path& folder) {
  if (folder.empty()) return failed(FileProblem::no_folder, ENOENT);
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode) ? FileStatus{} : failed(FileProblem::no_folder, ENOTDIR);
  if (errno != ENOENT) return last_error(true);
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    const FileStatus above = create_private_folders(parent);
    if (!above.ok()) return above;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    const int err = errno;
    if (err == EACCES || err == EPERM) return failed(FileProblem::read_only_folder, err);
    return from_errno(err, true);
  }
  return {};
}

bool folder_writable(const fs::path& folder) {
  struct stat st {};
  return !folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

fs::path program_directory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.is_absolute()) return {};
  return exe.parent_path();
}

fs::path user_data_directory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && fs::path(xdg).is_absolute()) return fs::path(xdg) / "lanqilu";
  fs::path home;
  if (const char* h = std::getenv("HOME"); h != nullptr) home = h;
  if (!home.is_absolute()) {
    std::vector<char> buffer(16384);
    passwd pw {};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
      home = found->pw_dir;
  }
  if (!home.is_absolute()) return {};
  return home / ".local" / "share" / "lanqilu";
}
