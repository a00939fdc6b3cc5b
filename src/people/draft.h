// One person while being read, in code points; finished into a Person (the
// program's text) once, on the way out.
#pragma once

#include <utility>
#include <vector>

#include "people/chars.h"
#include "people/numbers.h"
#include "people/people_reading.h"

namespace reader {

struct Draft {
  Str name, id, phone;
  int first_line = 0, last_line = 0;
  std::vector<std::pair<Str, Str>> rewritten;
  bool id_lost = false;
  bool labelled = false;  // begun by "姓名：…"
  bool same_phone = false;  // "电话同上": the phone of the person before
  Str reference;            // "刘芳的手机是…": a correction for 刘芳
  bool reference_by_relation = false;  // "妈的手机号…应该是…": for the person written after 妈
  Str relation;             // "妈 马秀云": who the person is to the writer
  std::vector<UnfilledNumber> unfilled;
  bool has_number() const { return !id.empty() || !phone.empty() || id_lost; }
  bool empty() const { return name.empty() && !has_number(); }
};

// A line's numbers as the reader found them, kept so that the note of
// numbers filled nowhere need not look for them again.
struct SeenLine {
  int number = 0;  // counted from 1
  Str cleaned;     // the line as clean_line gives it
  std::vector<Number> numbers;
};

// What a message or a table gave, still in code points.
struct DraftReading {
  std::vector<Draft> people;
  std::vector<PassedLine> passed;
  std::vector<SeenLine> seen;  // in order; may be empty or leave lines out
};

// Without the name when the caller converts all names at once.
Person finish(const Draft& d, bool with_name = true);
void note_rewrite(Draft& d, View written, View filled);

}  // namespace reader
