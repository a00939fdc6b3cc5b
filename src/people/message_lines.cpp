#include "people/message_lines.h"

#include <algorithm>

#include "people/names.h"

namespace reader {

bool has_time(View s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    if ((s[i] == U':' || s[i] == U'：') && i > 0 && is_digit(s[i - 1]) && is_digit(s[i + 1]) && is_digit(s[i + 2]) &&
        (i + 3 == s.size() || !is_digit(s[i + 3])))
      return true;
  }
  return false;
}

// Pieces of the text between numbers, as tokens: labels, names, and the
// hard borders between people (；).
void piece_tokens(View text, LineTokens& out, bool line_start) {
  Str rest = line_start ? without_noise(without_numbering(text)) : without_noise(text);
  // "古丽娜孜．吐尔逊": a full stop between letters joins a name's parts.
  const auto separates = [&](std::size_t k) {
    if (rest[k] == U'．' && k > 0 && k + 1 < rest.size() && is_letter(rest[k - 1]) && is_letter(rest[k + 1])) return false;
    return is_piece_separator(rest[k]);
  };
  // "王　芳": blanks padding a two-character name out to the width of three.
  for (std::size_t k = 0; k + 2 < rest.size(); ++k) {
    if (!is_blank(rest[k + 1]) || !is_cjk(rest[k]) || (k > 0 && !separates(k - 1)) || !is_single_surname(rest[k]))
      continue;
    std::size_t m = k + 1;
    while (m < rest.size() && is_blank(rest[m])) ++m;
    if (m - k > 3 || m >= rest.size() || !is_cjk(rest[m])) continue;
    if (m + 1 < rest.size() && !separates(m + 1) && !is_digit(rest[m + 1])) continue;
    if (is_relation_word(View(&rest[m], 1)) || is_gender_word(View(&rest[m], 1))) continue;
    rest.erase(k + 1, m - k - 1);
  }
  std::size_t i = 0;
  std::vector<Token> names_run;  // names parted by blanks only, for names of two parts
  const auto flush = [&] {
    if (names_run.size() == 2) {
      const Str& a = names_run[0].text;
      const Str& b = names_run[1].text;
      const bool latin = all_latin_words(a) && all_latin_words(b);
      const bool long_cjk = !latin && a.size() >= 2 && b.size() >= 2 && a.size() + b.size() >= 6 &&
                            !form_of_address(a) && !form_of_address(b);
      if (latin || long_cjk) {
        out.tokens.push_back({Token::name, a + U" " + b, {}, NumberKind::other, Field::none});
        names_run.clear();
        return;
      }
    }
    for (Token& t : names_run) out.tokens.push_back(std::move(t));
    names_run.clear();
  };
  // A name before a colon with another name after it is who the person is
  // to the writer ("我的：刘洋", "老公：刘强"): the name after the colon wins.
  std::size_t before_colon = static_cast<std::size_t>(-1);
  bool first_piece = line_start;
  while (i < rest.size()) {
    if (separates(i)) {
      const char32_t c = rest[i];
      if (c != U' ') flush();
      if ((c == U':' || c == U'：') && !out.tokens.empty() && out.tokens.back().kind == Token::name)
        before_colon = out.tokens.size() - 1;
      if (c == U'；' || c == U';' || c == U'。') out.tokens.push_back({Token::boundary, {}, {}, NumberKind::other, Field::none});
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < rest.size() && !separates(j)) ++j;
    const View raw(rest.data() + i, j - i);
    i = j;
    if (raw.front() == U'@' || raw.front() == U'＠') continue;  // an @mention names who is told, not who goes
    Str piece = trim_punctuation(raw);
    if (piece.empty()) continue;
    // "名字-鲁小龙": a label and its value joined by a dash.
    if (const std::size_t dash = piece.find_first_of(U"-－—"); dash != Str::npos && dash > 0) {
      const Field f = field_of_word(View(piece).substr(0, dash));
      if (f != Field::none) {
        flush();
        out.tokens.push_back({Token::label, {}, {}, NumberKind::other, f});
        piece = trim_punctuation(View(piece).substr(dash + 1));
        if (piece.empty()) continue;
      }
    }
    if (first_piece && starts_total(piece)) out.total = true;
    first_piece = false;
    if (piece.find(U'都') != Str::npos || piece.find(U"全部") != Str::npos) out.for_all = true;
    // "刘芳的手机是", "李强的身份证": a correction for someone named before.
    if (const std::size_t of = piece.find(U'的'); of != Str::npos && of > 0) {
      const Field f = field_of_word(View(piece).substr(of + 1, std::min<std::size_t>(5, piece.size() - of - 1)));
      const Field g = f != Field::none ? f : field_of_word(View(piece).substr(of + 1));
      const Str who = name_of_piece(View(piece).substr(0, of));
      if (g != Field::none && !who.empty()) {
        flush();
        out.tokens.push_back({Token::reference, who, {}, NumberKind::other, Field::none});
        out.tokens.push_back({Token::label, {}, {}, NumberKind::other, g});
        continue;
      }
      // "哎呀妈的手机号打错了": the person written after that relation word.
      for (std::size_t n = std::min<std::size_t>(3, of); g != Field::none && n >= 1; --n) {
        const View relation = View(piece).substr(of - n, n);
        if (!is_relation_word(relation)) continue;
        flush();
        out.tokens.push_back({Token::reference_by_relation, Str(relation), {}, NumberKind::other, Field::none});
        out.tokens.push_back({Token::label, {}, {}, NumberKind::other, g});
        break;
      }
      if (!out.tokens.empty() && out.tokens.back().kind == Token::label && out.tokens.size() >= 2 &&
          out.tokens[out.tokens.size() - 2].kind == Token::reference_by_relation)
        continue;
    }
    // "同上", "手机同上", "同奶奶": the same as the person before.
    if (const std::size_t same = piece.find(U'同'); same != Str::npos &&
        (same == 0 || field_of_word(View(piece).substr(0, same)) != Field::none) &&
        (piece.ends_with(U"同上") || piece.ends_with(U"同前") || same == 0)) {
      flush();
      if (same > 0) out.tokens.push_back({Token::label, {}, {}, NumberKind::other, field_of_word(View(piece).substr(0, same))});
      out.tokens.push_back({Token::same, {}, {}, NumberKind::other, Field::none});
      continue;
    }
    // "鲁小龙手机是 …": a sentence giving a named person's number, a
    // correction for someone read before, as "鲁小龙的手机是".
    if (piece.size() > 3 && (piece.back() == U'是' || piece.back() == U'为')) {
      const View said = View(piece).substr(0, piece.size() - 1);
      bool taken = false;
      for (const Str& label : number_label_words()) {
        if (!said.ends_with(label)) continue;
        const Str who = name_of_piece(said.substr(0, said.size() - label.size()));
        if (who.empty()) break;
        flush();
        out.tokens.push_back({Token::reference, who, {}, NumberKind::other, Field::none});
        out.tokens.push_back({Token::label, {}, {}, NumberKind::other, field_of_word(label)});
        taken = true;
        break;
      }
      if (taken) continue;
    }
    // "马小军身份证号": a label glued after a name, its number to follow.
    {
      Field glued = Field::none;
      Str name;
      for (const Str& label : number_label_words()) {
        if (piece.size() > label.size() + 1 && View(piece).ends_with(label)) {
          name = name_of_piece(View(piece).substr(0, piece.size() - label.size()));
          if (!name.empty()) glued = field_of_word(label);
          break;
        }
      }
      if (glued != Field::none) {
        flush();
        out.tokens.push_back({Token::name, name, {}, NumberKind::other, Field::none});
        out.tokens.push_back({Token::label, {}, {}, NumberKind::other, glued});
        continue;
      }
    }
    // A field word, alone or glued before a value: "电话", "身份证号".
    if (const Field f = field_of_word(piece); f != Field::none) {
      flush();
      out.tokens.push_back({Token::label, {}, {}, NumberKind::other, f});
      continue;
    }
    if (is_other_column_word(piece)) {
      flush();
      continue;
    }
    const Str name = name_of_piece(piece);
    if (name.empty()) {
      // A word that is no name parts names as a comma does, but a relation
      // word does not ("妈妈 李秀英").
      if (!is_relation_word(piece) && !is_gender_word(piece)) flush();
      if (is_relation_word(piece)) out.tokens.push_back({Token::relation, piece, {}, NumberKind::other, Field::none});
      continue;
    }
    if (View(name) != View(piece) && name.size() + 2 <= piece.size()) flush();  // "姓名张三": a label was glued on
    if (before_colon != static_cast<std::size_t>(-1) && before_colon + 1 == out.tokens.size() && names_run.empty()) {
      out.tokens.erase(out.tokens.begin() + static_cast<std::ptrdiff_t>(before_colon));
    }
    before_colon = static_cast<std::size_t>(-1);
    names_run.push_back({Token::name, name, {}, NumberKind::other, Field::none});
  }
  flush();
}

