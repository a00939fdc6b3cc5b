// The record file on Windows: wide-character paths throughout, so that a
// folder such as "D:\纪念币 工具\" works whatever the ANSI code page is.
#include "records/file_io.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Handle {
public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE h) {
    close();
    h_ = h;
  }
  // Closes now and tells whether the close succeeded.
  bool close() {
    if (h_ == INVALID_HANDLE_VALUE) return true;
    const BOOL ok = CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return ok != FALSE;
  }

private:
  HANDLE h_;
};

// Memory that a Windows call allocated with LocalAlloc.
template <typename T>
struct LocalMemory {
  T value = nullptr;
  LocalMemory() = default;
  LocalMemory(const LocalMemory&) = delete;
  LocalMemory& operator=(const LocalMemory&) = delete;
  ~LocalMemory() {
    if (value != nullptr) LocalFree(value);
  }
};

// Winerror.h of the Windows SDK has it; MinGW-w64's does not.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A path as Windows' calls take it whatever its length: past the old limit
// (MAX_PATH, less room for a file name in a new folder's case) only in the
// "\\?\" form, which the system takes as it stands, so it is given whole,
// with backslashes and without "." or "..". A program folder deep in a synced
// tree then still keeps its record file beside the program.
std::wstring wpath(const fs::path& path) {
  const std::wstring& native = path.native();
  if (native.size() < MAX_PATH - 12 || native.starts_with(L"\\\\?\\") || !path.is_absolute()) return native;
  fs::path normal = path.lexically_normal();
  normal.make_preferred();
  const std::wstring& n = normal.native();
  if (n.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + n.substr(2);
  return L"\\\\?\\" + n;
}

FileStatus failed(FileProblem problem, DWORD code) { return {problem, static_cast<int>(code)}; }

// What a GetLastError() code means for the user. A missing file or path is a
// missing file when reading and a missing folder when writing; access denied
// is refined by the callers, which know what was asked.
FileStatus from_error(DWORD error, bool writing) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:  // a file where a folder of the path should be
      return failed(writing ? FileProblem::no_folder : FileProblem::missing, error);
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return failed(FileProblem::no_permission, error);
    case ERROR_WRITE_PROTECT: return failed(FileProblem::read_only_disk, error);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_QUOTA_EXCEEDED: return failed(FileProblem::no_space, error);
    case ERROR_FILE_TOO_LARGE: return failed(FileProblem::size_limit, error);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:  // the old file is held open without sharing delete
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:  // either file held by another program
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      return failed(FileProblem::in_use, error);
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_FILE_CORRUPT:
    case ERROR_DISK_CORRUPT: return failed(FileProblem::io_error, error);
    default: return failed(FileProblem::other, error);
  }
}

FileStatus last_error(bool writing) { return from_error(GetLastError(), writing); }

