#include "people/names.h"

#include <algorithm>

#include "people/words.h"

namespace reader {

// What is left of a piece once what is not part of a name has gone:
// invisible characters, emoji, bracketed notes, a label glued on.
Str without_noise(View piece) {
  Str out;
  out.reserve(piece.size());
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char32_t c = piece[i];
    if ((c >= 0x4E00 && c <= 0x9FFF) || in(c, U'0', U'9') || in(c, U'a', U'z') || in(c, U'A', U'Z')) {  // no bracket, no noise
      out.push_back(c);
      continue;
    }
    if (is_invisible(c) || is_emoji(c)) continue;
    if (const char32_t close = closing_bracket(c); close != 0) {
      const std::size_t end = piece.find(close, i + 1);
      if (end != View::npos) {
        i = end;
        continue;
      }
      continue;  // an unclosed bracket: the bracket alone goes
    }
    if (View(U")）]】〕］>》〉}｝\"“”「」『』").find(c) != View::npos) continue;
    out.push_back(c);
  }
  return out;
}

// Label words glued before a name ("姓名张三", "客户姓名：张三" after its colon went).
Str without_label_prefix(Str piece) {
  for (const Str& label : name_label_words()) {
    if (piece.size() > label.size() && View(piece).starts_with(label))
      return trim(View(piece).substr(label.size()));
  }
  return piece;
}

// Numbering before a name: "1." "2、" "(3)" "①" "一、" "第1位：" "No.2" "•".
Str without_numbering(View s) {
  std::size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  const auto after = [&](std::size_t j) {
    while (j < s.size() && (is_blank(s[j]) || View(U".、．:：)）,，-").find(s[j]) != View::npos)) ++j;
    return Str(s.substr(j));
  };
  if (i >= s.size()) return {};
  const char32_t c = s[i];
  if (in(c, 0x2460, 0x24FF) || in(c, 0x2776, 0x2793) || in(c, 0x3251, 0x325F) || in(c, 0x32B1, 0x32BF))
    return after(i + 1);
  if (View(U"•·●○■□▪◆◇★☆▶►-*>#~+").find(c) != View::npos) return without_numbering(s.substr(i + 1));
  if (c == U'第') {
    std::size_t j = i + 1;
    while (j < s.size() && (is_digit(s[j]) || is_chinese_numeral(s[j]))) ++j;
    if (j > i + 1 && j < s.size() && View(U"位个人名组条号").find(s[j]) != View::npos) return after(j + 1);
  }
  if (s.substr(i, 3) == U"No." || s.substr(i, 3) == U"NO.") {
    std::size_t j = i + 3;
    while (j < s.size() && is_digit(s[j])) ++j;
    return after(j);
  }
  if (c == U'(' || c == U'（' || is_digit(c) || is_chinese_numeral(c)) {
    std::size_t j = i + (c == U'(' || c == U'（' ? 1 : 0);
    const std::size_t digits_begin = j;
    while (j < s.size() && (is_digit(s[j]) || is_chinese_numeral(s[j]))) ++j;
    if (j == digits_begin || j - digits_begin > 3 || j >= s.size()) return Str(s.substr(i));
    if (View(U".、．)）:：,，").find(s[j]) != View::npos) return after(j + 1);
    if (is_blank(s[j]) && is_digit(s[digits_begin])) return after(j);
  }
  return Str(s.substr(i));
}

// Whether a cleaned piece can be a person's name: letters, no digits, not a
// word that names a field, a relation, a sex or a chat's courtesy; a
// Chinese name of two to five characters, longer only with a middle dot.
bool name_like(View w) {
  if (w.empty() || !has_letter(w) || has_digit(w)) return false;
  if (field_of_word(w) != Field::none || is_other_column_word(w) || is_relation_word(w) || is_gender_word(w) ||
      is_chat_word(w) || starts_total(w))
    return false;
  if (all_latin_words(w)) return w.size() >= 2 && w.size() <= 40;
  const std::size_t letters = static_cast<std::size_t>(std::count_if(w.begin(), w.end(), is_letter));
  const bool dotted = std::any_of(w.begin(), w.end(), [](char32_t c) { return c == 0x00B7 || c == 0x2027 || c == 0x30FB || c == 0x2022 || c == 0xFF0E; });
  if (dotted) return letters >= 2 && w.size() <= 30;
  // "还有我爸", "帮我妈", "先报个名", "赵德明孙女": the writer speaking, or
  // whose relative someone is; words like these are in no name.
  if (w.find_first_of(U"我你的了吗吧呢啊呀哦嘛么个这那哪什怎是给帮把被让请都就要报填抢约") != View::npos ||
      w.ends_with(U"爸") || w.ends_with(U"妈"))
    return false;
  for (std::size_t n = 2; n <= 3 && n < w.size(); ++n)
    if (is_relation_word(w.substr(w.size() - n))) return false;
  if (!all_cjk(w)) return std::all_of(w.begin(), w.end(), [](char32_t c) { return is_letter(c) || is_name_joiner(c) || c == U' '; }) && letters >= 2 && letters <= 12;
  return letters >= 2 && letters <= 5;
}

