#include "app/people_reading.h"

#include <algorithm>
#include <string>

#include "text/codepage.h"
#include "text/gb18030.h"

namespace {

using Chars = std::vector<std::string_view>;

unsigned char byte(std::string_view c, std::size_t i) { return static_cast<unsigned char>(c[i]); }
bool two_byte(std::string_view c, unsigned char lead, unsigned char lo, unsigned char hi) {
  return c.size() == 2 && byte(c, 0) == lead && byte(c, 1) >= lo && byte(c, 1) <= hi;
}

bool is_ascii_digit(std::string_view c) { return c.size() == 1 && c[0] >= '0' && c[0] <= '9'; }
// Full-width ０ to ９, as an input method in full-width mode types them: still
// a number here, kept as written, and marked by the number checks.
bool is_wide_digit(std::string_view c) { return two_byte(c, 0xA3, 0xB0, 0xB9); }
bool is_digit(std::string_view c) { return is_ascii_digit(c) || is_wide_digit(c); }
int digit_value(std::string_view c) { return is_ascii_digit(c) ? c[0] - '0' : byte(c, 1) - 0xB0; }
bool is_x(std::string_view c) { return c == "X" || c == "x" || c == "\xA3\xD8" || c == "\xA3\xF8"; }

// Space, tab and the full-width space.
bool is_blank(std::string_view c) { return c == " " || c == "\t" || c == "\xA1\xA1"; }

// What parts the fields of a chat line: blanks, commas (also full-width and
// the enumeration comma 、), semicolons, colons, bars and quotes. A
// spreadsheet's row is parted by its tabs alone, since a cell may hold blanks.
bool is_separator(std::string_view c, bool tab_line) {
  if (c == "\t" || c == ":" || c == "\xA3\xBA" /* ： */ || c == "\"") return true;
  if (tab_line) return false;
  return is_blank(c) || c == "," || c == "\xA3\xAC" /* ， */ || c == "\xA1\xA2" /* 、 */ || c == ";" ||
         c == "\xA3\xBB" /* ； */ || c == "|";
}

// A letter of a name: Latin, Chinese (every two-byte character outside
// GBK's symbol rows A1 to A9, and every four-byte one, such as 𠮷), kana,
// Greek, Cyrillic, pinyin with tones, full-width Latin. Digits, punctuation
// and symbols (· included) are not letters but stay inside a name.
bool is_letter(std::string_view c) {
  if (c.size() == 1) return (c[0] >= 'a' && c[0] <= 'z') || (c[0] >= 'A' && c[0] <= 'Z');
  if (c.size() == 4) return true;
  if (c.size() != 2) return false;
  const unsigned char lead = byte(c, 0);
  if (lead < 0xA1 || lead > 0xA9) return true;
  if (lead >= 0xA4 && lead <= 0xA7) return true;  // kana, Greek, Cyrillic
  return two_byte(c, 0xA3, 0xC1, 0xDA) || two_byte(c, 0xA3, 0xE1, 0xFA) || two_byte(c, 0xA8, 0xA1, 0xC0);
}

// Words that name a column or a field rather than a person, longest first
// so that a prefix takes the whole word.
const std::vector<Text>& label_words() {
  static const std::vector<Text> words = [] {
    static constexpr const char* utf8[] = {
        "身份证号码", "手机号码", "电话号码", "证件号码", "联系电话", "联系方式", "身份证号", "身份证",
        "证件号",     "手机号",   "姓名",     "名字",     "手机",     "电话",     "证件",     "序号",
        "编号",       "备注",     "NAME",     "PHONE",    "MOBILE",   "TEL",      "ID"};
    std::vector<Text> out;
    for (const char* w : utf8) out.push_back(utf8_to_text(w));
    return out;
  }();
  return words;
}

bool is_label(const Text& piece) {
  const Text upper = text_upper(piece);
  for (const Text& w : label_words())
    if (upper == w) return true;
  return false;
}

// "姓名张三" gives "张三" (Chinese label words only: "Idris" keeps its "Id").
Text without_label_prefix(const Text& piece) {
  const Text upper = text_upper(piece);
  for (const Text& w : label_words())
    if (static_cast<unsigned char>(w[0]) >= 0x80 && upper.size() > w.size() && upper.starts_with(w))
      return piece.substr(w.size());
  return piece;
}

// Blanks and quotes at either end of a field go.
Text trim_field(const Chars& chars, std::size_t first, std::size_t end) {
  const auto trimmed = [](std::string_view c) { return is_blank(c) || c == "\""; };
  while (first < end && trimmed(chars[first])) ++first;
  while (end > first && trimmed(chars[end - 1])) --end;
  Text out;
  for (std::size_t i = first; i < end; ++i) out += chars[i];
  return out;
}

// Numbering at the start of a line: "1.", "2、", "3)", "(4)", "①", "⑴", "⒈".
// Returns the index after it (after leading blanks), or the first non-blank.
std::size_t skip_numbering(const Chars& c) {
  std::size_t i = 0;
  while (i < c.size() && is_blank(c[i])) ++i;
  if (i < c.size() && two_byte(c[i], 0xA2, 0xB1, 0xE2)) return i + 1;
  const bool open = i < c.size() && (c[i] == "(" || c[i] == "\xA3\xA8" /* （ */);
  std::size_t j = open ? i + 1 : i;
  std::size_t digits = 0;
  while (j < c.size() && is_ascii_digit(c[j])) ++j, ++digits;
  if (digits == 0 || digits > 3 || j >= c.size()) return i;
  const std::string_view mark = c[j];
  const bool closes = mark == ")" || mark == "\xA3\xA9" /* ） */;
  const bool ends = closes || (!open && (mark == "." || mark == "\xA1\xA2" /* 、 */ || mark == "\xA3\xAE" /* ． */));
  // "1.10105E+17" is a number in scientific form, not "1." and the rest.
  if (!ends || (j + 1 < c.size() && is_digit(c[j + 1]))) return i;
  return j + 1;
}

// A spreadsheet's scientific form at c[i] (a digit that follows none):
// digits, an optional fraction, E, an optional sign, an exponent of 10 or
// more. Returns the index after it, or i when there is none.
std::size_t scientific_end(const Chars& c, std::size_t i) {
  std::size_t j = i;
  while (j < c.size() && is_ascii_digit(c[j])) ++j;
  if (j < c.size() && c[j] == "." ) {
    std::size_t k = j + 1;
    while (k < c.size() && is_ascii_digit(c[k])) ++k;
    if (k == j + 1) return i;
    j = k;
  }
  if (j >= c.size() || (c[j] != "E" && c[j] != "e")) return i;
  ++j;
  if (j < c.size() && (c[j] == "+" || c[j] == "-")) ++j;
  int exponent = 0;
  std::size_t digits = 0;
  for (; j < c.size() && is_ascii_digit(c[j]); ++j, ++digits)
    if (digits < 3) exponent = exponent * 10 + (c[j][0] - '0');  // a longer run is no exponent anyway
  if (digits == 0 || digits > 3 || exponent < 10) return i;
  return j;
}

// An 18-digit number whose last three digits are zeros and whose check
// digit is wrong: a spreadsheet kept its first 15 digits only.
bool zeroed_by_spreadsheet(const Chars& c, std::size_t first) {
  for (std::size_t k = first + 15; k < first + 18; ++k)
    if (digit_value(c[k]) != 0) return false;
  static constexpr int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (std::size_t k = 0; k < 17; ++k) sum += digit_value(c[first + k]) * weights[k];
  return "10X98765432"[sum % 11] != '0';
}

enum class LineKind { blank, header, person, nothing };

struct LineReading {
  LineKind kind = LineKind::blank;
  Person person;
  bool id_lost = false;
};

Text join(const Chars& c, std::size_t first, std::size_t end) {
  Text out;
  for (std::size_t i = first; i < end; ++i) out += c[i];
  return out;
}

LineReading read_line(std::string_view line) {
  LineReading r;
  const Chars c = gb18030_characters(line);
  std::vector<bool> used(c.size(), false);
  const std::size_t start = skip_numbering(c);
  for (std::size_t i = 0; i < start; ++i) used[i] = true;

  // The numbers: runs of digits with no digit beside them.
  for (std::size_t i = start; i < c.size();) {
    if (!is_digit(c[i]) || (i > 0 && is_digit(c[i - 1]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < c.size() && is_digit(c[end])) ++end;
    const std::size_t count = end - i;
    bool id = false, phone = false;
    if (const std::size_t sci = scientific_end(c, i); sci != i) {
      r.id_lost = true;
      end = sci;
    } else if (count == 17 && end < c.size() && is_x(c[end]) && (end + 1 == c.size() || !is_digit(c[end + 1]))) {
      id = true;
      ++end;
    } else if (count == 18 && zeroed_by_spreadsheet(c, i)) {
      r.id_lost = true;
    } else if (count == 18 || count == 15) {
      id = true;
    } else if (count == 11 && digit_value(c[i]) == 1) {
      phone = true;
    }
    Text& field = id ? r.person.id : r.person.phone;
    if ((id || phone) && field.empty()) field = join(c, i, end);
    if (id || phone || r.id_lost) std::fill(used.begin() + static_cast<std::ptrdiff_t>(i),
                                            used.begin() + static_cast<std::ptrdiff_t>(end), true);
    i = end;
  }

  // What is left, in pieces: labels go, the first piece with a letter is the name.
  bool tab_line = false;
  for (std::size_t i = 0; i < c.size(); ++i) tab_line = tab_line || (!used[i] && c[i] == "\t");
  int labels = 0, others = 0;
  for (std::size_t i = 0; i < c.size();) {
    if (used[i] || is_separator(c[i], tab_line)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < c.size() && !used[end] && !is_separator(c[end], tab_line)) ++end;
    const Text piece = trim_field(c, i, end);
    i = end;
    if (piece.empty()) continue;
    if (is_label(piece)) {
      ++labels;
      continue;
    }
    ++others;
    const Text name = without_label_prefix(piece);
    const Chars name_chars = gb18030_characters(name);
    if (r.person.name.empty() && std::any_of(name_chars.begin(), name_chars.end(), is_letter)) r.person.name = name;
  }

  const bool has_field = !r.person.name.empty() || !r.person.id.empty() || !r.person.phone.empty();
  if (has_field) r.kind = LineKind::person;
  else if (r.id_lost) r.kind = LineKind::nothing;
  else if (labels > 0 && others == 0) r.kind = LineKind::header;
  else if (others > 0) r.kind = LineKind::nothing;
  else r.kind = LineKind::blank;
  return r;
}

// The lines of a text, whichever line ends it uses; a last line without an
// end counts, an end at the very end opens no further line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      out.push_back(text);
      break;
    }
    out.push_back(text.substr(0, end));
    const std::size_t next = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    text.remove_prefix(next);
  }
  return out;
}

