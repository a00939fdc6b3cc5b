// Reading people from text as people write it: rows copied from a
// spreadsheet (tab-separated, or CSV), the lines of a chat message, a
// dropped .txt/.csv/.tsv file. Plain functions on Text, no window: what was
// read, and every line passed over with its reason, so that the 填入名单
// dialog can show all of it before anything is filled.
#pragma once

#include <vector>

#include "text/text.h"

// A number as written in the text and as it goes into its box.
struct RewrittenNumber {
  Text written, filled;
  friend bool operator==(const RewrittenNumber&, const RewrittenNumber&) = default;
};

// A number of 7 digits or more on a person's lines that went into no box,
// with what it was taken for ("银行卡", "手机号"): the preview says so.
struct UnfilledNumber {
  Text digits;  // ASCII digits (and X)
  Text kind;
  bool spare_mobile = false;  // a second mobile of a person who has one: "备用手机：…"
  friend bool operator==(const UnfilledNumber&, const UnfilledNumber&) = default;
};

// One person. The name is a piece of the text; the numbers are ASCII digits
// and a capital X, the form bank forms take (each rewritten one listed).
struct Person {
  Text name, id, phone;
  int first_line = 0, last_line = 0;     // the lines it was read from, counted from 1
  std::vector<RewrittenNumber> rewritten;  // numbers whose writing was changed
  std::vector<UnfilledNumber> unfilled;    // in the order of the text
  bool id_lost = false;  // its ID had been turned into a number by a spreadsheet: the ID box stays empty
  bool joined() const { return last_line > first_line; }
};

enum class PassReason {
  blank,        // 空行
  header,       // 表头
  title,        // 标题: a line above a table's header
  total,        // 合计
  nothing,      // 没有姓名或号码
  id_lost,      // 身份证号已被表格程序改成数字 (and nothing else to fill on the line)
  example,      // 示例行: "例：张三 110101… 138…" in a template
};
Text pass_reason_text(PassReason reason);

struct PassedLine {
  int line = 0;  // counted from 1
  Text text;     // the line as written, without its line break
  PassReason reason = PassReason::nothing;
};

struct PeopleReading {
  std::vector<Person> people;     // in the order of the text
  std::vector<PassedLine> passed;  // every line that gave no person, in order
};

PeopleReading read_people(const Text& text);

// Whether a paste into a record box is people rather than text for the box:
// more than one line that is not blank, or one line with a tab between two
// fields, or one line holding an ID or a phone and something more to fill.
// A single cell's own trailing line break does not make a second line.
bool looks_like_people(const Text& pasted);
