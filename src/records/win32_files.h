// What the record file's two Windows sources share: handles, paths in the
// form Windows' calls take at any length, and error codes in the user's
// terms. Internal to records/.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "records/file_io.h"

namespace records_win32 {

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


inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A path as Windows' calls take it whatever its length (the "\\?\" form
// past MAX_PATH).
std::wstring wpath(const std::filesystem::path& path);
FileStatus failed(FileProblem problem, DWORD code);
// What a GetLastError() code means for the user; see file_io_win32.cpp.
FileStatus from_error(DWORD error, bool writing);
FileStatus last_error(bool writing);
bool is_folder(const std::filesystem::path& path);
bool path_exists(const std::filesystem::path& path);
// Letters and digits for the random part of a file name.
std::wstring random_letters(std::size_t count);
inline constexpr std::size_t kRandomChars = 6;
// The path of an open file with every link resolved; empty when not known.
std::filesystem::path final_path(HANDLE h);
// A name beside target that the user can see and open like it:
// stem-word-XXXXXX with target's extension.
std::filesystem::path visible_name(const std::filesystem::path& target, std::wstring_view word);

}  // namespace records_win32
