// Reading people from any pasted bytes: nothing reads outside the text, a
// name is made of the text's own characters, every number is in the form
// forms take (ASCII digits, X last in an ID only), every line number given
// lies in the text, and every run of 7 or more digits on a person's lines
// is in a box or in a note of a person on that line.
#include <algorithm>
#include <string>
#include <vector>

#include "app/people.h"
#include "people/people_reading.h"
#include "fuzz_input.h"
#include "text/codepage.h"

namespace {

bool digits_and_x(const Text& field, bool x_allowed) {
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c >= '0' && c <= '9') continue;
    if (x_allowed && c == 'X' && i + 1 == field.size()) continue;
    return false;
  }
  return true;
}

// The text's lines as the reader counts them: CR LF, LF and CR each end one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.emplace_back();
    } else {
      out.back() += text[i];
    }
  }
  return out;
}

// Each person whose lines include this one has the run in a box or a note;
// an ID a spreadsheet turned into a number is told by the person's own note.
bool accounted_for(const PeopleReading& r, int line, const std::string& run) {
  for (const Person& p : r.people) {
    if (line < p.first_line || line > p.last_line) continue;
    if (p.id_lost || p.id.find(run) != Text::npos || p.phone.find(run) != Text::npos) return true;
    for (const UnfilledNumber& n : p.unfilled)
      if (n.digits.find(run) != Text::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const Text t = in.text();
  const PeopleReading r = read_people(t);
  const std::size_t lines = static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n') +
                                                     std::count(t.begin(), t.end(), '\r')) + 1;
  FUZZ_CHECK(r.passed.size() <= lines);
  for (const PassedLine& l : r.passed) FUZZ_CHECK(l.line >= 1 && static_cast<std::size_t>(l.line) <= lines);
  const std::string text = text_to_utf8(t);
  for (const Person& p : r.people) {
    FUZZ_CHECK(!p.name.empty() || !p.id.empty() || !p.phone.empty());
    FUZZ_CHECK(p.first_line >= 1 && p.first_line <= p.last_line && static_cast<std::size_t>(p.last_line) <= lines);
    FUZZ_CHECK(p.name.find_first_of("\r\n\t") == Text::npos);
    // Each character of the name is one of the text's (a line break inside
    // a quoted cell may become a blank).
    const std::string name = text_to_utf8(p.name);
    for (std::size_t i = 0; i < name.size();) {
      std::size_t n = 1;
      while (i + n < name.size() && (static_cast<unsigned char>(name[i + n]) & 0xC0) == 0x80) ++n;
      FUZZ_CHECK(name.compare(i, n, " ") == 0 || text.find(name.substr(i, n)) != std::string::npos);
      i += n;
    }
    FUZZ_CHECK(digits_and_x(p.id, true));
    FUZZ_CHECK(digits_and_x(p.phone, false));
    for (const RewrittenNumber& n : p.rewritten) FUZZ_CHECK(!n.filled.empty() && n.written != n.filled);
  }
  // Nothing silent: runs of ASCII digits of 7 or more on any person's lines.
  const std::vector<std::string> text_lines = lines_of(text);
  for (std::size_t i = 0; i < text_lines.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    const bool persons_line = std::any_of(r.people.begin(), r.people.end(), [&](const Person& p) {
      return p.first_line <= line && line <= p.last_line;
    });
    if (!persons_line) continue;
    const std::string& l = text_lines[i];
    for (std::size_t b = 0; b < l.size();) {
      if (l[b] < '0' || l[b] > '9') {
        ++b;
        continue;
      }
      std::size_t e = b;
      while (e < l.size() && l[e] >= '0' && l[e] <= '9') ++e;
      if (e - b >= 7) FUZZ_CHECK(accounted_for(r, line, l.substr(b, e - b)));
      b = e;
    }
  }
  (void)looks_like_people(t);
  (void)record_box_group(t);
  return 0;
}
