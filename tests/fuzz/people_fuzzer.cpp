// Reading people from any pasted bytes: nothing reads outside the text, every
// field is a piece of the text as written, the numbers have their shapes, and
// no line is counted twice.
#include <algorithm>

#include "app/people.h"
#include "app/people_reading.h"
#include "fuzz_input.h"
#include "text/gb18030.h"

namespace {

void check_number(const Text& field, std::size_t a, std::size_t b) {
  if (field.empty()) return;
  const std::size_t n = gb18030_characters(field).size();
  FUZZ_CHECK(n == a || n == b);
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
  for (const Person& p : r.people) {
    FUZZ_CHECK(!p.name.empty() || !p.id.empty() || !p.phone.empty());
    for (const Text* field : {&p.name, &p.id, &p.phone}) {
      FUZZ_CHECK(t.find(*field) != Text::npos);
      FUZZ_CHECK(field->find_first_of("\r\n") == Text::npos);
    }
    check_number(p.id, 15, 18);
    check_number(p.phone, 11, 11);
  }
  (void)looks_like_people(t);
  (void)record_box_group(t);
  return 0;
}
