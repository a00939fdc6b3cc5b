// The record file on Windows: wide-character paths throughout, so that a
// folder such as "D:\纪念币 工具\" works whatever the ANSI code page is.
#include "records/file_io.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

class Handle {
public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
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

bool write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// Creates a new file with an unused name beside target
// (".信息.ini.<process>-<n>.tmp"); no other writer can take that name.
HANDLE create_temporary(const std::filesystem::path& target, std::wstring& name) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : L".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring leaf = L"." + target.filename().wstring() + L"." +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount() + counter.fetch_add(1)) + L".tmp";
    name = (dir / leaf).wstring();
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

FileContents read_whole_file(const std::filesystem::path& path) {
  FileContents result;
  if (path.empty()) return result;
  // Sharing everything: a file another program holds open, even for writing
  // or deleting, can still be read.
  Handle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) {
    const DWORD error = GetLastError();
    result.status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileReadStatus::missing
                                                                                    : FileReadStatus::failed;
    return result;
  }
  // Only a file on disk: a pipe or device in its place must not hang the program.
  LARGE_INTEGER size{};
  if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileSizeEx(h.get(), &size) || size.QuadPart < 0) return result;

  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size.QuadPart) + 1);  // +1 to see the end in one read
  } catch (...) {
    return result;
  }
  std::size_t used = 0;
  while (true) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);  // the file grew meanwhile
    const std::size_t room = bytes.size() - used;
    const DWORD ask = room > (1u << 30) ? (1u << 30) : static_cast<DWORD>(room);
    DWORD got = 0;
    if (!ReadFile(h.get(), bytes.data() + used, ask, &got, nullptr)) return result;
    if (got == 0) break;
    used += got;
  }
  bytes.resize(used);
  result.status = FileReadStatus::ok;
  result.bytes = std::move(bytes);
  return result;
}

bool replace_whole_file(const std::filesystem::path& path, std::string_view contents) {
  if (path.empty() || !path.has_filename()) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // A read-only file is not replaced, as Windows' own profile functions
  // leave it; nor is anything that is not a file.
  if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) return false;

  std::wstring temp;
  Handle h(create_temporary(path, temp));
  if (!h.valid()) return false;
  bool ok = write_all(h.get(), contents);
  ok = ok && FlushFileBuffers(h.get());
  ok = h.close() && ok;
  if (ok) {
    // ReplaceFileW keeps the old file's attributes and security; a new file
    // is moved into place, through to the disk before the call returns.
    ok = exists ? ReplaceFileW(path.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                               nullptr) != FALSE
                : MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
  }
  if (!ok) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

std::filesystem::path program_directory() {
  // The buffer grows until the whole name fits, however long the path.
  std::vector<wchar_t> buffer(MAX_PATH);
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      const std::filesystem::path exe(std::wstring(buffer.data(), n));
      return exe.is_absolute() ? exe.parent_path() : std::filesystem::path();
    }
    if (buffer.size() >= 32768 * 2) return {};  // beyond the longest path Windows has
    buffer.resize(buffer.size() * 2);
  }
}
