#include "app/people.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <optional>
#include <system_error>
#include <utility>

#include "records/file_io.h"
#include "records/profile.h"
#include "text/codepage.h"
#include "app/number_checks.h"
#include "window/record_groups.h"

namespace {

Text caption() { return utf8_to_text("填入名单"); }

// The cells of a line of a table or a CSV file: split at tabs, or, on a
// line without one, at the commas outside quotes (a quoted cell loses its
// quotes, a doubled quote stands for one).
std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells(1);
  if (line.find('\t') != std::string::npos) {
    for (char c : line) {
      if (c == '\t') cells.emplace_back();
      else cells.back() += c;
    }
    return cells;
  }
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
      cells.back() += '"';
      ++i;
    } else if (c == '"' && (quoted || cells.back().empty())) {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

// A passed-over line as the dialog lists it: its cells parted by two
// blanks, empty cells left out, at most 30 characters.
std::string shortened(const std::string& line) {
  std::string utf8;
  for (std::string cell : cells_of(line)) {
    while (cell.starts_with(" ")) cell.erase(0, 1);
    while (cell.ends_with(" ")) cell.pop_back();
    if (cell.empty()) continue;
    if (!utf8.empty()) utf8 += "  ";
    utf8 += cell;
  }
  std::size_t chars = 0, i = 0;
  for (; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    if (++chars > 30) return utf8.substr(0, i) + "…";
  }
  return utf8;
}

// "与下一行合并", "与下两行合并": a person written over several lines.
std::string joined_note(int lines_below) {
  return "与下" + (lines_below == 2 ? std::string("两") : chinese_numeral(lines_below)) + "行合并";
}

const char kUseClipboardInstead[] = "请在表格程序中选中这些行，复制后粘贴到姓名框。";

template <class Char>
bool has_extension(const std::basic_string<Char>& ext, const char* wanted) {
  std::size_t i = 0;
  for (; i < ext.size() && wanted[i] != '\0'; ++i) {
    Char ch = ext[i];
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<Char>(ch - 'A' + 'a');
    if (ch != static_cast<Char>(wanted[i])) return false;
  }
  return i == ext.size() && wanted[i] == '\0';
}

bool readable_kind(const std::filesystem::path& file) {
  const auto ext = file.extension().native();
  return has_extension(ext, ".txt") || has_extension(ext, ".csv") || has_extension(ext, ".tsv");
}

}  // namespace

PeoplePreview make_people_preview(const Window& window, int first_group, const PeopleReading& reading,
                                  const DateTime& today) {
  PeoplePreview preview;
  preview.first_group = std::clamp(first_group, 1, kGroupCount);
  // The notes' words, converted once for a paste of thousands.
  static const Text kRewritten = utf8_to_text("号码已规范："), kArrow = utf8_to_text(" → "),
                    kSpare = utf8_to_text("备用手机："), kUnfilled = utf8_to_text("未填入："),
                    kOpen = utf8_to_text("（"), kClose = utf8_to_text("）");
  preview.people.reserve(reading.people.size());
  for (const Person& p : reading.people) {
    PreviewPerson row{p.name, p.id, p.phone, {}};
    // The checks of the boxes the person goes to, as the boxes will mark them.
    for (const auto& [key, text] : {std::pair{kFieldKeys[0], &p.name}, std::pair{kFieldKeys[1], &p.id},
                                    std::pair{kFieldKeys[2], &p.phone}}) {
      if (const Text problem = edit_box_problem(edit_box_name(1, key), *text, today); !problem.empty())
        row.notes.push_back(problem);
    }
    if (p.id_lost) row.notes.push_back(utf8_to_text("身份证号已被表格程序改成数字，请把身份证列设为文本后重新复制"));
    for (const RewrittenNumber& n : p.rewritten)
      row.notes.push_back(kRewritten + n.written + kArrow + n.filled);
    if (p.joined()) row.notes.push_back(utf8_to_text(joined_note(p.last_line - p.first_line)));
    // Nothing read is dropped unsaid: numbers that went into no box.
    for (const UnfilledNumber& n : p.unfilled)
      row.notes.push_back(n.spare_mobile ? kSpare + n.digits : kUnfilled + n.digits + kOpen + n.kind + kClose);
    // A person the reader is unsure of is the user's to tick.
    if (p.name.empty()) row.notes.push_back(utf8_to_text("没有读到姓名"));
    if (p.id.empty() && p.phone.empty())
      row.notes.push_back(utf8_to_text("没有读到身份证号和手机号"));
    // Filled, it empties the group's phone box: said, so no one expects the old phone to stay.
    else if (p.phone.empty())
      row.notes.push_back(utf8_to_text("没有手机号"));
    row.start_ticked = !p.name.empty() && (!p.id.empty() || !p.phone.empty());
    preview.people.push_back(std::move(row));
  }
  for (int g = 1; g <= kGroupCount; ++g) {
    HeldPerson held{window.edit_text(edit_box_name(g, kFieldKeys[0])), window.edit_text(edit_box_name(g, kFieldKeys[1])),
                    window.edit_text(edit_box_name(g, kFieldKeys[2]))};
    preview.groups_now.push_back(!held.name.empty() ? held.name : !held.id.empty() ? held.id : held.phone);
    preview.groups_held.push_back(std::move(held));
  }
  for (const PassedLine& line : reading.passed) {
    std::string shown = "第" + std::to_string(line.line) + "行";
    const std::string text = text_to_utf8(line.text);
    if (const std::string cells = shortened(text); !cells.empty()) shown += "「" + cells + "」";
    preview.passed_lines.push_back(utf8_to_text(shown + "：") + pass_reason_text(line.reason));
  }
  return preview;
}

