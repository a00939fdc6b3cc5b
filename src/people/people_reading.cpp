#include "people/people_reading.h"

#include <algorithm>
#include <deque>

#include "people/chars.h"
#include "people/message_lines.h"
#include "people/messages.h"
#include "people/numbers.h"
#include "people/tables.h"
#include "people/unfilled.h"
#include "text/codepage.h"

using namespace reader;

Text pass_reason_text(PassReason reason) {
  switch (reason) {
    case PassReason::blank: return utf8_to_text("空行");
    case PassReason::header: return utf8_to_text("表头");
    case PassReason::title: return utf8_to_text("标题");
    case PassReason::total: return utf8_to_text("合计");
    case PassReason::nothing: return utf8_to_text("没有姓名或号码");
    case PassReason::id_lost: return utf8_to_text("身份证号已被表格程序改成数字");
    case PassReason::example: return utf8_to_text("示例行");
  }
  return {};
}


namespace {

DraftReading read_drafts(View s) {
  if (const std::optional<char32_t> d = table_delimiter(s)) {
    // A last line break ends the last row; it opens none.
    return read_table(rows_of(s, *d));
  }
  // Text read off a photo breaks numbers at its line ends: a line ending in
  // digits and the next beginning with digits are one line when the two
  // runs make an ID with a right check digit or a phone, and neither is one.
  std::vector<Line> lines = lines_of(s);
  std::deque<Str> joined_texts;  // the joined lines' text, which stays put
  std::vector<Line> logical;
  logical.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line l = lines[i];
    l.last = l.number;
    if (i + 1 < lines.size()) {
      const View a = l.text, b = lines[i + 1].text;
      std::size_t tail = a.size();
      while (tail > 0 && is_digit(a[tail - 1])) --tail;
      std::size_t head = 0;
      while (head < b.size() && (is_digit(b[head]) || (head > 0 && is_x(b[head])))) ++head;
      const Str left = plain_digits(a.substr(tail)), right = plain_digits(b.substr(0, head));
      const auto right_shape = [](const Str& d) {
        const auto sh = shape(d);
        return sh && ((sh->first == NumberKind::id && d.size() == 18 && id_check_digit_right(d)) ||
                      sh->first == NumberKind::phone);
      };
      if (left.size() >= 3 && !right.empty() && !right_shape(left) && !shape(right) && right_shape(left + right)) {
        joined_texts.push_back(Str(a) + Str(b));
        l.text = joined_texts.back();
        l.last = lines[i + 1].number;
        ++i;
      }
    }
    logical.push_back(l);
  }
  DraftReading read = read_chat(logical);
  // A vertical form's rows above its first person are the sheet's title.
  if (vertical_form(lines) && !read.people.empty())
    for (PassedLine& p : read.passed)
      if (p.line < read.people.front().first_line && p.reason == PassReason::nothing && p.text.find('\t') != Text::npos)
        p.reason = PassReason::title;
  return read;
}

}  // namespace

// The names converted to the program's text in one go: a long paste's
// thousands of names would each start the converter anew. A line break
// parts them (the caller checked that no name holds one; no multi-byte
// character of the program's text holds its byte).
void encode_names(const std::vector<Draft>& drafts, std::vector<Person>& people) {
  Str all;
  for (const Draft& d : drafts) {
    all += d.name;
    all.push_back(U'\n');
  }
  const Text joined = encode(all);
  std::size_t at = 0;
  for (Person& p : people) {
    const std::size_t end = joined.find('\n', at);
    if (end == Text::npos) return;
    p.name = joined.substr(at, end - at);
    at = end + 1;
  }
}

// The text is decoded into code points here, once, and each person's
// fields encoded once on the way out.
PeopleReading read_people(const Text& text) {
  Str s = undecodable_placed(decode(text));
  // The mark a UTF-8 or UTF-16 file or clipboard may start with.
  if (!s.empty() && s.front() == 0xFEFF) s.erase(0, 1);
  DraftReading drafts = read_drafts(s);
  note_unfilled_numbers(drafts.people, s, std::move(drafts.seen));
  PeopleReading out;
  out.people.reserve(drafts.people.size());
  const bool names_at_once = std::none_of(drafts.people.begin(), drafts.people.end(), [](const Draft& d) {
    // A zero cuts a converted text short: such a name is converted alone.
    return d.name.find_first_of(View(U"\r\n\0", 3)) != Str::npos;
  });
  for (const Draft& d : drafts.people) out.people.push_back(finish(d, !names_at_once));
  if (names_at_once) encode_names(drafts.people, out.people);
  out.passed = std::move(drafts.passed);
  return out;
}

bool looks_like_people(const Text& pasted) {
  const Str s = undecodable_placed(decode(pasted));
  std::vector<View> filled;
  for (const Line& l : lines_of(s))
    if (!blank_line(l.text)) filled.push_back(l.text);
  if (filled.size() >= 2) return true;
  if (filled.empty()) return false;
  const Str line = trim(filled.front());
  if (line.find(U'\t') != Str::npos) return true;
  const LineTokens t = tokens_of_line(line);
  int numbers = 0, names = 0;
  for (const Token& k : t.tokens) {
    if (k.kind == Token::number && is_person_number(k.number_kind)) ++numbers;
    if (k.kind == Token::name) ++names;
  }
  return numbers >= 1 && numbers + names >= 2;
}
