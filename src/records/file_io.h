// Whole-file reads and safe whole-file replaces of the record file, and the
// program's directory. One implementation per platform (file_io_posix.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

enum class FileReadStatus {
  ok,
  missing,  // nothing at the path
  failed,   // something there that cannot be read as a regular file
};

struct FileContents {
  FileReadStatus status = FileReadStatus::failed;
  std::string bytes;  // empty unless ok
};

// Reads the regular file at path in one go. Never blocks on a FIFO or device
// and never follows up a failure with partial contents.
FileContents read_whole_file(const std::filesystem::path& path);

// Replaces the file at path with contents so that a reader sees either the
// old file whole or the new one whole: the bytes go to a new file in the same
// directory, are flushed to disk and renamed over path. A new file is readable
// and writable by its owner only; a replaced file keeps its permission bits.
// Returns false, with the old file untouched and no temporary left, when any
// step fails.
bool replace_whole_file(const std::filesystem::path& path, std::string_view contents);

// The directory of the running program's executable file; empty when the
// system cannot tell.
std::filesystem::path program_directory();
