#include "records/records.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window/record_groups.h"
#include "records/file_io.h"
#include "records/profile.h"
#include "text/codepage.h"

namespace {

// Section names, keys and flag values as they stand in the file: GBK text.
// A group's section is named like its group box's title.
struct FileNames {
  std::array<Text, kGroupCount> group_sections;
  std::array<Text, 3> field_keys;
  Text config_section;
  Text remember_key;
  Text true_text;
  Text false_text;
};

const FileNames& file_names() {
  static const FileNames names = [] {
    FileNames n;
    for (int group = 1; group <= kGroupCount; ++group)
      n.group_sections[group - 1] = utf8_to_text(group_title(group));
    for (int field = 0; field < 3; ++field) n.field_keys[field] = utf8_to_text(kFieldKeys[field]);
    n.config_section = utf8_to_text("配置");
    n.remember_key = utf8_to_text("记住配置");
    n.true_text = utf8_to_text("真");
    n.false_text = utf8_to_text("假");
    return n;
  }();
  return names;
}

constexpr const char* kRememberBox = "选择框_记住配置";

std::string path_utf8(const std::filesystem::path& path) {
  const std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

std::string reason_words(const FileStatus& status) {
  switch (status.problem) {
    case FileProblem::none: return "没有错误";
    case FileProblem::missing: return "文件不存在";
    case FileProblem::read_only_file: return "文件是只读的";
    case FileProblem::read_only_folder: return "文件所在的文件夹不允许写入";
    case FileProblem::read_only_disk: return "文件所在的磁盘是只读的";
    case FileProblem::no_permission: return "没有访问权限";
    case FileProblem::no_space: return "磁盘空间不足";
    case FileProblem::size_limit: return "文件大小超出了系统的限制";
    case FileProblem::too_large:
      return "文件太大（超过 " + std::to_string(kMaxRecordFileBytes >> 20) + " MB），不是本程序的信息文件";
    case FileProblem::not_a_file: return "这个位置上不是普通文件（而是文件夹或设备等）";
    case FileProblem::no_folder: return "文件所在的文件夹不存在";
    case FileProblem::in_use: return "文件正被别的程序使用";
    case FileProblem::io_error: return "磁盘读写出错";
    case FileProblem::other: break;
  }
  return "系统错误（错误码 " + std::to_string(status.system_code) + "）";
}

// What failed, on which file, and why; and, when a failed replace could not
// put the old file back, where the new and the old contents are.
void tell(Window& window, std::string_view what_failed, const std::filesystem::path& file,
          std::string_view reason, const FileStatus& status, std::string_view after = {}) {
  std::string text = std::string(what_failed) + "\n" + path_utf8(file) + "\n原因：" + std::string(reason) + "。";
  if (!status.new_contents_in.empty())
    text += "\n这次保存的内容留在了：\n" + path_utf8(status.new_contents_in);
  if (!status.old_contents_in.empty()) text += "\n原来的内容留在了：\n" + path_utf8(status.old_contents_in);
  if (!after.empty()) text += "\n" + std::string(after);
  window.show_message_box(utf8_to_text(text), utf8_to_text("错误："));
}

void tell(Window& window, std::string_view what_failed, const std::filesystem::path& file,
          const FileStatus& status) {
  tell(window, what_failed, file, reason_words(status), status);
}

// Good news that the user must still hear: where a file went.
void inform(Window& window, const std::string& text) {
  window.show_message_box(utf8_to_text(text), utf8_to_text("提示："));
}

constexpr std::string_view kSaveFailed = "保存配置失败，无法写入文件：";
constexpr std::string_view kLoadFailed = "读取配置失败，无法读取文件：";
constexpr std::string_view kNotRecognised = "读取配置失败，无法识别文件：";
constexpr std::string_view kFlagNotRead = "“记住配置”的选择没有保存，无法读取文件：";
constexpr std::string_view kFlagNotRecognised = "“记住配置”的选择没有保存，无法识别文件：";
constexpr std::string_view kFlagNotWritten = "“记住配置”的选择没有保存，无法写入文件：";
constexpr std::string_view kNotRecords =
    "文件里没有本程序认得的分组或配置，可能不是本程序的信息文件，或是用本程序不认识的编码保存的";
constexpr std::string_view kKeptOnSave = "各组的内容没有改动。文件也没有改动；保存配置时，它会先改名留在原处，不会被覆盖。";
constexpr std::string_view kFlagKeptOnSave = "文件没有改动；保存配置时，它会先改名留在原处，再写入新的信息文件。";

FileStatus write_record_file(const RecordFilePlace& place, std::string_view contents,
                             Listing listing = Listing::visible) {
  if (place.create_folder) {
    const FileStatus folder = create_private_folders(place.file.parent_path());
    if (!folder.ok()) return folder;
  }
  return replace_whole_file(place.file, contents, listing);
}

// The record file as GBK text, whatever encoding an editor saved it in: every
// reader goes through here, so a file from Notepad never loads as empty or as
// garbled names that the next save would write back for good.
FileContents read_record_text(const std::filesystem::path& file) {
  FileContents contents = read_whole_file(file);
  contents.bytes = profile_file_text(std::move(contents.bytes));
  return contents;
}

bool unreadable(const FileContents& contents) {
  return !contents.status.ok() && contents.status.problem != FileProblem::missing;
}

// A file that is there and holds something, but no group or 配置 section:
// another file, or one in an encoding this program does not know. Loading
// it as empty and saving over it would lose it unseen.
bool not_records(const FileContents& contents) {
  if (!contents.status.ok() ||
      contents.bytes.find_first_not_of(std::string_view(" \t\r\n", 4)) == std::string::npos)
    return false;
  const FileNames& names = file_names();
  std::vector<Text> sections(names.group_sections.begin(), names.group_sections.end());
  sections.push_back(names.config_section);
  return !profile_has_any_section(contents.bytes, sections);
}

// Tells why a file that is there could not be loaded; false when it can be.
bool told_unloadable(Window& window, const std::filesystem::path& file, const FileContents& contents) {
  if (unreadable(contents)) {
    tell(window, kLoadFailed, file, reason_words(contents.status), contents.status, "各组的内容没有改动。");
    return true;
  }
  if (not_records(contents)) {
    tell(window, kNotRecognised, file, kNotRecords, {}, kKeptOnSave);
    return true;
  }
  return false;
}

// A save cut off on Windows may have left the old file only in its backup:
// it is put back before anything reads the place, and the user hears of it.
void recover(Window& window, const std::filesystem::path& file) {
  const RecoveredFile recovered = recover_interrupted_replace(file);
  if (!recovered.restored()) return;
  std::string text = "上次保存配置没有做完（程序被中断或断电），信息文件不见了，已用它的备份恢复：\n" + path_utf8(file) +
                     "\n备份原来的名字：\n" + path_utf8(recovered.restored_from);
  for (const std::filesystem::path& newer : recovered.newer_contents_in)
    text += "\n那次保存的新内容没有写进信息文件，留在了：\n" + path_utf8(newer);
  inform(window, text);
}

// The 75 group fields in file order: group 1 to 25, then 姓名, 身份证, 手机号.
std::vector<ProfileQuery> group_queries() {
  const FileNames& names = file_names();
  std::vector<ProfileQuery> queries;
  queries.reserve(kGroupCount * 3 + 1);
  for (int group = 1; group <= kGroupCount; ++group)
    for (int field = 0; field < 3; ++field)
      queries.push_back({names.group_sections[group - 1], names.field_keys[field]});
  return queries;
}

// answers[0..74] are the group fields in the order of group_queries().
void fill_edit_boxes(Window& window, const std::vector<std::optional<Text>>& answers) {
  std::size_t i = 0;
  for (int group = 1; group <= kGroupCount; ++group)
    for (int field = 0; field < 3; ++field)
      window.set_edit_text(edit_box_name(group, kFieldKeys[field]), answers[i++].value_or(Text{}));
}

// The 25 group sections in group order, each with its three keys.
std::string groups_file_text(const RecordTexts& texts) {
  const FileNames& names = file_names();
  std::string out;
  out.reserve(kGroupCount * 64);
  for (int group = 1; group <= kGroupCount; ++group) {
    profile_append_section(out, names.group_sections[group - 1]);
    for (int field = 0; field < 3; ++field)
      profile_append_key(out, names.field_keys[field], texts[record_box_index(group, field)]);
  }
  return out;
}

}  // namespace

RecordFilePlace choose_record_file_place(const std::filesystem::path& program_dir,
                                         const std::filesystem::path& data_dir) {
  const std::filesystem::path name(u8"信息.ini");
  if (program_dir.empty()) return data_dir.empty() ? RecordFilePlace{} : RecordFilePlace{data_dir / name, true};
  const std::filesystem::path beside = program_dir / name;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(beside, ec)) || folder_writable(program_dir) ||
      data_dir.empty())
    return {beside};
  return {data_dir / name, true};
}

