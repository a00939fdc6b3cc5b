#include "people/numbers.h"

#include <algorithm>

namespace reader {

bool id_check_digit_right(View digits) {  // 18 characters, ASCII
  static constexpr int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (std::size_t k = 0; k < 17; ++k) sum += static_cast<int>(digits[k] - U'0') * weights[k];
  return U"10X98765432"[sum % 11] == digits[17];
}

bool all_ascii_digits(View s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char32_t c) { return in(c, U'0', U'9'); });
}

// The shape of a number's characters (ASCII digits and X): 18 characters of
// an ID, an old 15-digit ID, or a mobile phone, with a country code before
// it gone. An 18-digit ID whose last three digits are zeros and whose check
// digit is wrong was cut to 15 digits by a spreadsheet.
std::optional<std::pair<NumberKind, Str>> shape(View d) {
  const bool x_last = !d.empty() && d.back() == U'X';
  const View body = x_last ? d.substr(0, d.size() - 1) : d;
  if (!all_ascii_digits(body)) return std::nullopt;
  if (d.size() == 18) {
    if (!x_last && d.substr(15) == U"000" && !id_check_digit_right(d)) return std::pair{NumberKind::id_lost, Str()};
    return std::pair{NumberKind::id, Str(d)};
  }
  if (x_last) return std::nullopt;
  if (d.size() == 11 && d[0] == U'1') return std::pair{NumberKind::phone, Str(d)};
  if (d.size() == 13 && d.starts_with(U"861")) return std::pair{NumberKind::phone, Str(d.substr(2))};
  if (d.size() == 15 && d.starts_with(U"00861")) return std::pair{NumberKind::phone, Str(d.substr(4))};
  if (d.size() == 15) return std::pair{NumberKind::id, Str(d)};
  return std::nullopt;
}

// A spreadsheet's scientific form at s[i]: digits, a fraction, E, a sign,
// an exponent of 10 or more (1.10105E+17). The index after it, or i.
std::size_t scientific_end(View s, std::size_t i) {
  std::size_t j = i;
  while (j < s.size() && is_digit(s[j])) ++j;
  if (j == i) return i;
  if (j < s.size() && s[j] == U'.') {
    std::size_t k = j + 1;
    while (k < s.size() && is_digit(s[k])) ++k;
    if (k == j + 1) return i;
    j = k;
  }
  if (j >= s.size() || (s[j] != U'E' && s[j] != U'e')) return i;
  ++j;
  if (j < s.size() && (s[j] == U'+' || s[j] == U'-')) ++j;
  std::size_t digits = 0;
  int exponent = 0;
  for (; j < s.size() && is_digit(s[j]); ++j, ++digits)
    if (digits < 3) exponent = exponent * 10 + static_cast<int>(ascii_digit(s[j]) - U'0');
  if (digits == 0 || digits > 3 || exponent < 10) return i;
  return j;
}

// Between two groups of one written number: one or two of a blank, a dash or a dot.
bool joins_groups(View gap) {
  if (gap.empty() || gap.size() > 2) return false;
  return std::all_of(gap.begin(), gap.end(), [](char32_t c) {
    return c == U' ' || c == U'-' || c == U'.' || c == U'－' || c == U'—' || c == U'–' || c == U'‐' || c == U'．' ||
           c == U'_';
  });
}

struct Group {
  std::size_t begin, end;  // digits, and an X at the end when one follows
};

Str plain_digits(View written) {
  Str out;
  for (char32_t c : written)
    if (is_digit(c)) out.push_back(ascii_digit(c));
    else if (is_x(c)) out.push_back(U'X');
  return out;
}

Str for_field(Str digits, bool id) {
  const bool x_last = id && !digits.empty() && digits.back() == U'X';
  std::erase(digits, U'X');
  if (x_last) digits.push_back(U'X');
  return digits;
}

