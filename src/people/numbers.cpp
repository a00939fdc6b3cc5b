#include "people/numbers.h"

#include <algorithm>

#include "people/words.h"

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

namespace {

int number_at(View d, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t k = at; k < at + n; ++k) v = v * 10 + static_cast<int>(d[k] - U'0');
  return v;
}

bool real_date(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= (month == 2 && !leap ? 28 : days[month - 1]);
}

// Provinces, and Hong Kong, Macao and Taiwan's residence permits (81, 82, 83).
bool real_region(View d) {
  const int p = number_at(d, 0, 2);
  return (p >= 11 && p <= 15) || (p >= 21 && p <= 23) || (p >= 31 && p <= 37) || (p >= 41 && p <= 46) ||
         (p >= 50 && p <= 54) || (p >= 61 && p <= 65) || p == 71 || p == 81 || p == 82 || p == 83;
}

}  // namespace

bool id_date_and_region_right(View d) {
  if (d.size() == 18) {
    if (!all_ascii_digits(d.substr(0, 17))) return false;
    const int year = number_at(d, 6, 4);
    return real_region(d) && year >= 1900 && year <= 2099 && real_date(year, number_at(d, 10, 2), number_at(d, 12, 2));
  }
  if (d.size() == 15 && all_ascii_digits(d))
    return real_region(d) && real_date(1900 + number_at(d, 6, 2), number_at(d, 8, 2), number_at(d, 10, 2));
  return false;
}

bool luhn_right(View d) {
  if (!all_ascii_digits(d)) return false;
  int sum = 0;
  for (std::size_t k = 0; k < d.size(); ++k) {
    int v = static_cast<int>(d[d.size() - 1 - k] - U'0');
    if (k % 2 == 1) v = v * 2 > 9 ? v * 2 - 9 : v * 2;
    sum += v;
  }
  return sum % 10 == 0;
}

NumberKind classify(View d) {
  const bool x_last = !d.empty() && d.back() == U'X';
  const View body = x_last ? d.substr(0, d.size() - 1) : d;
  if (!all_ascii_digits(body)) return NumberKind::other;
  if (d.size() == 18 && id_date_and_region_right(d)) {
    // Rounded to 15 digits by a spreadsheet: its last three are zeros and its check digit fails.
    if (!x_last && d.substr(15) == U"000" && !id_check_digit_right(d)) return NumberKind::id_lost;
    return NumberKind::id;
  }
  if (x_last) return NumberKind::other;
  const auto mobile = [](View m) { return m.size() == 11 && m[0] == U'1' && m[1] >= U'3'; };
  if (mobile(d) || (d.size() == 13 && d.starts_with(U"86") && mobile(d.substr(2))) ||
      (d.size() == 15 && d.starts_with(U"0086") && mobile(d.substr(4))))
    return NumberKind::phone;
  if (d.size() == 15 && id_date_and_region_right(d)) return NumberKind::id;
  if (d.size() >= 16 && d.size() <= 19 && (luhn_right(d) || d.starts_with(U"62"))) return NumberKind::bank_card;
  if (d.size() >= 10 && d.size() <= 12 && d[0] == U'0' && d[1] != U'0') return NumberKind::landline;
  if (d.size() == 8 && real_date(number_at(d, 0, 4), number_at(d, 4, 2), number_at(d, 6, 2)) &&
      number_at(d, 0, 4) >= 1900 && number_at(d, 0, 4) <= 2099)
    return NumberKind::date;
  return NumberKind::other;
}

// The shape of a number's characters (ASCII digits and X): an ID, a lost
// ID, or a mobile with a country code before it gone.
std::optional<std::pair<NumberKind, Str>> shape(View d) {
  const NumberKind k = classify(d);
  if (k == NumberKind::phone) return std::pair{k, Str(d.substr(d.size() - 11))};
  if (k == NumberKind::id) return std::pair{k, Str(d)};
  if (k == NumberKind::id_lost) return std::pair{k, Str()};
  return std::nullopt;
}