const RecordFilePlace& record_file_place() {
  static const RecordFilePlace place = choose_record_file_place(program_directory(), user_data_directory());
  return place;
}

Text record_file_path() { return utf8_to_text(path_utf8(record_file_place().file)); }

bool load_records(Window& window) { return load_records(window, record_file_place()); }
bool save_records(Window& window) { return save_records(window, record_file_place()); }
void store_remember_flag(Window& window) { store_remember_flag(window, record_file_place()); }
void load_if_remembered(Window& window) { load_if_remembered(window, record_file_place()); }

bool is_true_text(const Text& text) { return text == file_names().true_text; }

bool load_records(Window& window, const RecordFilePlace& place) {
  // One read and one parse for all 75 fields. A missing file empties every
  // box; one that is there but cannot be read as records must not wipe what
  // the user sees.
  recover(window, place.file);
  const FileContents contents = read_record_text(place.file);
  if (told_unloadable(window, place.file, contents)) return false;
  fill_edit_boxes(window, profile_read_all(contents.bytes, group_queries()));
  return true;
}

bool save_records(Window& window, const RecordFilePlace& place) {
  // The new file is built whole and replaces the old one in one step, so a
  // failure at any point leaves the old file as it was. It holds the 25 groups
  // and then the 配置 section of the old file, if it has one: the remembered
  // choice is the user's and a save must not undo it.
  const FileNames& names = file_names();
  std::string out = groups_file_text(record_box_texts(window));
  const FileContents old = read_record_text(place.file);
  const bool foreign = not_records(old);
  if (!foreign && !unreadable(old)) {
    const std::string_view kept = profile_section_text(old.bytes, names.config_section);
    if (!kept.empty()) {
      out += kept;
      if (out.back() != '\n') out += "\r\n";
    }
    const FileStatus status = write_record_file(place, out);
    if (!status.ok()) tell(window, kSaveFailed, place.file, status);
    return status.ok();
  }
  // A file this program could not read is never replaced: it is kept beside
  // the new one under a name the user sees.
  const KeptFile kept = keep_beside(place.file, "原内容");
  if (!kept.status.ok()) {
    tell(window, kSaveFailed, place.file, kept.status);
    return false;
  }
  FileStatus status = write_record_file(place, out);
  if (!status.ok()) {
    if (!put_back(kept)) status.old_contents_in = kept.kept;
    tell(window, kSaveFailed, place.file, status);
    return false;
  }
  const std::string why = foreign ? std::string(kNotRecords) : reason_words(old.status);
  inform(window, "配置已保存到：\n" + path_utf8(place.file) + "\n原来的文件本程序读不了（" + why +
                     "），没有覆盖它，已改名留在：\n" + path_utf8(kept.kept));
  return true;
}

