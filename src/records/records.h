// The record file 信息.ini and the remembered flag.
#pragma once

#include <filesystem>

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
// the boxes keep their text.
void load_records(Window& window);
// Rewrites the record file from the 75 group edit boxes, keeping the file's
// 配置 section. A failure is told in a message box; the file stays as it was.
// An old file that load_records would refuse is not replaced: it is first
// moved beside the new one as 信息-原内容-XXXXXX.ini, and the message after
// the save says so.
void save_records(Window& window);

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
void load_records(Window& window, const RecordFilePlace& place);
void save_records(Window& window, const RecordFilePlace& place);
void store_remember_flag(Window& window, const RecordFilePlace& place);
void load_if_remembered(Window& window, const RecordFilePlace& place);
