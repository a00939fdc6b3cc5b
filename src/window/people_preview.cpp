/*
 * Assigns the people read from a paste to record groups and derives from that what the dialog
 * displays. preview_groups holds the numbering rule; preview_rows and duplicate_groups build on
 * its result, while clear_from_group counts the ticks itself and must stay in step with it. The
 * caption functions turn these results into text. Nothing is kept between calls, so each tick
 * change can simply recompute everything.
 */
#include "window/people_preview.h"

#include <algorithm>
#include <string>

#include "text/codepage.h"
#include "window/record_groups.h"

namespace {

// The size test comes first, so a short or empty vector is never read past its end.
bool is_ticked(const std::vector<bool>& ticked, std::size_t row) { return row >= ticked.size() || ticked[row]; }

// What groups_now would hold for this person once filled: the name, else a number.
Text shown_as(const PreviewPerson& p) { return !p.name.empty() ? p.name : !p.id.empty() ? p.id : p.phone; }

// Empty notes are skipped before a separator is added: "a", "", "b" gives "a；b".
Text join_notes(const std::vector<Text>& notes) {
  Text out;
  const Text separator = utf8_to_text("；");
  for (const Text& n : notes) {
    if (n.empty()) continue;
    if (!out.empty()) out += separator;
    out += n;
  }
  return out;
}

}  // namespace

bool same_person(const Text& name_a, const Text& id_a, const Text& phone_a, const Text& name_b, const Text& id_b,
                 const Text& phone_b) {
  // Two IDs settle it alone: the same name and phone with different IDs are two people.
  if (!id_a.empty() && !id_b.empty()) return id_a == id_b;
  // Two empty phones compare equal, so here the name alone can match.
  return !name_a.empty() && name_a == name_b && phone_a == phone_b;
}

std::vector<int> preview_groups(const PeoplePreview& preview, const std::vector<bool>& ticked) {
  std::vector<int> groups(preview.people.size(), 0);
  int next = preview.first_group;
  for (std::size_t i = 0; i < preview.people.size(); ++i) {
    if (!is_ticked(ticked, i)) continue;
    // Past the last group the entry stays 0: with first_group 24 and three ticked rows the result
    // is 24, 25, 0.
    if (next <= kGroupCount) groups[i] = next;
    ++next;
  }
  return groups;
}

std::vector<PreviewRow> preview_rows(const PeoplePreview& preview, const std::vector<bool>& ticked) {
  const std::vector<int> groups = preview_groups(preview, ticked);
  std::vector<PreviewRow> rows(preview.people.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A copy, so the notes added below don't pile up in the preview on each recomputation.
    std::vector<Text> notes = preview.people[i].notes;
    if (groups[i] > 0) {
      rows[i].group = utf8_to_text(group_title(groups[i]));
      const std::size_t index = static_cast<std::size_t>(groups[i] - 1);
      // The same person pasted again replaces no one.
      if (index < preview.groups_now.size() && !preview.groups_now[index].empty() &&
          preview.groups_now[index] != shown_as(preview.people[i]))
        notes.push_back(utf8_to_text("将替换：") + preview.groups_now[index]);
    } else if (is_ticked(ticked, i)) {
      // Group 0 also stands for an unticked row, so the tick is what tells the two apart.
      rows[i].beyond_last = true;
      notes.push_back(utf8_to_text("超出第二十五组"));
    }
    rows[i].note = join_notes(notes);
  }
  return rows;
}

int clear_from_group(const PeoplePreview& preview, const std::vector<bool>& ticked) {
  int count = 0;
  for (std::size_t i = 0; i < preview.people.size(); ++i) count += is_ticked(ticked, i) ? 1 : 0;
  // With first_group 3 and four ticked rows, groups 3 to 6 are filled and from is 7. Above
  // kGroupCount the loop doesn't run and the result is 0.
  const int from = preview.first_group + count;
  for (int g = from; g <= kGroupCount; ++g) {
    const std::size_t index = static_cast<std::size_t>(g - 1);
    // Returns from, not g: the range to clear starts right after the block even if its first
    // groups are empty.
    if (index < preview.groups_now.size() && !preview.groups_now[index].empty()) return from;
  }
  return 0;
}

Text preview_summary(const PeoplePreview& preview) {
  return utf8_to_text("读到 " + std::to_string(preview.people.size()) + " 人，勾选的人从" +
                      group_title(std::clamp(preview.first_group, 1, kGroupCount)) +
                      "起依次填入；取消勾选的人不填入，其后的人前移一组（空格键勾选或取消当前行）。");
}

Text passed_lines_caption(const PeoplePreview& preview) {
  if (preview.passed_lines.empty()) return utf8_to_text("没有略过的行。");
  return utf8_to_text("没有读入的行（" + std::to_string(preview.passed_lines.size()) + " 行）：");
}

Text clear_later_caption(const PeoplePreview& preview, const std::vector<bool>& ticked) {
  const int from = clear_from_group(preview, ticked);
  if (from == 0) return {};
  return utf8_to_text("同时清空" + (from == kGroupCount ? group_title(from) : group_title(from) + "到第二十五组"));
}

std::vector<DuplicateGroup> duplicate_groups(const PeoplePreview& preview, const std::vector<bool>& ticked) {
  const std::vector<int> groups = preview_groups(preview, ticked);
  // Ticked rows take consecutive groups, so the two ends describe the whole block.
  int first = 0, last = 0;  // the block the ticked rows fill
  for (int g : groups) {
    if (g == 0) continue;
    if (first == 0) first = g;
    last = g;
  }
  std::vector<DuplicateGroup> found;
  if (first == 0) return found;
  for (int g = 1; g <= kGroupCount && static_cast<std::size_t>(g) <= preview.groups_held.size(); ++g) {
    if (g >= first && g <= last) continue;
    const HeldPerson& held = preview.groups_held[static_cast<std::size_t>(g - 1)];
    for (std::size_t i = 0; i < groups.size(); ++i) {
      const PreviewPerson& p = preview.people[i];
      if (groups[i] != 0 && same_person(p.name, p.id, p.phone, held.name, held.id, held.phone)) {
        found.push_back({g, i, groups[i]});
        // One entry per holding group, for the first matching row; a person held in two groups
        // still gives two entries.
        break;
      }
    }
  }
  return found;
}

Text clear_duplicates_caption(const PeoplePreview& preview, const std::vector<bool>& ticked) {
  const std::vector<DuplicateGroup> found = duplicate_groups(preview, ticked);
  if (found.empty()) return {};
  Text caption = utf8_to_text("同时清空");
  for (std::size_t k = 0; k < found.size(); ++k) {
    const DuplicateGroup& d = found[k];
    if (k > 0) caption += utf8_to_text("、");
    caption += utf8_to_text(group_title(d.group) + "（") + shown_as(preview.people[d.person]) +
               utf8_to_text("，本次填入" + group_title(d.filled_group) + "）");
  }
  return caption;
}