void store_remember_flag(Window& window, const RecordFilePlace& place) {
  const FileNames& names = file_names();
  const FileContents old = read_record_text(place.file);
  // A file that exists but cannot be read as records is left alone rather
  // than replaced by one that holds the flag only; a save keeps it aside.
  if (unreadable(old))
    return tell(window, kFlagNotRead, place.file, reason_words(old.status), old.status, kFlagKeptOnSave);
  if (not_records(old)) return tell(window, kFlagNotRecognised, place.file, kNotRecords, {}, kFlagKeptOnSave);
  const Text& flag = window.check_box_ticked(kRememberBox) ? names.true_text : names.false_text;
  const FileStatus status =
      write_record_file(place, profile_write(old.bytes, names.config_section, names.remember_key, flag));
  if (!status.ok()) tell(window, kFlagNotWritten, place.file, status);
}

void load_if_remembered(Window& window, const RecordFilePlace& place) {
  const FileNames& names = file_names();
  recover(window, place.file);
  const FileContents contents = read_record_text(place.file);
  // A file that cannot be read as records is told; the flag it may hold is
  // unknown, so the box stays unticked and the boxes empty.
  if (told_unloadable(window, place.file, contents)) return;
  // The flag defaults to true when the file, the section or the key is missing.
  // One pass reads the flag and the groups it may ask for.
  std::vector<ProfileQuery> queries = group_queries();
  queries.push_back({names.config_section, names.remember_key});
  const std::vector<std::optional<Text>> answers = profile_read_all(contents.bytes, queries);
  if (!is_true_text(answers.back().value_or(names.true_text))) return;
  window.set_check_box_ticked(kRememberBox, true);  // not a click: nothing is written
  fill_edit_boxes(window, answers);
}

RecordTexts record_box_texts(const Window& window) {
  RecordTexts texts;
  for (int group = 1; group <= kGroupCount; ++group)
    for (int field = 0; field < 3; ++field)
      texts[record_box_index(group, field)] = window.edit_text(edit_box_name(group, kFieldKeys[field]));
  return texts;
}

std::filesystem::path unsaved_copy_path(const RecordFilePlace& place) {
  std::filesystem::path name = place.file.filename();
  return place.file.parent_path() / (u8"." + name.u8string() + u8".unsaved");
}

FileStatus write_unsaved_copy(const RecordFilePlace& place, const RecordTexts& texts) {
  // Hidden: a stray file beside the program while typing is unsaved would
  // only puzzle the user, and it holds ID card numbers.
  return write_record_file(RecordFilePlace(unsaved_copy_path(place), place.create_folder), groups_file_text(texts),
                           Listing::hidden);
}

UnsavedCopy read_unsaved_copy(const RecordFilePlace& place) {
  UnsavedCopy copy;
  const FileContents contents = read_record_text(unsaved_copy_path(place));
  copy.status = contents.status;
  if (!contents.status.ok()) return copy;
  const std::vector<std::optional<Text>> answers = profile_read_all(contents.bytes, group_queries());
  RecordTexts texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!answers[i]) return copy;
    texts[i] = *answers[i];
  }
  copy.texts = std::move(texts);
  return copy;
}

bool remove_unsaved_copy(const RecordFilePlace& place) {
  std::error_code ec;
  std::filesystem::remove(unsaved_copy_path(place), ec);
  return !std::filesystem::exists(std::filesystem::symlink_status(unsaved_copy_path(place), ec));
}

void tell_unsaved_copy_failed(Window& window, const RecordFilePlace& place, const FileStatus& status) {
  tell(window, "未保存的修改无法备份，无法写入文件：", unsaved_copy_path(place), status);
}
