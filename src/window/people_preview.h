// What the 填入名单 dialog shows before people read from a paste or a dropped
// file are filled in, and what the user chose there. The logic builds the
// preview; each window shows it (Qt: a table; Win32: a report list view with
// check boxes) and recomputes the rows' group column and notes with
// preview_rows() whenever a tick changes, so both builds say the same.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "text/text.h"

struct PreviewPerson {
  Text name, id, phone;  // as they will be filled: whole, every digit
  // Notes that do not depend on the group: the number checks' reasons,
  // "号码已规范：138-0013-8000 → 13800138000", "与下一行合并", each one entry.
  std::vector<Text> notes;
  // Off for a person the reader is unsure of (no name, or neither an ID nor
  // a phone): the row starts unticked, so filling it is the user's choice.
  bool start_ticked = true;
};

// What a record group holds, each box's text.
struct HeldPerson {
  Text name, id, phone;
};

// Whether two sets of boxes hold the same person: the same ID; where either
// lacks an ID, the same name (not empty) and the same phone. A phone alone
// is no person: the phone setters put one number into many groups.
bool same_person(const Text& name_a, const Text& id_a, const Text& phone_a, const Text& name_b, const Text& id_b,
                 const Text& phone_b);

struct PeoplePreview {
  int first_group = 1;  // the group the paste went into (1..25)
  std::vector<PreviewPerson> people;
  // What each group 1..25 holds now, index 0 for 第一组: the name, or for a
  // group with an ID or a phone and no name, that number; empty for an
  // empty group. Gives "将替换：张三" (unless the row is that same 张三) and
  // the offer to clear later groups.
  std::vector<Text> groups_now;
  // Each line passed over, ready to show: "第3行「性别」：表头".
  std::vector<Text> passed_lines;
  // The three boxes of each group 1..25, index 0 for 第一组: who of this
  // paste some group outside the filled block holds already.
  std::vector<HeldPerson> groups_held;
};

// A row as the dialog shows it for the present ticks.
struct PreviewRow {
  Text group;     // "第三组"; empty for an unticked row
  Text note;      // the person's notes, then "将替换：张三" or "超出第二十五组", joined by "；"
  bool beyond_last = false;  // past 第二十五组: shown greyed, never filled
};

// The rows for these ticks (one per person; a missing tick counts as on):
// ticked rows take groups from first_group on, in order, so that unticking a
// row moves the later ones up one group.
std::vector<PreviewRow> preview_rows(const PeoplePreview& preview, const std::vector<bool>& ticked);

// The group right after the ticked rows, when it or a group after it still
// holds something (0 otherwise: the clear tick is hidden), and the caption
// of the tick that offers to empty them: "同时清空第九组到第二十五组".
int clear_from_group(const PeoplePreview& preview, const std::vector<bool>& ticked);
Text clear_later_caption(const PeoplePreview& preview, const std::vector<bool>& ticked);

// A group outside the block the ticked rows fill that holds a ticked person
// of this paste: filled as it stands, that person would be in two groups.
struct DuplicateGroup {
  int group = 0;            // the group that holds the person already
  std::size_t person = 0;   // the row of this paste
  int filled_group = 0;     // where that row goes now
};
std::vector<DuplicateGroup> duplicate_groups(const PeoplePreview& preview, const std::vector<bool>& ticked);
// The tick that offers to empty them, naming each group and person:
// "同时清空第十组（张浩然，本次填入第九组）"; empty when there are none.
Text clear_duplicates_caption(const PeoplePreview& preview, const std::vector<bool>& ticked);

// The line above the rows and the caption above the lines passed over, the
// same words in both windows.
Text preview_summary(const PeoplePreview& preview);
Text passed_lines_caption(const PeoplePreview& preview);

// The dialog's answer: 填入 with the ticks and the clear tick, or nothing
// for 取消 (Esc, the close box).
struct PreviewChoice {
  std::vector<bool> ticked;  // one per person
  bool clear_later = false;
  // Empty the groups of duplicate_groups(): on unless the user turned it off.
  bool clear_duplicates = true;
};

// The group each ticked person goes to (0 for unticked or beyond 第二十五组).
std::vector<int> preview_groups(const PeoplePreview& preview, const std::vector<bool>& ticked);