Str kind_name(NumberKind k) {
  switch (k) {
    case NumberKind::id: return U"身份证号";
    case NumberKind::phone: return U"手机号";
    case NumberKind::id_lost: return U"身份证号";
    case NumberKind::landline: return U"固定电话";
    case NumberKind::bank_card: return U"银行卡";
    case NumberKind::date: return U"日期";
    case NumberKind::time: return U"时间";
    case NumberKind::postcode: return U"邮编";
    case NumberKind::count: return U"数量";
    case NumberKind::other: return U"号码";
  }
  return U"号码";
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
  out.reserve(written.size());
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

// Whether groups of these sizes are how a number of this kind is written.
// A mobile glued to whatever follows it is never one of them.
bool grouped_as(NumberKind kind, const std::vector<std::size_t>& sizes, View d) {
  using G = std::vector<std::size_t>;
  // The ways are made once: this is asked for every run of digit groups.
  const auto any = [&](const std::vector<G>& ways) {
    for (const G& w : ways)
      if (w == sizes) return true;
    return false;
  };
  switch (kind) {
    case NumberKind::phone: {
      // A country code as a group of its own before a mobile's groups.
      G rest = sizes;
      if (sizes.size() >= 2 && d.size() > 11 && (sizes[0] == 2 || sizes[0] == 4)) rest.erase(rest.begin());
      return rest.size() == 1 ? rest != sizes : rest == G{3, 4, 4} || rest == G{3, 8} || rest == G{7, 4} || rest == G{11};
    }
    case NumberKind::id:
    case NumberKind::id_lost: {
      static const std::vector<G> old_ids{{6, 6, 3}, {6, 9}};
      static const std::vector<G> ids{{6, 8, 4}, {6, 4, 4, 4}, {6, 4, 2, 2, 4}, {3, 3, 4, 4, 4}, {6, 6, 6}, {6, 12}, {6, 8, 3, 1}, {4, 4, 4, 4, 2}};
      return any(d.size() == 15 ? old_ids : ids);
    }
    case NumberKind::bank_card: {
      static const std::vector<G> cards{{4, 4, 4, 4}, {4, 4, 4, 4, 1}, {4, 4, 4, 4, 2}, {4, 4, 4, 4, 3}, {6, 13}, {6, 10}, {6, 12}};
      return any(cards);
    }
    case NumberKind::date: {
      static const std::vector<G> dates{{4, 2, 2}};
      return any(dates);
    }
    case NumberKind::landline: {
      static const std::vector<G> landlines{{3, 8}, {3, 7}, {4, 7}, {4, 8}, {3, 4, 4}, {4, 3, 4}, {4, 4, 4}};
      return d[0] == U'0' && any(landlines);
    }
    default:
      return false;
  }
}

// A number of no kind by its digits alone, by what stands beside it: a date
// (2026-12-18, 2026年), a time (09:00), a count (2枚, 45岁), a postcode after 邮编.
NumberKind kind_by_surroundings(View s, std::size_t begin, std::size_t end) {
  const char32_t after = end < s.size() ? s[end] : 0;
  const char32_t before = begin > 0 ? s[begin - 1] : 0;
  if (after == U':' || after == U'：' || before == U':') {
    if (end + 1 < s.size() && is_digit(s[end + 1]) && end - begin <= 2) return NumberKind::time;
    if (before == U':' && begin >= 2 && is_digit(s[begin - 2]) && end - begin <= 2) return NumberKind::time;
  }
  if (after == U'年' || after == U'月' || after == U'日' || after == U'/' ||
      ((after == U'-' || after == U'.') && end - begin == 4 && end + 1 < s.size() && is_digit(s[end + 1])))
    return NumberKind::date;
  if (after != 0 && is_count_unit(after)) return NumberKind::count;
  if (end - begin == 6 && begin >= 2 && s.substr(0, begin).find(U"邮编") != View::npos) return NumberKind::postcode;
  return NumberKind::other;
}

// Every number of a line: groups of digits parted by a blank, a dash or a
// dot are tried together, the longest that has a number's shape first.
std::vector<Number> find_numbers(View s) {
  std::vector<Group> groups;
  groups.reserve(16);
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
  out.reserve(groups.size());
  std::vector<std::size_t> sizes;  // kept between tries: asked for every run of groups
  sizes.reserve(8);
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
    while (last + 1 < groups.size() && last - g < 5 &&
           joins_groups(s.substr(groups[last].end, groups[last + 1].begin - groups[last].end)) &&
           !is_x(s[groups[last].end - 1]))
      ++last;
    bool taken = false;
    for (std::size_t k = last; k > g; --k) {
      sizes.clear();
      std::size_t total = 0;
      for (std::size_t m = g; m <= k; ++m) {
        sizes.push_back(groups[m].end - groups[m].begin);
        total += sizes.back();
      }
      if (total < 8 || total > 19) continue;  // no grouped number is shorter or longer
      const Str d = plain_digits(s.substr(begin, groups[k].end - begin));
      const NumberKind kind = classify(d);
      if (!grouped_as(kind, sizes, d)) continue;
      out.push_back({begin, groups[k].end, kind, kind == NumberKind::phone ? d.substr(d.size() - 11) : d});
      g = k + 1;
      taken = true;
      break;
    }
    if (!taken) {
      const Str d = plain_digits(s.substr(begin, groups[g].end - begin));
      const std::size_t end = groups[g].end;
      NumberKind kind = classify(d);
      if (kind == NumberKind::other) kind = kind_by_surroundings(s, begin, end);
      out.push_back({begin, end, kind, kind == NumberKind::phone ? d.substr(d.size() - 11) : kind == NumberKind::id_lost ? Str() : d});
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