// Where a country code written before a phone starts: "+86 ", "(+86)",
// "（86）", "0086-". Returns begin unchanged when there is none.
std::size_t country_code_start(View s, std::size_t digits_begin) {
  std::size_t b = digits_begin;
  if (b > 0 && s[b - 1] == U'+') --b;
  else if (b > 0 && s[b - 1] == U'＋') --b;
  if (b > 0 && (s[b - 1] == U'(' || s[b - 1] == U'（')) --b;
  return b;
}

// Every number of a line: groups of digits parted by a blank, a dash or a
// dot are tried together, the longest that has a number's shape first.
std::vector<Number> find_numbers(View s) {
  std::vector<Group> groups;
  for (std::size_t i = 0; i < s.size();) {
    if (!is_digit(s[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && is_digit(s[j])) ++j;
    // An X ends an ID only where no letter goes on after it.
    if (j < s.size() && is_x(s[j]) && (j + 1 == s.size() || !is_latin(s[j + 1]))) ++j;
    groups.push_back({i, j});
    i = j;
  }
  std::vector<Number> out;
  for (std::size_t g = 0; g < groups.size();) {
    const std::size_t begin = groups[g].begin;
    // A number in scientific form that a spreadsheet made of an ID.
    if (const std::size_t sci = scientific_end(s, begin); sci != begin) {
      const bool before_ok = begin == 0 || !is_digit(s[begin - 1]);
      if (before_ok) {
        out.push_back({begin, sci, NumberKind::id_lost, {}});
        while (g < groups.size() && groups[g].begin < sci) ++g;
        continue;
      }
    }
    std::size_t last = g;
    while (last + 1 < groups.size() && last - g < 6 &&
           joins_groups(s.substr(groups[last].end, groups[last + 1].begin - groups[last].end)) &&
           (s[groups[last].end - 1] != U'X' && !is_x(s[groups[last].end - 1])))
      ++last;
    bool taken = false;
    for (std::size_t k = last + 1; k-- > g;) {
      const Str d = plain_digits(s.substr(begin, groups[k].end - begin));
      if (auto sh = shape(d)) {
        out.push_back({begin, groups[k].end, sh->first, sh->second});
        g = k + 1;
        taken = true;
        break;
      }
    }
    if (!taken) {
      out.push_back({begin, groups[g].end, NumberKind::other, plain_digits(s.substr(begin, groups[g].end - begin))});
      ++g;
    }
  }
  // A country code's plus and bracket belong to the phone as written.
  for (Number& n : out) {
    if (n.kind != NumberKind::phone) continue;
    std::size_t b = country_code_start(s, n.begin);
    n.begin = b;
    if (n.end < s.size() && (s[n.end] == U')' || s[n.end] == U'）') && b < n.begin) ++n.end;
  }
  // "(86) 138 0013 8000": a bracketed code as a number of its own before a phone.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    Number& code = out[i];
    const Number& phone = out[i + 1];
    if (code.kind == NumberKind::other && (code.filled == U"86" || code.filled == U"0086") &&
        phone.kind == NumberKind::phone && phone.begin - code.end <= 3) {
      code.kind = NumberKind::phone;
      code.begin = country_code_start(s, code.begin);
      code.filled = phone.filled;
      code.end = phone.end;
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
  }
  return out;
}

// A number of no shape that is plainly a mistyped one: 10 or 12 digits
// starting with 1 for a phone, 17 digits with a province's code for an ID.
bool mistyped_phone(View d) { return (d.size() == 10 || d.size() == 12) && d[0] == U'1' && all_ascii_digits(d); }
bool mistyped_id(View d) {
  if (d.size() != 17 || !all_ascii_digits(d)) return false;
  const int province = static_cast<int>(d[0] - U'0') * 10 + static_cast<int>(d[1] - U'0');
  return (province >= 11 && province <= 15) || (province >= 21 && province <= 23) || (province >= 31 && province <= 37) ||
         (province >= 41 && province <= 46) || (province >= 50 && province <= 54) || (province >= 61 && province <= 65);
}

}  // namespace reader
