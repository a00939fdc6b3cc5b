#include "people/unfilled.h"

#include <algorithm>

#include "people/numbers.h"

namespace reader {

namespace {

std::size_t digit_count(View s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char32_t c) { return in(c, U'0', U'9'); }));
}

// A kind's name as the program's text, converted once.
const Text& kind_text(NumberKind k) {
  static const std::vector<Text> texts = [] {
    std::vector<Text> out;
    for (int i = 0; i <= static_cast<int>(NumberKind::other); ++i) out.push_back(encode(kind_name(static_cast<NumberKind>(i))));
    return out;
  }();
  return texts[static_cast<std::size_t>(k)];
}

bool in_box(const Draft& d, View digits) {
  return (!d.id.empty() && View(d.id).find(digits) != View::npos) ||
         (!d.phone.empty() && View(d.phone).find(digits) != View::npos);
}

}  // namespace

void note_unfilled_numbers(std::vector<Draft>& people, View text, std::vector<SeenLine>&& seen) {
  if (people.empty()) return;
  const std::vector<Line> lines = lines_of(text);
  int first = people.front().first_line, last = 0;
  for (const Draft& d : people) {
    first = std::min(first, d.first_line);
    last = std::max(last, d.last_line);
  }
  // Whose lines each line is, in the people's order.
  std::vector<std::vector<Draft*>> owners_of(static_cast<std::size_t>(last - first + 1));
  for (Draft& d : people)
    for (int l = d.first_line; l <= d.last_line; ++l) owners_of[static_cast<std::size_t>(l - first)].push_back(&d);
  std::size_t next_seen = 0;
  for (const Line& line : lines) {
    if (line.number < first || line.number > last) continue;
    const std::vector<Draft*>& owners = owners_of[static_cast<std::size_t>(line.number - first)];
    if (owners.empty()) continue;
    while (next_seen < seen.size() && seen[next_seen].number < line.number) ++next_seen;
    const bool known = next_seen < seen.size() && seen[next_seen].number == line.number;
    const Str s = known ? std::move(seen[next_seen].cleaned) : clean_line(line.text);
    const std::vector<Number> numbers = known ? std::move(seen[next_seen].numbers) : find_numbers(s);
    // A number after one of a person's own, on a line of several people, is that person's.
    Draft* owner = owners.front();
    std::vector<const Draft*> phone_here;  // whose phone is on this line
    for (const Number& n : numbers) {
      const View written = View(s).substr(n.begin, n.end - n.begin);
      const Str digits = n.filled.empty() ? plain_digits(written) : n.filled;
      const auto holder = std::find_if(owners.begin(), owners.end(), [&](const Draft* d) { return in_box(*d, digits); });
      if (holder != owners.end()) {
        owner = *holder;
        if (!owner->phone.empty() && View(owner->phone).find(digits) != View::npos) phone_here.push_back(owner);
        continue;
      }
      if (digit_count(digits) < 7) continue;
      // A spreadsheet's lost ID is told by the person's own note.
      if (n.kind == NumberKind::id_lost && std::any_of(owners.begin(), owners.end(), [](const Draft* d) { return d->id_lost; }))
        continue;
      // A second mobile beside the person's own is a spare; one elsewhere
      // (a corrected number, say) is only not filled.
      const bool spare = n.kind == NumberKind::phone &&
                         std::find(phone_here.begin(), phone_here.end(), owner) != phone_here.end();
      const UnfilledNumber u{encode(digits), kind_text(n.kind), spare};
      if (std::find(owner->unfilled.begin(), owner->unfilled.end(), u) == owner->unfilled.end()) owner->unfilled.push_back(u);
    }
  }
}

}  // namespace reader
