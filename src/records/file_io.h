// Whole-file reads and safe whole-file replaces of the record file, and the
// folders it may live in. One implementation per platform (file_io_posix.cpp,
// file_io_win32.cpp); the logic that uses them is in records.cpp.
//
// Every operation that can fail says why, as a FileProblem that the caller
// turns into words for the user. A platform maps its own error codes onto
// these; what it cannot place is FileProblem::other with the code kept.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FileProblem {
  none,
  missing,           // reading: nothing at the path, or a folder on the way is missing
  read_only_file,    // the file is marked read-only or locked against writing
  read_only_folder,  // no new file may be made in the folder
  read_only_disk,    // the whole disk or partition is read-only
  no_permission,     // this user may not read (or write) it
  no_space,          // the disk is full, or the user's quota is used up
  size_limit,        // the file would be larger than the system lets this program write
  too_large,         // reading: larger than kMaxRecordFileBytes, so not read at all
  not_a_file,        // a folder, pipe or device stands where the file should be
  no_folder,         // writing: the folder is missing or is not a folder
  in_use,            // another program holds the file so that it cannot be written
  io_error,          // the disk reported a read or write error
  other,             // anything else; FileStatus::system_code holds the system's number
};

struct FileStatus {
  FileStatus() = default;
  FileStatus(FileProblem p, int code) : problem(p), system_code(code) {}

  FileProblem problem = FileProblem::none;
  int system_code = 0;  // errno or GetLastError() value behind problem; 0 when none
  // Windows, a replace that failed after the old file had been moved aside
  // and could not be put back: the files that now hold the new and the old
  // contents, to be told to the user. Empty otherwise.
  std::filesystem::path new_contents_in;
  std::filesystem::path old_contents_in;
  bool ok() const { return problem == FileProblem::none; }
};

// A record file this program writes is under 1 MB; anything over this limit is
// not one, and reading it whole would cost the memory of its size (a sparse
// file can claim any size). Such a file reads as FileProblem::too_large.
inline constexpr std::size_t kMaxRecordFileBytes = 16u << 20;

struct FileContents {
  FileStatus status;  // ok, missing, or why it could not be read
  std::string bytes;  // the whole file when status is ok; empty otherwise
};

// Reads the regular file at path (following symbolic links) in one go.
// - Never blocks on a FIFO or device: those give not_a_file, as does a folder.
// - Nothing at the path, or a path through a missing folder or a non-folder,
//   gives missing.
// - Never allocates more than about kMaxRecordFileBytes: a file that is, or
//   grows while read to, more than that gives too_large without its contents.
// - Never follows a failure with partial contents.
FileContents read_whole_file(const std::filesystem::path& path);

// Replaces the file at path with contents.
//
// When path is a symbolic link, the file it points to (after every link in
// turn) is replaced and the link stays; a link to nothing creates its target.
// Let target be that final path; the folder below is target's folder.
//
// Refused, with target unchanged:
// - target exists and is not a regular file: not_a_file;
// - target is a regular file that may not be written: read_only_file (also
//   when it has no write permission bit at all, which the system
//   administrator's account would otherwise ignore), read_only_disk.
//
// The normal way: the bytes go to a new temporary file in the folder, which
// is flushed to disk and renamed over target; then the folder is flushed, so
// that after a power cut the new file is there, not the old one. A reader
// sees either the old file whole or the new one whole; a process killed at
// any moment leaves one or the other. A new file is readable and writable by
// its owner only; a replaced one keeps its permission bits. On failure target
// is unchanged and the temporary is gone.
//
// Temporary files are named "." + target's file name + ".lanqilu-save-" and
// six letters or digits. One that a replace left behind because its process
// was killed is removed by the next replace of the same file; one that a
// running replace is still writing is never touched, nor is any other file.
//
// When no new file may be made in the folder (read_only_folder) but target
// is a writable regular file, target is rewritten in place instead: its
// space is reserved first, so that a full disk or the system's file size
// limit refuses before any byte changes; a failure after that (an I/O error,
// the process killed) can leave target partly written.
//
// Windows: a replaced file keeps its attributes and security (ReplaceFileW);
// a new one takes the folder's inherited access control list. A file marked
// read-only is read_only_file, one another program holds against writing is
// in_use. A link to nothing is refused as not_a_file and left as it is.
// Replaces of one file by this user's programs take turns (a named mutex),
// so none takes another's temporary for stale; a temporary is stale when no
// open handle holds it. The old file is moved aside under a backup name of
// the same kind (".lanqilu-backup-" in place of ".lanqilu-save-"), removed
// once the new file is in place. A virus scanner or indexer may hold either
// file for a moment: a sharing violation or a failed move is tried again for
// about a second. Should the replace still fail, target holds the old
// contents whole, or, when even the old file could not be put back, the
// status names the files that hold the new and the old contents; the
// temporary is removed only when target holds one or the other. A backup
// is taken for stale only while target exists, and a temporary is not
// while such a backup stands in target's place. A step refused with access
// denied (a file being deleted, or scanned) is tried again the same way,
// unless target has been marked read-only meanwhile: that is told at once.
// Paths longer than MAX_PATH work (the "\\?\" form).
//
// A file written as Listing::hidden stays out of the user's folder views: on
// POSIX its name's leading dot does that, on Windows FILE_ATTRIBUTE_HIDDEN,
// which the temporary has from its creation, so the file is never seen
// plain, and which a replaced file that lacked it is given after the
// replace. A visible file is never made hidden (a replaced one keeps what
// attributes it had).
enum class Listing { visible, hidden };
FileStatus replace_whole_file(const std::filesystem::path& path, std::string_view contents,
                              Listing listing = Listing::visible);