bool write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool is_folder(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(wpath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Letters and digits for the random part of a temporary's name.
std::wstring random_letters(std::size_t count) {
  static constexpr wchar_t kChars[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random = [] {
    std::random_device device;
    return std::mt19937_64((static_cast<std::uint64_t>(device()) << 32) ^ device() ^ GetCurrentProcessId() ^
                           GetTickCount64());
  }();
  std::wstring out;
  for (std::size_t i = 0; i < count; ++i) out += kChars[random() % (std::size(kChars) - 1)];
  return out;
}

constexpr std::wstring_view kTempMark = L".lanqilu-save-";
constexpr std::wstring_view kBackupMark = L".lanqilu-backup-";
constexpr std::size_t kTempRandomChars = 6;

std::wstring temp_prefix(const fs::path& target) {
  return L"." + target.filename().wstring() + std::wstring(kTempMark);
}

std::wstring backup_prefix(const fs::path& target) {
  return L"." + target.filename().wstring() + std::wstring(kBackupMark);
}

bool path_exists(const fs::path& path) { return GetFileAttributesW(wpath(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool is_temp_name(std::wstring_view name, std::wstring_view prefix) {
  if (name.size() != prefix.size() + kTempRandomChars || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
  });
}

// The owner of an open file, as a string SID; empty when it cannot be told.
std::wstring owner_of(HANDLE h) {
  PSID owner = nullptr;
  LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor.value) != ERROR_SUCCESS || owner == nullptr)
    return {};
  LocalMemory<LPWSTR> text;
  if (!ConvertSidToStringSidW(owner, &text.value)) return {};
  return text.value;
}

// Leftovers of replaces that were killed, or that failed and could not put
// the old file back. A running replace holds its temporary open until it
// moves it, and replaces of one file take turns, so an open that shares
// nothing fails on a temporary in use; one that such an open gets is stale.
// A backup stands in for target while target is missing: it is stale only
// when target is there, and while it stands, so does the temporary that
// holds the new contents. Only regular files owned as this process's own new
// files are (the owner of own_temp) are removed, each through the handle
// that was checked. On a disk without owners (FAT on a USB stick) every
// file's owner reads as empty, as does own_owner.
void remove_stale_temps(const fs::path& dir, const fs::path& target, const std::wstring& own_temp,
                        const std::wstring& own_owner) {
  const std::wstring temps = temp_prefix(target), backups = backup_prefix(target);
  const bool target_there = path_exists(target);
  std::vector<std::wstring> names;
  bool backup_stands = false;
  for (const std::wstring& prefix : {backups, temps}) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wpath(dir / (prefix + L"*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      const std::wstring name = found.cFileName;
      if (!is_temp_name(name, prefix) || name == own_temp ||
          (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        continue;
      if (prefix == backups && !target_there) backup_stands = true;
      else if (prefix == backups || !backup_stands) names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  for (const std::wstring& name : names) {
    Handle h(CreateFileW(wpath(dir / name).c_str(), GENERIC_READ | DELETE | READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid() || GetFileType(h.get()) != FILE_TYPE_DISK) continue;  // held by a running replace
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        owner_of(h.get()) != own_owner)
      continue;
    FILE_DISPOSITION_INFO dispose{TRUE};
    (void)SetFileInformationByHandle(h.get(), FileDispositionInfo, &dispose, sizeof dispose);
  }
}

// Replaces of one file by this user's programs take turns: each holds a
// mutex named after the file from before its clean-up until its file is in
// place, so no replace takes another's temporary for stale while that one
// is closed for the move. A program that was killed leaves the mutex
// abandoned, which the next one takes. Should the wait run out (a hung
// program), the replace goes on without it.
class ReplaceTurn {
public:
  explicit ReplaceTurn(const fs::path& target) {
    std::wstring key = target.lexically_normal().native();
    CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a: a name of fixed length for any path
    for (const wchar_t c : key) hash = (hash ^ static_cast<std::uint64_t>(c)) * 1099511628211ull;
    wchar_t name[64];
    swprintf(name, 64, L"lanqilu-save-%016llx", static_cast<unsigned long long>(hash));
    mutex_ = CreateMutexW(nullptr, FALSE, name);
    if (mutex_ != nullptr) {
      const DWORD waited = WaitForSingleObject(mutex_, 10000);
      owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
  }
  ReplaceTurn(const ReplaceTurn&) = delete;
  ReplaceTurn& operator=(const ReplaceTurn&) = delete;
  ~ReplaceTurn() {
    if (owned_) ReleaseMutex(mutex_);
    if (mutex_ != nullptr) CloseHandle(mutex_);
  }

private:
  HANDLE mutex_ = nullptr;
  bool owned_ = false;
};

// Creates a new temporary beside target and keeps it open for writing, which
// marks it as in use for any other replace; false with the last error set.
bool make_temp(const fs::path& dir, const std::wstring& prefix, Handle& out, std::wstring& name) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    name = prefix + random_letters(kTempRandomChars);
    const HANDLE h = CreateFileW(wpath(dir / name).c_str(), GENERIC_WRITE | READ_CONTROL, kShareAll, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      out.reset(h);
      return true;
    }
    // A name taken, or a file of that name waiting to be deleted: another name.
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

// The path of an open file with every link resolved; empty when not known.
fs::path final_path(HANDLE h) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (int tries = 0; tries < 3; ++tries) {
    const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < buffer.size()) return fs::path(std::wstring(buffer.data(), n));
    buffer.resize(n + 1);
  }
  return {};
}

FileStatus rewrite_in_place(const fs::path& target, std::string_view contents) {
  Handle h(CreateFileW(wpath(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) return failed(FileProblem::read_only_file, error);
    return from_error(error, true);
  }
  if (GetFileType(h.get()) != FILE_TYPE_DISK) return failed(FileProblem::not_a_file, ERROR_INVALID_FUNCTION);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h.get(), &size)) return last_error(true);
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(contents.size());
  // Reserve the space first: a full disk then refuses before any byte changes.
  if (end.QuadPart > size.QuadPart &&
      (!SetFilePointerEx(h.get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(h.get())))
    return last_error(true);
  const LARGE_INTEGER start{};
  if (!SetFilePointerEx(h.get(), start, nullptr, FILE_BEGIN) || !write_all(h.get(), contents) ||
      !SetEndOfFile(h.get()) || !FlushFileBuffers(h.get()))
    return last_error(true);
  if (!h.close()) return last_error(true);
  return {};
}

PlaceHook& place_hook() {
  static PlaceHook hook;
  return hook;
}

// One step of putting a file in place: 0, or the error it failed with.
DWORD replace_step(const fs::path& temp, const fs::path& target, const fs::path& backup) {
  if (place_hook())
    if (const std::optional<unsigned long> error = place_hook()(PlaceStep::replace, temp, target, backup))
      return *error;
  return ReplaceFileW(wpath(target).c_str(), wpath(temp).c_str(), wpath(backup).c_str(),
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
             ? 0
             : GetLastError();
}

DWORD move_step(const fs::path& from, const fs::path& to) {
  if (place_hook())
    if (const std::optional<unsigned long> error = place_hook()(PlaceStep::move, from, to, {})) return *error;
  return MoveFileExW(wpath(from).c_str(), wpath(to).c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : GetLastError();
}

// Errors of a file that another program (a virus scanner, an indexer, a
// backup tool) holds for a moment: the step is tried again.
bool passing(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

constexpr int kPlaceTries = 10;
constexpr DWORD kPlacePauseMs = 100;

// Moves from to a new name beside it that the user can open, stem-word-XXXXXX
// with target's extension; where that fails too, from stays where it is.
fs::path keep_visible(const fs::path& from, const fs::path& target, const wchar_t* word) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const fs::path kept = target.parent_path() / (target.stem().wstring() + L"-" + word + L"-" +
                                                   random_letters(kTempRandomChars) + target.extension().wstring());
    if (move_step(from, kept) == 0) return kept;
  }
  return from;
}

// Puts the written temporary (closed) in target's place: ReplaceFileW over
// an existing file, whose attributes and security stay and which goes to
// backup meanwhile; a write-through move where there is none. See
// replace_whole_file for what a failure leaves.
FileStatus put_in_place(const fs::path& temp, const fs::path& target, const fs::path& backup, bool existed) {
  bool old_aside = false;  // the old file is at backup and target was missing since
  DWORD error = 0;
  for (int attempt = 0; attempt < kPlaceTries; ++attempt) {
    if (attempt > 0) Sleep(kPlacePauseMs);
    if (path_exists(target)) {
      // With a backup name, "unable to move" leaves both files under their
      // own names, or (the second kind) the old one at backup: never under a
      // name we do not know.
      error = replace_step(temp, target, backup);
      if (error == 0) {
        DeleteFileW(wpath(backup).c_str());
        return {};
      }
      if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) old_aside = true;
      else if (!passing(error)) break;
    } else {
      error = move_step(temp, target);
      if (error == 0) {
        if (old_aside) DeleteFileW(wpath(backup).c_str());
        return {};
      }
      // Another program put a file there meanwhile: replace that one.
      if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS && !passing(error)) break;
    }
  }
  FileStatus status = from_error(error, true);
  if (!old_aside && path_exists(target)) {
    // The old file (or one another save put there) is whole at target.
    DeleteFileW(wpath(temp).c_str());
    return status;
  }
  if (old_aside) {
    for (int attempt = 0; attempt < kPlaceTries; ++attempt) {
      if (attempt > 0) Sleep(kPlacePauseMs);
      if (path_exists(target) || move_step(backup, target) == 0) {
        DeleteFileW(wpath(temp).c_str());
        DeleteFileW(wpath(backup).c_str());  // gone when it was put back
        return status;
      }
    }
  }
  if (!existed && !old_aside) {
    DeleteFileW(wpath(temp).c_str());  // a first save: target is as it was, missing
    return status;
  }
  // Neither file could be put at target: both are kept, and told.
  status.new_contents_in = keep_visible(temp, target, L"新内容");
  if (old_aside) status.old_contents_in = keep_visible(backup, target, L"原内容");
  return status;
}

}  // namespace

FileContents read_whole_file(const fs::path& path) {
  FileContents result;
  if (path.empty()) {
    result.status = failed(FileProblem::missing, ERROR_FILE_NOT_FOUND);
    return result;
  }
  // Sharing everything: a file another program holds open, even for writing
  // or deleting, can still be read.
  Handle h(CreateFileW(wpath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr));
  if (!h.valid()) {
    const DWORD error = GetLastError();
    // A folder cannot be opened as a file and gives access denied.
    if (error == ERROR_ACCESS_DENIED && is_folder(path))
      result.status = failed(FileProblem::not_a_file, error);
    else
      result.status = from_error(error, false);
    return result;
  }
  // Only a file on disk: a pipe or device in its place must not hang the program.
  if (GetFileType(h.get()) != FILE_TYPE_DISK) {
    result.status = failed(FileProblem::not_a_file, ERROR_INVALID_FUNCTION);
    return result;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h.get(), &size)) {
    result.status = last_error(false);
    return result;
  }
  // The size is only a hint (a sparse file may claim any size, a file may
  // grow while read): the buffer never grows past the limit plus one byte.
  constexpr std::size_t cap = kMaxRecordFileBytes + 1;
  if (size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) >= cap) {
    result.status = failed(FileProblem::too_large, ERROR_FILE_TOO_LARGE);
    return result;
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(size.QuadPart) + 1);  // +1 to see the end in one read
  std::size_t used = 0;
  while (true) {
    if (used == bytes.size()) {
      if (bytes.size() >= cap) {
        result.status = failed(FileProblem::too_large, ERROR_FILE_TOO_LARGE);
        return result;
      }
      bytes.resize(std::min(cap, bytes.size() * 2));
    }
    DWORD got = 0;
    if (!ReadFile(h.get(), bytes.data() + used, static_cast<DWORD>(bytes.size() - used), &got, nullptr)) {
      result.status = last_error(false);
      return result;
    }
    if (got == 0) break;
    used += got;
  }
  if (used > kMaxRecordFileBytes) {
    result.status = failed(FileProblem::too_large, ERROR_FILE_TOO_LARGE);
    return result;
  }
  bytes.resize(used);
  result.bytes = std::move(bytes);
  return result;
}

FileStatus replace_whole_file(const fs::path& path, std::string_view contents) {
  if (path.empty() || !path.has_filename()) return failed(FileProblem::not_a_file, ERROR_INVALID_NAME);
  fs::path target = path;
  bool exists = false;
  {
    // Opening follows every link to the file at its end; backup semantics
    // let a folder open too, to be told apart.
    Handle h(CreateFileW(wpath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.valid()) {
      exists = true;
      // A device has no file information to ask for.
      if (GetFileType(h.get()) != FILE_TYPE_DISK) return failed(FileProblem::not_a_file, ERROR_INVALID_FUNCTION);
      BY_HANDLE_FILE_INFORMATION info{};
      if (!GetFileInformationByHandle(h.get(), &info)) return last_error(true);
      if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return failed(FileProblem::not_a_file, ERROR_DIRECTORY);
      if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        return failed(FileProblem::read_only_file, ERROR_ACCESS_DENIED);
      const DWORD own = GetFileAttributesW(wpath(path).c_str());
      if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A link: the file it ends at is replaced, and the link stays.
        target = final_path(h.get());
        if (target.empty()) return last_error(true);
      }
    } else {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) return from_error(error, true);
      const DWORD own = GetFileAttributesW(wpath(path).c_str());
      // A link to nothing: what it would point to cannot be told here
      // without reading the link's own data; moving a file over it would
      // put a file in the link's place, so it is refused and left.
      if (own != INVALID_FILE_ATTRIBUTES) return failed(FileProblem::not_a_file, ERROR_CANT_RESOLVE_FILENAME);
    }
  }
  if (exists) {
    // A file this user may not write, or that another program holds
    // against writing (for longer than a scanner's look), is refused
    // before anything is made.
    for (int attempt = 0;; ++attempt) {
      Handle probe(CreateFileW(wpath(target).c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
      if (probe.valid()) break;
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED) return failed(FileProblem::read_only_file, error);
      if (!passing(error) || attempt + 1 == kPlaceTries) return from_error(error, true);
      Sleep(kPlacePauseMs);
    }
  }

  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(L".");
  const std::wstring prefix = temp_prefix(target);
  const ReplaceTurn turn(target);
  Handle h;
  std::wstring temp_name;
  if (!make_temp(dir, prefix, h, temp_name)) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      // A folder set up so that nothing new may be made in it, holding a
      // file that may be written: rewriting that file is the only way.
      if (exists) return rewrite_in_place(target, contents);
      return failed(FileProblem::read_only_folder, error);
    }
    return from_error(error, true);
  }
  const fs::path temp = dir / temp_name;
  remove_stale_temps(dir, target, temp_name, owner_of(h.get()));

  FileStatus status;
  if (!write_all(h.get(), contents) || !FlushFileBuffers(h.get())) status = last_error(true);
  // ReplaceFileW opens the new file sharing nothing: it must be closed.
  if (!h.close() && status.ok()) status = last_error(true);
  if (!status.ok()) {
    DeleteFileW(wpath(temp).c_str());
    return status;
  }
  const fs::path backup = dir / (backup_prefix(target) + random_letters(kTempRandomChars));
  status = put_in_place(temp, target, backup, exists);
  if (!status.ok()) return status;
  if (exists) {
    // ReplaceFileW does not write through: flushing the new file commits
    // the file system's log, and with it the replace.
    Handle flush(CreateFileW(wpath(target).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (flush.valid()) (void)FlushFileBuffers(flush.get());
  }
  return {};
}

void set_place_hook(PlaceHook hook) { place_hook() = std::move(hook); }

FileStatus create_private_folders(const fs::path& folder) {
  if (folder.empty()) return failed(FileProblem::no_folder, ERROR_PATH_NOT_FOUND);
  const DWORD attributes = GetFileAttributesW(wpath(folder).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES)
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileStatus{} : failed(FileProblem::no_folder, ERROR_DIRECTORY);
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return from_error(error, true);
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    const FileStatus above = create_private_folders(parent);
    if (!above.ok()) return above;
  }
  // Owner-only: a protected list (nothing inherited from above) that gives
  // this user, by the account's own SID, full control of the folder and all
  // in it. Not "owner rights": a folder made while elevated is owned by the
  // Administrators group, which the same user's ordinary token cannot use.
  LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
  {
    Handle token;
    HANDLE raw = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) token.reset(raw);
    DWORD size = 0;
    std::vector<unsigned char> buffer;
    if (token.valid() && !GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size) && size > 0) {
      buffer.resize(size);
      LocalMemory<LPWSTR> sid;
      if (GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size) &&
          ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid.value)) {
        const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid.value) + L")";
        (void)ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                    &descriptor.value, nullptr);
      }
    }
  }
  if (descriptor.value == nullptr) return last_error(true);  // no folder rather than an open one
  SECURITY_ATTRIBUTES security{sizeof security, descriptor.value, FALSE};
  if (!CreateDirectoryW(wpath(folder).c_str(), &security)) {
    const DWORD create_error = GetLastError();
    if (create_error == ERROR_ALREADY_EXISTS)
      return is_folder(folder) ? FileStatus{} : failed(FileProblem::no_folder, ERROR_DIRECTORY);
    if (create_error == ERROR_ACCESS_DENIED) return failed(FileProblem::read_only_folder, create_error);
    return from_error(create_error, true);
  }
  return {};
}