bool fill_people(Window& window, int first_group, const PeopleReading& reading) {
  if (reading.people.empty()) return false;
  const PeoplePreview preview = make_people_preview(window, first_group, reading, local_today());
  const std::optional<PreviewChoice> choice = window.preview_people(preview);
  if (!choice) return true;
  const std::vector<int> groups = preview_groups(preview, choice->ticked);
  const int clear_from = choice->clear_later ? clear_from_group(preview, choice->ticked) : 0;
  std::vector<DuplicateGroup> duplicates;
  if (choice->clear_duplicates) duplicates = duplicate_groups(preview, choice->ticked);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i] == 0) continue;
    const PreviewPerson& p = preview.people[i];
    window.set_edit_text(edit_box_name(groups[i], kFieldKeys[0]), p.name);
    window.set_edit_text(edit_box_name(groups[i], kFieldKeys[1]), p.id);
    window.set_edit_text(edit_box_name(groups[i], kFieldKeys[2]), p.phone);
  }
  for (int g = clear_from; g >= 1 && g <= kGroupCount; ++g)
    for (std::string_view key : kFieldKeys) window.set_edit_text(edit_box_name(g, key), {});
  // Each person once: the other group that held someone of this paste empties.
  for (const DuplicateGroup& d : duplicates)
    for (std::string_view key : kFieldKeys) window.set_edit_text(edit_box_name(d.group, key), {});
  return true;
}

int record_box_group(std::string_view box) {
  for (int g = 1; g <= kGroupCount; ++g)
    for (std::string_view key : kFieldKeys)
      if (box == edit_box_name(g, key)) return g;
  return 0;
}

bool paste_people(Window& window, std::string_view box, const Text& pasted) {
  const int group = record_box_group(box);
  if (group == 0 || !looks_like_people(pasted)) return false;
  return fill_people(window, group, read_people(pasted));
}

void drop_people_file(Window& window, const std::filesystem::path& file, int group) {
  const auto refuse = [&](const std::string& why) { window.show_message_box(utf8_to_text(why + kUseClipboardInstead), caption()); };
  if (!readable_kind(file)) {
    refuse("只能读入 .txt、.csv 或 .tsv 文本文件。");
    return;
  }
  const std::string too_large = "这个文件大于 1 MB，不像一份名单，没有读入。";
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (!error && size > kMaxPeopleFileBytes) {
    refuse(too_large);
    return;
  }
  FileContents contents = read_whole_file(file);
  if (contents.status.problem == FileProblem::too_large || contents.bytes.size() > kMaxPeopleFileBytes) {
    refuse(too_large);
    return;
  }
  if (!contents.status.ok()) {
    window.show_message_box(utf8_to_text("无法读取这个文件。"), caption());
    return;
  }
  Text text = profile_file_text(std::move(contents.bytes));
  std::erase(text, '\0');  // Text holds none; a stray zero byte is no character of a name
  const PeopleReading reading = read_people(text);
  if (!fill_people(window, group == 0 ? 1 : group, reading))
    window.show_message_box(utf8_to_text("文件中没有读到人员：每行一人，写姓名、身份证号和手机号。"), caption());
}