std::string_view trim_blanks(std::string_view line) {
  const Chars c = gb18030_characters(line);
  std::size_t first = 0, end = c.size();
  while (first < end && is_blank(c[first])) ++first;
  while (end > first && is_blank(c[end - 1])) --end;
  if (first == end) return {};
  return std::string_view(c[first].data(), static_cast<std::size_t>(c[end - 1].data() + c[end - 1].size() - c[first].data()));
}

}  // namespace

Text pass_reason_text(PassReason reason) {
  switch (reason) {
    case PassReason::blank: return utf8_to_text("空行");
    case PassReason::header: return utf8_to_text("表头");
    case PassReason::title: return utf8_to_text("标题");
    case PassReason::total: return utf8_to_text("合计");
    case PassReason::nothing: return utf8_to_text("没有姓名或号码");
    case PassReason::id_lost: return utf8_to_text("身份证号已被表格程序改成数字");
  }
  return {};
}

PeopleReading read_people(const Text& text) {
  PeopleReading out;
  int number = 0;
  for (std::string_view line : lines_of(text)) {
    ++number;
    LineReading r = read_line(line);
    if (r.kind == LineKind::person) {
      r.person.first_line = r.person.last_line = number;
      r.person.id_lost = r.id_lost;
      out.people.push_back(std::move(r.person));
      continue;
    }
    const PassReason reason = r.id_lost                      ? PassReason::id_lost
                              : r.kind == LineKind::header   ? PassReason::header
                              : r.kind == LineKind::blank    ? PassReason::blank
                                                             : PassReason::nothing;
    out.passed.push_back({number, Text(line), reason});
  }
  return out;
}

bool looks_like_people(const Text& pasted) {
  std::vector<std::string_view> filled;
  for (std::string_view line : lines_of(pasted))
    if (!trim_blanks(line).empty()) filled.push_back(trim_blanks(line));
  if (filled.size() >= 2) return true;
  if (filled.empty()) return false;
  if (filled.front().find('\t') != std::string_view::npos) return true;
  const LineReading r = read_line(filled.front());
  const bool number = !r.person.id.empty() || !r.person.phone.empty() || r.id_lost;
  const int fields = !r.person.name.empty() + !r.person.id.empty() + !r.person.phone.empty() + r.id_lost;
  return number && fields >= 2;
}

