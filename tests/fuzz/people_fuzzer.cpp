// Reading people from any pasted bytes: nothing reads outside the text, a
// name is made of the text's own characters, every number is in the form
// forms take (ASCII digits, X last in an ID only), and every line number
// given lies in the text.
#include <algorithm>
#include <string>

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
  (void)looks_like_people(t);
  (void)record_box_group(t);
  return 0;
}
