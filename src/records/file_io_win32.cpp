// The record file on Windows: wide-character paths throughout, so that a
// folder such as "D:\纪念币 工具\" works whatever the ANSI code page is.
#include "records/win32_files.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace records_win32 {

// Winerror.h of the Windows SDK has it; MinGW-w64's does not.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif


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

bool path_exists(const fs::path& path) { return GetFileAttributesW(wpath(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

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


fs::path visible_name(const fs::path& target, std::wstring_view word) {
  return target.parent_path() / (target.stem().wstring() + L"-" + std::wstring(word) + L"-" +
                                 random_letters(kRandomChars) + target.extension().wstring());
}

}  // namespace records_win32

using namespace records_win32;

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

KeptFile keep_beside(const fs::path& path, std::string_view word) {
  KeptFile result;
  if (path.empty() || !path.has_filename()) {
    result.status = failed(FileProblem::not_a_file, ERROR_INVALID_NAME);
    return result;
  }
  fs::path from = path;
  {
    // Refused as a replace would be: anything but a file on disk, a file
    // marked read-only. A link is followed to the file it ends at.
    Handle h(CreateFileW(wpath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid()) {
      result.status = last_error(false);
      return result;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      result.status = failed(FileProblem::not_a_file, ERROR_INVALID_FUNCTION);
      return result;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      result.status = failed(FileProblem::read_only_file, ERROR_ACCESS_DENIED);
      return result;
    }
    const DWORD own = GetFileAttributesW(wpath(path).c_str());
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      from = final_path(h.get());
      if (from.empty()) {
        result.status = last_error(true);
        return result;
      }
    }
  }
  const int length = MultiByteToWideChar(CP_UTF8, 0, word.data(), static_cast<int>(word.size()), nullptr, 0);
  std::wstring wide_word(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, word.data(), static_cast<int>(word.size()), wide_word.data(), length);
  // A scanner or indexer may hold the file for a moment: about a second, as
  // a replace waits.
  DWORD error = 0;
  for (int attempt = 0; attempt < 10; ++attempt) {
    const fs::path kept = visible_name(from, wide_word);
    if (MoveFileExW(wpath(from).c_str(), wpath(kept).c_str(), MOVEFILE_WRITE_THROUGH)) {
      result.from = from;
      result.kept = kept;
      return result;
    }
    error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;  // another name
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION && error != ERROR_ACCESS_DENIED) break;
    Sleep(100);
  }
  result.status = error == ERROR_ACCESS_DENIED ? failed(FileProblem::no_permission, error) : from_error(error, true);
  return result;
}

bool put_back(const KeptFile& kept) {
  return !kept.kept.empty() &&
         MoveFileExW(wpath(kept.kept).c_str(), wpath(kept.from).c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
}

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
    const fs::path probe = folder / (L".lanqilu-probe-" + random_letters(kRandomChars));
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