// "儿子刘小明", "我妈李秀英", "媳妇儿陈晓", "岳母-刘桂兰": a relation word of
// one character or more glued before a Chinese name, or joined to it by a
// dash; a name of two characters or more must be left.
Str without_relation_prefix(Str w) {
  // "我婆婆黄春梅": the writer's 我 before a relation word goes with it.
  if (w.size() > 3 && w.front() == U'我') {
    const Str rest = without_relation_prefix(w.substr(1));
    if (rest.size() + 2 < w.size()) return rest;  // a relation went too, not 我 alone
  }
  for (std::size_t n = std::min<std::size_t>(4, w.size()); n >= 1; --n) {
    const View head = View(w).substr(0, n);
    if (!all_cjk(head) || !is_relation_word(head)) continue;
    std::size_t rest = n;
    while (rest < w.size() && View(U"-－—~～").find(w[rest]) != View::npos) ++rest;
    const bool dashed = rest > n;
    const View name = View(w).substr(rest);
    // A one-character relation ("妈", "姐") only before a dash: glued, it may be the name's own.
    if ((n >= 2 || dashed) && name.size() >= 2 && all_cjk(name)) return Str(name);
  }
  return w;
}

// "张三先生", "周玉珍阿姨", "王建国先生": an honorific after a name of two
// characters or more goes ("王先生" stays as written: the surname alone is no name).
Str without_honorific(Str w) {
  for (std::size_t n = std::min<std::size_t>(2, w.size()); n >= 1; --n) {
    if (w.size() < n + 2) continue;
    const View tail = View(w).substr(w.size() - n);
    const View name = View(w).substr(0, w.size() - n);
    if (is_honorific(tail) && all_cjk(name)) return Str(name);
  }
  return w;
}

// "李大爷", "孙女士", "钱奶奶": a surname and an honorific, how someone is
// called, not the name a form takes; a full name beside it wins.
bool form_of_address(View w) {
  for (std::size_t n = 1; n <= 2 && n + 1 <= w.size(); ++n) {
    if (!is_honorific(w.substr(w.size() - n))) continue;
    const View surname = w.substr(0, w.size() - n);
    if ((surname.size() == 1 && is_single_surname(surname[0])) || (surname.size() == 2 && is_compound_surname(surname)))
      return true;
  }
  return false;
}

// A name from a piece of a chat line, or empty.
Str name_of_piece(View piece) {
  Str w = trim_punctuation(trim(without_noise(piece)));
  w = without_honorific(without_relation_prefix(trim_punctuation(without_label_prefix(without_numbering(w)))));
  return name_like(w) ? w : Str();
}

// A name cell of a table: whatever it holds, without noise, numbering and a
// relation in brackets; empty when no letter is left.
Str name_of_cell(View cell) {
  // A cell with a line break: its lines as one, Chinese run together,
  // other writing parted by a blank.
  Str w;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] != U'\r' && cell[i] != U'\n') {
      w.push_back(cell[i]);
      continue;
    }
    std::size_t j = i;
    while (j < cell.size() && (cell[j] == U'\r' || cell[j] == U'\n')) ++j;
    const bool cjk_both = !w.empty() && is_cjk(w.back()) && j < cell.size() && is_cjk(cell[j]);
    if (!cjk_both) w.push_back(U' ');
    i = j - 1;
  }
  w = trim_punctuation(trim(without_noise(w)));
  w = without_honorific(without_relation_prefix(trim_punctuation(without_label_prefix(without_numbering(w)))));
  // "王　芳": a blank padding a two-character name out to three.
  if (w.size() >= 3 && is_cjk(w.front()) && is_cjk(w.back()) &&
      std::all_of(w.begin() + 1, w.end() - 1, [](char32_t c) { return is_blank(c); }))
    w = Str{w.front(), w.back()};
  if (!has_letter(w) || is_gender_word(w) || is_relation_word(w) || starts_total(w)) return {};
  // A number, perhaps in a spreadsheet's scientific form, is no name.
  const auto digits = std::count_if(w.begin(), w.end(), is_digit);
  if (digits > std::count_if(w.begin(), w.end(), is_letter)) return {};
  // Blanks inside a cell's name stay (阿依古丽 买买提), doubled ones go.
  Str out;
  for (char32_t c : w) {
    const char32_t b = is_blank(c) || c == U'\t' ? U' ' : c;
    if (b == U' ' && !out.empty() && out.back() == U' ') continue;
    out.push_back(b);
  }
  return out;
}

}  // namespace reader
