// The record file 信息.ini and the remembered flag.
#pragma once

#include <array>
#include <filesystem>
#include <optional>

#include "records/file_io.h"
#include "window/record_groups.h"
#include "window/window.h"
#include "text/text.h"

// Where the record file is, and whether its folder is made on the first write.
struct RecordFilePlace {
  RecordFilePlace(std::filesystem::path file_path = {}, bool create = false)
      : file(std::move(file_path)), create_folder(create) {}
  std::filesystem::path file;
  bool create_folder = false;  // made owner-only, with any missing folder above it
};

// Beside the program when a 信息.ini is already there (of any kind, even one
// that cannot be read or written) or the program's folder can be written;
// otherwise, and only then, in the user's data folder, made on the first
// write. With no data folder known, beside the program all the same.
RecordFilePlace choose_record_file_place(const std::filesystem::path& program_dir,
                                         const std::filesystem::path& data_dir);

// The place chosen for this run, on first use (at start) from the program's
// folder and the user's data folder; load, save and the flag all use it.
const RecordFilePlace& record_file_place();
Text record_file_path();

// Before any read: a record file missing after a save that was cut off is
// put back from its backup (Windows), and the user is told.
//
// Fills the 75 group edit boxes from the record file. A missing file empties
// them; a file that is there but cannot be read, or holds no group or 配置
// section this program recognises, is told in a message box naming it and
// the boxes keep their text. True when the boxes now hold what the file does.
bool load_records(Window& window);
// Rewrites the record file from the 75 group edit boxes, keeping the file's
// 配置 section. A failure is told in a message box; the file stays as it was.
// An old file that load_records would refuse is not replaced: it is first
// moved beside the new one as 信息-原内容-XXXXXX.ini, and the message after
// the save says so. True when the file now holds what the boxes do.
bool save_records(Window& window);

bool is_true_text(const Text& text);
// Click handler of 选择框_记住配置: the box has already changed its state.
// A failure, or a file load_records would refuse, is told in a message box;
// the file stays as it was.
void store_remember_flag(Window& window);
// Start-up step: ticks the box and loads the records unless the stored flag
// is false. A file load_records would refuse is told the same way, and the
// box stays unticked.
void load_if_remembered(Window& window);

// The same, on the record file at place (a path in the file system's own
// encoding converts to a place whose folder is not made) instead of the one
// chosen for this run.
bool load_records(Window& window, const RecordFilePlace& place);
bool save_records(Window& window, const RecordFilePlace& place);
void store_remember_flag(Window& window, const RecordFilePlace& place);
void load_if_remembered(Window& window, const RecordFilePlace& place);

// --- Unsaved changes ---------------------------------------------------------

// The texts of the 75 group edit boxes in file order: group 1 to 25, within
// each 姓名, 身份证, 手机号.
inline constexpr int kRecordBoxCount = kGroupCount * 3;
using RecordTexts = std::array<Text, kRecordBoxCount>;
RecordTexts record_box_texts(const Window& window);
// Index 0..74 of a group's field in RecordTexts.
constexpr int record_box_index(int group, int field) { return (group - 1) * 3 + field; }

// A copy of the boxes that differ from the record file, kept beside it under
// a hidden name (".信息.ini.unsaved"; on Windows also with the hidden
// attribute, as a leading dot hides nothing there) in the record file's own
// format: the 25 group sections, GBK. Written as a save writes (whole,
// owner-only).
std::filesystem::path unsaved_copy_path(const RecordFilePlace& place);
FileStatus write_unsaved_copy(const RecordFilePlace& place, const RecordTexts& texts);
struct UnsavedCopy {
  FileStatus status;  // ok, missing, or why it could not be read
  // The 75 texts when status is ok and the file holds every one of them; a
  // file that lacks any is not one this program wrote whole.
  std::optional<RecordTexts> texts;
};
UnsavedCopy read_unsaved_copy(const RecordFilePlace& place);
// False when a copy is still there afterwards.
bool remove_unsaved_copy(const RecordFilePlace& place);
// The message for a copy that could not be written, worded as a failed save's.
void tell_unsaved_copy_failed(Window& window, const RecordFilePlace& place, const FileStatus& status);