LineTokens tokens_of_line(View raw) {
  LineTokens out;
  out.tokens.reserve(8);
  Str s = clean_line(raw);
  out.time = has_time(s);
  out.example = starts_example(without_numbering(s));
  {
    const Str t = trim(s);
    out.ends_with_colon = !t.empty() && (t.back() == U':' || t.back() == U'：');
  }
  std::vector<Number> numbers = find_numbers(s);
  std::size_t at = 0;
  bool words = false, other = false;
  for (const Number& n : numbers) {
    // Numbering, ages, counts, dates and times are no field.
    if ((n.kind == NumberKind::other && n.filled.size() < 5) || n.kind == NumberKind::count ||
        n.kind == NumberKind::date || n.kind == NumberKind::time || n.kind == NumberKind::postcode)
      continue;
    piece_tokens(View(s).substr(at, n.begin - at), out, at == 0);
    out.tokens.push_back({Token::number, n.filled, Str(View(s).substr(n.begin, n.end - n.begin)), n.kind, Field::none});
    if (is_person_number(n.kind)) out.has_number = true;
    at = n.end;
  }
  piece_tokens(View(s).substr(at), out, at == 0);
  // A header line: field words, maybe other column words, nothing else;
  // a line with a number is none.
  const View rest = numbers.empty() ? View(s) : View();
  std::size_t i = 0;
  int fields = 0;
  while (i < rest.size()) {
    if (is_piece_separator(rest[i]) || rest[i] == U'\t') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < rest.size() && !is_piece_separator(rest[j]) && rest[j] != U'\t') ++j;
    Str piece = trim_punctuation(rest.substr(i, j - i));
    i = j;
    if (piece.empty()) continue;
    // "姓　名": a two-character header word padded out with a blank.
    if (piece.size() == 1 && is_cjk(piece[0])) {
      std::size_t k = j;
      while (k < rest.size() && is_blank(rest[k])) ++k;
      if (k > j && k - j <= 2 && k < rest.size() && is_cjk(rest[k]) &&
          (k + 1 == rest.size() || is_piece_separator(rest[k + 1]) || rest[k + 1] == U'\t') &&
          field_of_word(piece + rest[k]) != Field::none) {
        piece.push_back(rest[k]);
        i = k + 1;
      }
    }
    words = true;
    if (field_of_word(piece) != Field::none) ++fields;
    else if (!is_other_column_word(piece)) other = true;
  }
  out.header = words && fields >= 2 && !other && numbers.empty();  // one label alone is no header
  out.lone_label = out.tokens.size() == 1 && out.tokens[0].kind == Token::label &&
                   out.tokens[0].label_field != Field::name && out.ends_with_colon;
  out.cleaned = std::move(s);
  out.numbers = std::move(numbers);
  return out;
}

// The people of one chat line, in order: a new person begins where a field

}  // namespace reader
