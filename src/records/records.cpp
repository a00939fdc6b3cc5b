#include "records/records.h"

#include <array>
#include <optional>
#include <string>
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

std::filesystem::path record_file_location() {
  const std::filesystem::path dir = program_directory();
  if (dir.empty()) return {};
  // A UTF-8 name: a narrow literal would be read in the ANSI code page on Windows.
  return dir / u8"信息.ini";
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

}  // namespace

Text record_file_path() {
  const std::u8string utf8 = record_file_location().u8string();
  return utf8_to_text(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

void load_records(Window& window) { load_records(window, record_file_location()); }
void save_records(Window& window) { save_records(window, record_file_location()); }
void store_remember_flag(Window& window) { store_remember_flag(window, record_file_location()); }
void load_if_remembered(Window& window) { load_if_remembered(window, record_file_location()); }

bool is_true_text(const Text& text) { return text == file_names().true_text; }

void load_records(Window& window, const std::filesystem::path& file) {
  // One read and one parse for all 75 fields; a file that cannot be read
  // counts as missing, so every box is emptied.
  FileContents contents = read_whole_file(file);
  fill_edit_boxes(window, profile_read_all(profile_file_text(std::move(contents.bytes)), group_queries()));
}

void save_records(Window& window, const std::filesystem::path& file) {
  // The new file is built whole and replaces the old one in one step, so a
  // failure at any point leaves the old file as it was. Like a fresh file
  // written key by key, it holds the 25 groups only; the flag section goes.
  const FileNames& names = file_names();
  std::string out;
  out.reserve(kGroupCount * 64);
  for (int group = 1; group <= kGroupCount; ++group) {
    profile_append_section(out, names.group_sections[group - 1]);
    for (int field = 0; field < 3; ++field)
      profile_append_key(out, names.field_keys[field],
                         window.edit_text(edit_box_name(group, kFieldKeys[field])));
  }
  replace_whole_file(file, out);  // silent: a failed save changes nothing
}

void store_remember_flag(Window& window, const std::filesystem::path& file) {
  const FileNames& names = file_names();
  FileContents old = read_whole_file(file);
  // A file that exists but cannot be read is left alone rather than replaced
  // by one that holds the flag only.
  if (old.status == FileReadStatus::failed) return;
  const Text& flag = window.check_box_ticked(kRememberBox) ? names.true_text : names.false_text;
  // A file with a byte-order mark is written back as GBK text, like every save.
  replace_whole_file(file, profile_write(profile_file_text(std::move(old.bytes)), names.config_section, names.remember_key, flag));
}

void load_if_remembered(Window& window, const std::filesystem::path& file) {
  const FileNames& names = file_names();
  FileContents contents = read_whole_file(file);
  // The flag defaults to true when the file, the section or the key is missing.
  // One pass reads the flag and the groups it may ask for.
  std::vector<ProfileQuery> queries = group_queries();
  queries.push_back({names.config_section, names.remember_key});
  const std::vector<std::optional<Text>> answers = profile_read_all(profile_file_text(std::move(contents.bytes)), queries);
  if (!is_true_text(answers.back().value_or(names.true_text))) return;
  window.set_check_box_ticked(kRememberBox, true);  // not a click: nothing is written
  fill_edit_boxes(window, answers);
}
