// People brought in from text: rows copied from a spreadsheet, lines of a
// chat message, or a dropped .txt/.csv/.tsv file, one person a line, filled
// into the record groups after one question. Plain functions on Text and
// Window; the windows only hand over the pasted text or the dropped file.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "window/window.h"

// One person as a line gave them: each field as written (only blanks at its
// ends gone), empty when the line has none.
struct Person {
  Text name, id, phone;
  friend bool operator==(const Person&, const Person&) = default;
};

struct PeopleReading {
  std::vector<Person> people;  // in line order
  int nothing_to_fill = 0;     // lines skipped with no field (header and blank lines not counted)
  int ids_lost = 0;            // people whose ID a spreadsheet turned into a number: ID left empty
};

// Reads text line by line (CR LF, LF or CR): in each line the ID card number
// is the run of 17 digits and a digit or X (or 15 digits), the phone the run
// of 11 digits starting with 1, neither with a digit beside it; the name is
// what is left that holds a letter, without numbering ("1.", "①") and label
// words ("姓名：", "电话"). Header lines of label words only and blank lines
// are passed over. An ID in scientific form ("1.10105E+17") or with its last
// three digits zeroed and its check digit wrong is gone: the person keeps
// name and phone, the ID stays empty and is counted.
PeopleReading read_people(const Text& text);

// Whether a paste into a record box is people rather than text for the box:
// two or more lines that are not blank, or one line with a tab between two
// fields, or one line holding an ID or a phone and something more to fill.
// A single cell's own trailing line break does not make a second line.
bool looks_like_people(const Text& pasted);

// Which groups a fill from first_group takes, and what it would replace.
struct FillPlan {
  int first_group = 1;
  int count = 0;                      // people filled: groups first_group .. first_group + count - 1
  int past_last_group = 0;            // people left out beyond 第二十五组
  std::vector<int> groups_with_text;  // groups to be filled that hold text now
};
FillPlan plan_fill(const Window& window, int first_group, int people);

// The question before groups with text are replaced, and the message after a
// fill that left lines out (empty when none were).
Text fill_question(const FillPlan& plan);
Text left_out_message(const FillPlan& plan, const PeopleReading& reading);

// Fills the groups: asks first when any of them holds text (No changes
// nothing), writes all three boxes of each group (a field the line lacks
// empties its box), then tells what was left out. False when the reading
// holds nobody, and nothing happened.
bool fill_people(Window& window, int first_group, const PeopleReading& reading);

// A paste into an edit box: true when it was people and this took it; false
// leaves the paste to the box (other boxes, plain text).
bool paste_people(Window& window, std::string_view box, const Text& pasted);

// The largest file a drop reads: a list of 25 people is a few kilobytes.
inline constexpr std::uintmax_t kMaxPeopleFileBytes = 1u << 20;

// A file dropped on the window, over record group `group` (0: over none,
// which fills from 第一组). Reads .txt, .csv and .tsv files of up to 1 MB in
// the record file's encodings; anything else is refused with a message that
// says what to do instead. The file is only read.
void drop_people_file(Window& window, const std::filesystem::path& file, int group);

// The record group (1..25) of a record edit box's name, 0 for any other box.
int record_box_group(std::string_view box);
