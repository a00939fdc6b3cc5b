#include "people/messages.h"

#include <algorithm>
#include <optional>

#include "people/message_lines.h"
#include "people/names.h"
#include "people/numbers.h"
#include "people/words.h"

namespace reader {

// the person has already comes again, where a name comes after a person
// with a name and a number, and at "；".
std::vector<Draft> people_of_line(const LineTokens& line, int number, Field pending_label,
                                  int last_line) {
  std::vector<Draft> out;
  Draft d;
  Str typo_phone, typo_id;  // taken only beside a number of the right shape
  const auto close = [&] {
    if (!d.id.empty() && d.phone.empty() && !typo_phone.empty()) d.phone = typo_phone;
    if (!d.phone.empty() && d.id.empty() && !d.id_lost && !typo_id.empty()) d.id = typo_id;
    typo_phone.clear();
    typo_id.clear();
    if (!d.empty() || !d.reference.empty() || d.same_phone) out.push_back(std::move(d));
    d = Draft{};
  };
  // Two ID-shaped numbers of which only one has a right check digit: the
  // other is a bank card or the like, not a second person.
  std::vector<const Token*> ids;
  for (const Token& t : line.tokens)
    if (t.kind == Token::number && t.number_kind == NumberKind::id) ids.push_back(&t);
  const Token* ignored_id = nullptr;
  if (ids.size() == 2) {
    const bool right0 = ids[0]->text.size() == 18 && id_check_digit_right(ids[0]->text);
    const bool right1 = ids[1]->text.size() == 18 && id_check_digit_right(ids[1]->text);
    if (right0 != right1) ignored_id = right0 ? ids[1] : ids[0];
  }
  bool spare_possible = false;  // the last field read was the person's mobile
  Str relation;  // a relation word waiting for its name
  for (const Token& t : line.tokens) {
    const bool after_mobile = spare_possible;
    if (t.kind == Token::number) spare_possible = t.number_kind == NumberKind::phone && &t != ignored_id;
    else if (t.kind != Token::label && t.kind != Token::relation && t.kind != Token::same) spare_possible = false;
    switch (t.kind) {
      case Token::boundary:
        // "；" parts people once a person is whole; before that a field that
        // comes again does ("持证人：张三；证件号：…；手机：…" is one person).
        if (!d.name.empty() && (!d.id.empty() || d.id_lost) && !d.phone.empty()) close();
        pending_label = Field::none;
        break;
      case Token::same:
        // "同上" alone after an ID: IDs are never the same, so it is the phone.
        if ((pending_label == Field::phone || (pending_label == Field::none && !d.id.empty())) && d.phone.empty())
          d.same_phone = true;
        pending_label = Field::none;
        break;
      case Token::reference:
      case Token::reference_by_relation:
        if (!d.empty()) close();
        d.reference = t.text;
        d.reference_by_relation = t.kind == Token::reference_by_relation;
        break;
      case Token::relation:
        relation = t.text;
        break;
      case Token::label:
        pending_label = t.label_field;
        if (t.label_field == Field::name && !d.name.empty()) close();  // labelled fields come in any order
        if (t.label_field == Field::name) d.labelled = true;
        break;
      case Token::name:
        if (!d.name.empty() && d.has_number()) close();
        // "李大爷 李长顺": the full name after how the person is called.
        if (!d.name.empty() && form_of_address(d.name) && !form_of_address(t.text)) d.name.clear();
        if (d.name.empty()) {
          d.name = t.text;
          d.relation = std::move(relation);
        }
        relation.clear();
        pending_label = Field::none;
        break;
      case Token::number: {
        if (&t == ignored_id) break;
        NumberKind kind = t.number_kind;
        // A number after its label is that field, even when mistyped.
        if (!is_person_number(kind)) {
          const bool id_like = kind == NumberKind::other || kind == NumberKind::bank_card;
          if (pending_label == Field::id && id_like) kind = NumberKind::id;
          else if (pending_label == Field::phone && kind == NumberKind::other) kind = NumberKind::phone;
          else {
            if (mistyped_phone(t.text) && typo_phone.empty()) typo_phone = t.text;
            if (mistyped_id(t.text) && typo_id.empty()) typo_id = t.text;
            break;
          }
        }
        pending_label = Field::none;
        if (kind == NumberKind::id_lost) {
          if (!d.id.empty() || d.id_lost) close();
          d.id_lost = true;
          break;
        }
        // "18777130596/19853206621": a second mobile right after a person's
        // own is a spare, noted with the person, not a person of its own.
        // "电话13800138000 备用13900139000" likewise: a label between them changes nothing.
        if (kind == NumberKind::phone && t.number_kind == NumberKind::phone && !d.phone.empty() && after_mobile)
          break;
        Str& field = kind == NumberKind::id ? d.id : d.phone;
        if (!field.empty() || (kind == NumberKind::id && d.id_lost)) close();
        const Str filled = for_field(t.text, kind == NumberKind::id);
        if (filled.empty()) break;
        (kind == NumberKind::id ? d.id : d.phone) = filled;
        note_rewrite(d, t.written, filled);
        break;
      }
    }
  }
  close();
  // A lost ID alone fills nothing.
  std::erase_if(out, [](const Draft& p) { return p.name.empty() && p.id.empty() && p.phone.empty() && !p.same_phone; });
  for (Draft& p : out) p.first_line = p.last_line = number;
  if (last_line > number)
    for (Draft& p : out) p.last_line = last_line;
  // A name with no number beside people with numbers is no person of its own.
  const bool any_number = std::any_of(out.begin(), out.end(), [](const Draft& p) { return p.has_number(); });
  if (any_number)
    std::erase_if(out, [](const Draft& p) { return !p.has_number() && !p.labelled && !p.same_phone; });
  return out;
}

// Whether a line's only person can complete the one before: it has no
// name and none of its fields is filled there yet.
// A labelled name ("姓名：王建国") may also complete a person whose numbers
// came first: labelled lines come in any order.
bool fills_only_empty_fields(const Draft& into, const Draft& from) {
  const bool gives_name = !from.name.empty();
  if (gives_name && !(from.labelled && into.name.empty())) return false;
  // A field read with the wrong shape may be corrected by one with the right shape.
  const auto replaceable = [](const Str& was, const Str& now, NumberKind kind) {
    if (was.empty()) return true;
    const auto right = [&](const Str& n) { const auto sh = shape(n); return sh && sh->first == kind; };
    return !right(was) && right(now);
  };
  if (!from.id.empty() && (!replaceable(into.id, from.id, NumberKind::id) || into.id_lost)) return false;
  if (from.id_lost && (!into.id.empty() || into.id_lost)) return false;
  if (!from.phone.empty() && !replaceable(into.phone, from.phone, NumberKind::phone)) return false;
  if (from.same_phone && !into.phone.empty()) return false;
  return gives_name || from.has_number() || from.same_phone;
}

void merge(Draft& into, Draft&& from, int line) {
  if (into.name.empty() && !from.name.empty()) into.name = std::move(from.name);
  into.labelled = into.labelled || from.labelled;
  if (!from.id.empty()) into.id = std::move(from.id);
  if (!from.phone.empty()) into.phone = std::move(from.phone);
  into.id_lost = into.id_lost || from.id_lost;
  into.same_phone = into.same_phone || from.same_phone;
  for (auto& r : from.rewritten) into.rewritten.push_back(std::move(r));
  into.last_line = line;
}

DraftReading read_chat(const std::vector<Line>& lines) {
  std::vector<LineTokens> tokens;
  tokens.reserve(lines.size());
  bool any_number = false;
  for (const Line& l : lines) {
    tokens.push_back(tokens_of_line(l.text));
    any_number = any_number || tokens.back().has_number;
    if (!any_number)
      for (const Token& t : tokens.back().tokens)
        if (t.kind == Token::number && t.number_kind == NumberKind::other && t.text.size() >= 5) any_number = true;
  }
  DraftReading out;
  std::vector<Draft> people;
  // Sized for the longest paste at once (see lines_of).
  people.reserve(lines.size());
  out.passed.reserve(lines.size());
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t open = none;  // the person later lines may complete
  std::optional<Draft> pending_name;  // a line with a name only, waiting for its numbers
  std::optional<PassedLine> pending_line;
  const auto drop_pending = [&] {
    if (pending_line) out.passed.push_back(*pending_line);
    pending_name.reset();
    pending_line.reset();
  };
  Field carried = Field::none;  // a label alone on the line before
  std::optional<PassedLine> carried_line;
  std::size_t block_start = 0;  // the first person since the last blank line
  const auto add = [&](Draft&& d) {
    if (d.same_phone && d.phone.empty() && !people.empty()) d.phone = people.back().phone;
    people.push_back(std::move(d));
    open = people.size() - 1;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    const LineTokens& lt = tokens[i];
    const auto pass = [&](PassReason r) { out.passed.push_back({l.number, encode(l.text), r}); };
    if (blank_line(l.text)) {
      pass(PassReason::blank);
      open = none;
      block_start = people.size();
      continue;
    }
    // "例：张三 110101… 138…": a template's example, nobody to fill.
    if (lt.example) {
      pass(PassReason::example);
      continue;
    }
    const Field label_before = carried;
    carried = Field::none;
    if (carried_line) {
      const PassedLine lone = *carried_line;
      carried_line.reset();
      if (label_before == Field::none || lt.has_number == false) out.passed.push_back(lone);
    }
    if (any_number && lt.lone_label) {
      carried = lt.tokens[0].label_field;
      carried_line = PassedLine{l.number, encode(l.text), PassReason::nothing};
      continue;
    }
    if (!any_number) {  // a list of names: each name a person ("张三、李四" too)
      std::size_t names = 0;
      if (!lt.header && !lt.total && !lt.time) {
        for (const Token& t : lt.tokens) {
          if (t.kind != Token::name) continue;
          Draft d;
          d.name = t.text;
          d.first_line = d.last_line = l.number;
          people.push_back(std::move(d));
          ++names;
        }
      }
      if (names == 0) pass(lt.header ? PassReason::header : lt.total ? PassReason::total : PassReason::nothing);
      continue;
    }
    std::vector<Draft> found = people_of_line(lt, l.number, label_before, l.last);
    // Without a number or a 姓名 label, a line's name waits for its numbers.
    std::erase_if(found, [](const Draft& d) { return !d.has_number() && !d.labelled && !d.same_phone; });
    // "刘芳的手机是…": the number goes to the 刘芳 read before.
    const std::size_t before_references = found.size();
    std::erase_if(found, [&](Draft& d) {
      if (d.reference.empty()) return false;
      for (std::size_t k = people.size(); k-- > 0;) {
        if ((d.reference_by_relation ? people[k].relation : people[k].name) != d.reference) continue;
        if (!d.id.empty()) people[k].id = d.id;
        if (!d.phone.empty()) people[k].phone = d.phone;
        for (auto& r : d.rewritten) people[k].rewritten.push_back(std::move(r));
        people[k].last_line = std::max(people[k].last_line, l.number);
        return true;
      }
      if (d.name.empty() && !d.reference_by_relation) d.name = d.reference;
      return false;
    });
    if (found.empty() && before_references > 0) {
      drop_pending();
      continue;
    }
    // "手机号都填我的：…": one phone for everyone above who has none.
    if (lt.for_all && found.size() == 1 && found[0].name.empty() && found[0].id.empty() && !found[0].phone.empty()) {
      bool given = false;
      for (std::size_t k = block_start; k < people.size(); ++k) {
        if (!people[k].phone.empty()) continue;
        people[k].phone = found[0].phone;
        people[k].last_line = std::max(people[k].last_line, l.number);
        given = true;
      }
      if (given) {
        drop_pending();
        continue;
      }
    }

    if (lt.header && found.empty()) {
      drop_pending();
      pass(PassReason::header);
      continue;
    }
    if (found.empty()) {
      drop_pending();
      const bool lost = std::any_of(lt.tokens.begin(), lt.tokens.end(), [](const Token& t) {
        return t.kind == Token::number && t.number_kind == NumberKind::id_lost;
      });
      if (lt.total) pass(PassReason::total);
      else if (lost && open != none && people[open].id.empty() && !people[open].id_lost) {
        // "证件号码<TAB>4.30103E+17" under "姓名<TAB>邵建军": the open person's ID, lost.
        people[open].id_lost = true;
        people[open].last_line = l.number;
      } else if (lost) pass(PassReason::id_lost);
      else {
        // A name alone may wait for its numbers on the next line.
        const std::vector<Token>& ts = lt.tokens;
        const auto names = std::count_if(ts.begin(), ts.end(), [](const Token& t) { return t.kind == Token::name; });
        if (names == 1 && !lt.time && !lt.ends_with_colon) {
          Draft d;
          for (const Token& t : ts)
            if (t.kind == Token::name) d.name = t.text;
          // Written after its numbers: the nameless person of the line just above.
          if (open != none && people[open].name.empty() && people[open].has_number() &&
              people[open].last_line + 1 == l.number) {
            drop_pending();
            people[open].name = std::move(d.name);
            people[open].last_line = l.number;
            open = none;
            continue;
          }
          d.first_line = d.last_line = l.number;
          pending_name = d;
          pending_line = PassedLine{l.number, encode(l.text), PassReason::nothing};
        } else {
          pass(PassReason::nothing);
        }
      }
      continue;
    }
    // A labelled name line ("姓名：张三") begins a person the next lines fill.
    bool first = true;
    for (Draft& d : found) {
      if (first && open != none && fills_only_empty_fields(people[open], d)) {
        merge(people[open], std::move(d), l.number);
        if (people[open].same_phone && people[open].phone.empty() && open > 0) people[open].phone = people[open - 1].phone;
        drop_pending();
        first = false;
        continue;
      }
      if (first && pending_name && d.name.empty()) {
        Draft named = *pending_name;
        merge(named, std::move(d), l.number);
        pending_name.reset();
        pending_line.reset();
        add(std::move(named));
        first = false;
        continue;
      }
      if (first) drop_pending();
      first = false;
      add(std::move(d));
    }
  }
  drop_pending();
  if (carried_line) out.passed.push_back(*carried_line);
  std::sort(out.passed.begin(), out.passed.end(), [](const PassedLine& a, const PassedLine& b) { return a.line < b.line; });
  out.people = std::move(people);
  out.seen.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].last <= lines[i].number)  // a line joined with the next is looked at anew
      out.seen.push_back({lines[i].number, std::move(tokens[i].cleaned), std::move(tokens[i].numbers)});
  return out;
}


}  // namespace reader
