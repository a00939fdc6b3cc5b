// A line of a message as what it holds, in order: names, numbers, labels and
// the marks that part people.
#pragma once

#include <vector>

#include "people/chars.h"
#include "people/numbers.h"
#include "people/words.h"

namespace reader {

// What one line of a chat holds, in order.
struct Token {
  // same: "同上", "同奶奶" after a phone label; reference: "刘芳的" before a
  // label, the person a later correction is for.
  // relation: "妈" before a name, who the person is to the writer.
  enum Kind { name, number, label, boundary, same, reference, reference_by_relation, relation } kind;
  Str text;          // the name, or the number as filled
  Str written;       // the number as written
  NumberKind number_kind = NumberKind::other;
  Field label_field = Field::none;
};

struct LineTokens {
  std::vector<Token> tokens;
  bool has_number = false;  // an ID, a phone or a lost ID
  bool header = false;      // only field and column words
  bool total = false;
  bool for_all = false;     // "手机号都填我的：…": for everyone above
  bool lone_label = false;  // "身份证号：" alone, its number on the next line
  bool time = false;        // a sender's line: "李四 14:32"
  bool ends_with_colon = false;
  bool example = false;     // "例：张三 110101… 138…"
  Str cleaned;              // the line as clean_line gives it
  std::vector<Number> numbers;  // every number of the cleaned line
};

LineTokens tokens_of_line(View raw);

}  // namespace reader
