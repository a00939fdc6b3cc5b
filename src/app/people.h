// People brought in from text: rows copied from a spreadsheet, lines of a
// chat message, or a dropped .txt/.csv/.tsv file, shown in the 填入名单
// dialog and filled into the record groups the user ticks there. Plain
// functions on Text and Window; the windows only hand over the pasted text
// or the dropped file, and show the dialog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "people/people_reading.h"
#include "text/text.h"
#include "window/people_preview.h"
#include "window/window.h"

// What the dialog shows for a reading filled from first_group: every person
// with the number checks' reasons, the rewritten numbers and the joined
// lines as notes; what each group holds now; every line passed over.
PeoplePreview make_people_preview(const Window& window, int first_group, const PeopleReading& reading,
                                  const DateTime& today);

// Shows the dialog and fills the ticked people (all three boxes of each
// group: a field the person lacks empties its box), then, when asked, empties
// the groups after them; 取消 changes nothing. False when the reading holds
// nobody, and nothing was shown.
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