bool folder_writable(const fs::path& folder) {
  if (folder.empty() || !is_folder(folder)) return false;
  // Access control lists, not attributes, decide whether a file may be made
  // (a folder's read-only attribute does not stop it), and only the system
  // can weigh them: a file is made and, on closing, deleted again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const fs::path probe = folder / (L".lanqilu-probe-" + random_letters(kTempRandomChars));
    Handle h(CreateFileW(wpath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (h.valid()) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

fs::path program_directory() {
  // The buffer grows until the whole name fits, however long the path.
  std::vector<wchar_t> buffer(MAX_PATH);
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      const fs::path exe(std::wstring(buffer.data(), n));
      return exe.is_absolute() ? exe.parent_path() : fs::path();
    }
    if (buffer.size() >= 32768 * 2) return {};  // beyond the longest path Windows has
    buffer.resize(buffer.size() * 2);
  }
}

fs::path user_data_directory() {
  fs::path roaming;
  PWSTR known = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &known)) &&
      known != nullptr)
    roaming = fs::path(std::wstring(known));
  CoTaskMemFree(known);
  if (!roaming.is_absolute()) {
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    if (n > 0) {
      std::wstring value(n, L'\0');
      const DWORD got = GetEnvironmentVariableW(L"APPDATA", value.data(), n);
      if (got > 0 && got < n) roaming = fs::path(value.substr(0, got));
    }
  }
  if (!roaming.is_absolute()) return {};
  return roaming / fs::path(u8"岚栖录");
}
