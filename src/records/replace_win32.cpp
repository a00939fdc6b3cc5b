// The replace transaction of the record file on Windows: a temporary
// beside the file, a mutex so that saves of one file take turns, ReplaceFileW
// or a move, tries again while another program holds a file, what a failed
// or cut-off replace leaves, and putting a cut-off replace's backup back.
#include "records/win32_files.h"

#include <sddl.h>
#include <aclapi.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace records_win32;

namespace {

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

constexpr std::wstring_view kTempMark = L".lanqilu-save-";
constexpr std::wstring_view kBackupMark = L".lanqilu-backup-";
constexpr std::size_t kTempRandomChars = kRandomChars;

std::wstring temp_prefix(const fs::path& target) {
  return L"." + target.filename().wstring() + std::wstring(kTempMark);
}

std::wstring backup_prefix(const fs::path& target) {
  return L"." + target.filename().wstring() + std::wstring(kBackupMark);
}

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
// A hidden file's temporary is hidden from the start: a move puts it in
// target's place as it is.
bool make_temp(const fs::path& dir, const std::wstring& prefix, Listing listing, Handle& out, std::wstring& name) {
  const DWORD attributes = listing == Listing::hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
  for (int attempt = 0; attempt < 5; ++attempt) {
    name = prefix + random_letters(kTempRandomChars);
    const HANDLE h = CreateFileW(wpath(dir / name).c_str(), GENERIC_WRITE | READ_CONTROL, kShareAll, nullptr,
                                 CREATE_NEW, attributes, nullptr);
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

// Access denied while a file is being deleted, or while a scanner has the
// just-closed temporary open, passes too; on a file marked read-only it
// does not, and is told at once.
bool read_only(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(wpath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool try_again(DWORD error, const fs::path& target) {
  return passing(error) || (error == ERROR_ACCESS_DENIED && !read_only(target));
}

// Moves from to a new name beside target that the user can open,
// stem-word-XXXXXX with target's extension; where that fails too, from stays
// where it is.
fs::path keep_visible(const fs::path& from, const fs::path& target, const wchar_t* word) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const fs::path kept = visible_name(target, word);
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
      else if (!try_again(error, target)) break;
    } else {
      error = move_step(temp, target);
      if (error == 0) {
        if (old_aside) DeleteFileW(wpath(backup).c_str());
        return {};
      }
      // Another program put a file there meanwhile: replace that one.
      if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS && !try_again(error, target)) break;
    }
  }
  FileStatus status = error == ERROR_ACCESS_DENIED && read_only(target)
                          ? failed(FileProblem::read_only_file, error)
                          : from_error(error, true);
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

// ReplaceFileW keeps the replaced file's attributes, so a hidden file that
// was written plain before (by an older version, or rewritten in place)
// stays plain unless told. Only HIDDEN is added; a failure leaves the file
// written, and seen.
void keep_hidden(const fs::path& target) {
  const DWORD attributes = GetFileAttributesW(wpath(target).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_HIDDEN) != 0) return;
  (void)SetFileAttributesW(wpath(target).c_str(), (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace

FileStatus replace_whole_file(const fs::path& path, std::string_view contents, Listing listing) {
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
  if (!make_temp(dir, prefix, listing, h, temp_name)) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      // A folder set up so that nothing new may be made in it, holding a
      // file that may be written: rewriting that file is the only way.
      if (exists) {
        const FileStatus rewritten = rewrite_in_place(target, contents);
        if (rewritten.ok() && listing == Listing::hidden) keep_hidden(target);
        return rewritten;
      }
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
  if (listing == Listing::hidden) keep_hidden(target);
  return {};
}

void set_place_hook(PlaceHook hook) { place_hook() = std::move(hook); }

RecoveredFile recover_interrupted_replace(const fs::path& path) {
  RecoveredFile result;
  if (path.empty() || !path.has_filename() || path_exists(path) || GetLastError() != ERROR_FILE_NOT_FOUND)
    return result;
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(L".");
  const ReplaceTurn turn(path);  // no save of this file runs meanwhile
  if (path_exists(path)) return result;
  // The newest of our backups: the old file of the last replace cut off.
  fs::path newest;
  FILETIME newest_time{};
  std::vector<fs::path> temps;
  for (const std::wstring& prefix : {backup_prefix(path), temp_prefix(path)}) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wpath(dir / (prefix + L"*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (!is_temp_name(found.cFileName, prefix) ||
          (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        continue;
      if (prefix == temp_prefix(path)) {
        temps.push_back(dir / found.cFileName);
      } else if (newest.empty() || CompareFileTime(&found.ftLastWriteTime, &newest_time) > 0) {
        newest = dir / found.cFileName;
        newest_time = found.ftLastWriteTime;
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  if (newest.empty()) return result;
  if (!MoveFileExW(wpath(newest).c_str(), wpath(path).c_str(), MOVEFILE_WRITE_THROUGH)) return result;
  result.restored_from = newest;
  // The temporary of the cut-off replace was written whole before the old
  // file went aside, so it may hold contents newer than the backup's; one
  // that a running save holds open is that save's own and stays.
  for (const fs::path& temp : temps) {
    {
      Handle probe(CreateFileW(wpath(temp).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      if (!probe.valid()) continue;
    }
    const fs::path kept = keep_visible(temp, path, L"新内容");
    if (kept != temp) result.newer_contents_in.push_back(kept);
  }
  return result;
}