// A file moved aside under a name the user can see and open.
struct KeptFile {
  FileStatus status;             // ok when the file was moved
  std::filesystem::path from;    // where it was (the file a link ended at)
  std::filesystem::path kept;    // where it is now
};

// Moves the file at path (the file it ends at, when path is a symbolic link)
// to a new name in the same folder: its stem, "-", word (UTF-8), "-", six
// letters or digits, and its extension, as in "信息-原内容-a1B2c3.ini".
// Nothing is replaced. Refused, with the file where it was, as
// replace_whole_file refuses: not a regular file, a read-only file.
KeptFile keep_beside(const std::filesystem::path& path, std::string_view word);
// Moves a kept file back to where it was, unless something stands there
// now; true when it is back.
bool put_back(const KeptFile& kept);

// A replace that was cut off (the process killed, the power gone) between
// moving the old file aside and the new one into its place leaves no file
// at path, and the old contents in a backup beside it (Windows only; a
// rename on POSIX leaves one or the other). When path is missing and such a
// backup is there, the newest backup is moved back to path, and each
// temporary left beside it, which may hold newer contents, is moved to a
// name the user can see ("信息-新内容-a1B2c3.ini") instead of being taken
// for stale. Nothing happens while path exists, and no backup is deleted.
struct RecoveredFile {
  std::filesystem::path restored_from;                 // the backup now at path; empty: none
  std::vector<std::filesystem::path> newer_contents_in;  // kept temporaries
  bool restored() const { return !restored_from.empty(); }
};
RecoveredFile recover_interrupted_replace(const std::filesystem::path& path);

#ifdef _WIN32
// For tests only: each step that puts a file in place asks this hook first.
// A step is ReplaceFileW (from is the new file, to the old one, backup the
// backup name) or MoveFileExW (from, to). The hook may do to the files what
// the failing call would, and returns the error the step then fails with;
// nothing lets the system's call run. An empty hook removes it.
enum class PlaceStep { replace, move };
using PlaceHook = std::function<std::optional<unsigned long>(PlaceStep step, const std::filesystem::path& from,
                                                             const std::filesystem::path& to,
                                                             const std::filesystem::path& backup)>;
void set_place_hook(PlaceHook hook);
#endif

// Creates folder and every missing folder above it, each new one accessible
// by its owner only (on Windows: a protected access control list granting
// the current user alone full control); folders that exist are left as they are. ok when folder
// exists as a folder afterwards.
FileStatus create_private_folders(const std::filesystem::path& folder);

// Whether this process may create a new file in folder, as far as the system
// tells without creating one (permissions, read-only attributes, a read-only
// disk); on Windows, where only the system can weigh the access control
// lists, by making a file there that is deleted at once. false when folder
// does not exist.
bool folder_writable(const std::filesystem::path& folder);

// The directory of the running program's executable file; empty when the
// system cannot tell.
std::filesystem::path program_directory();

// The folder for this program's files in the user's own data folder, which
// need not exist yet: $XDG_DATA_HOME/lanqilu when XDG_DATA_HOME is set to an
// absolute path, otherwise ~/.local/share/lanqilu (POSIX); %APPDATA%\岚栖录
// (Windows). Empty when the system names no such place.
std::filesystem::path user_data_directory();
