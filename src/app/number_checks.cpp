#include "app/number_checks.h"

#include <ctime>
#include <string>
#include <vector>

#include "text/codepage.h"
#include "text/gb18030.h"
#include "window/record_groups.h"

namespace {

using Chars = std::vector<std::string_view>;

bool is_blank(std::string_view c) { return c == " " || c == "\xA1\xA1"; }
bool is_digit(std::string_view c) { return c.size() == 1 && c[0] >= '0' && c[0] <= '9'; }
// GBK's full-width forms of the ASCII characters (０ to ９, Ｘ, …): an input
// method left in full-width mode types them, and forms do not take them.
bool is_full_width(std::string_view c) { return c.size() == 2 && static_cast<unsigned char>(c[0]) == 0xA3; }

bool any_of(const Chars& chars, bool (*test)(std::string_view)) {
  for (std::string_view c : chars)
    if (test(c)) return true;
  return false;
}

bool all_digits(const Chars& chars, std::size_t first, std::size_t count) {
  for (std::size_t i = first; i < first + count && i < chars.size(); ++i)
    if (!is_digit(chars[i])) return false;
  return true;
}

int digits_value(const Chars& chars, std::size_t first, std::size_t count) {
  int value = 0;
  for (std::size_t i = first; i < first + count; ++i) value = value * 10 + (chars[i][0] - '0');
  return value;
}

bool leap_year(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

Text reason(std::string_view utf8) { return utf8_to_text(utf8); }

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

Text blank_problem(const Text& text) {
  const Chars chars = gb18030_characters(text);
  if (!chars.empty() && (is_blank(chars.front()) || is_blank(chars.back())))
    return reason("开头或末尾有空格");
  return {};
}

Text id_card_problem(const Text& id, const DateTime& today) {
  const Chars chars = gb18030_characters(id);
  if (chars.empty()) return {};
  if (any_of(chars, is_full_width)) return reason("身份证号含全角字符，应改用半角");
  if (any_of(chars, is_blank)) return reason("身份证号中间有空格");
  if (chars.size() == 15 && all_digits(chars, 0, 15))
    return reason("这是 15 位的旧身份证号，应换成 18 位");
  // The same sentence all the while a number is typed: a screen reader says
  // a changed description each time, and would count out every key.
  if (chars.size() != 18) return reason("身份证号应为 18 位");
  if (!all_digits(chars, 0, 17)) return reason("身份证号前 17 位应全是数字");
  const std::string_view last = chars[17];
  if (!is_digit(last) && last != "X" && last != "x") return reason("身份证号末位应为数字或 X");

  // Characters 7 to 14: the birth date, YYYYMMDD.
  const int year = digits_value(chars, 6, 4), month = digits_value(chars, 10, 2), day = digits_value(chars, 12, 2);
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return reason("出生日期不存在");
  if (year < 1900) return reason("出生日期早于 1900 年");
  const int birth = year * 10000 + month * 100 + day;
  if (birth > today.year * 10000 + today.month * 100 + today.day) return reason("出生日期晚于今天");

  static constexpr int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (int i = 0; i < 17; ++i) sum += (chars[static_cast<std::size_t>(i)][0] - '0') * weights[i];
  const char expected = "10X98765432"[sum % 11];
  if (last == "x" && expected == 'X') return reason("身份证号末位应为大写 X");
  // Said as what the first 17 give: a typo among them shows here too, and
  // the user must not be led to "fix" the last character instead.
  if ((last == "x" ? 'X' : last[0]) != expected)
    return reason(std::string("校验位不符，按前 17 位应为 ") + expected);
  return {};
}

Text phone_problem(const Text& phone) {
  const Chars chars = gb18030_characters(phone);
  if (chars.empty()) return {};
  if (any_of(chars, is_full_width)) return reason("手机号含全角字符，应改用半角");
  if (any_of(chars, is_blank)) return reason("手机号中间有空格");
  if (!all_digits(chars, 0, chars.size()) || chars.size() != 11) return reason("手机号应为 11 位数字");
  if (chars[0] != "1") return reason("手机号应以 1 开头");
  if (chars[1][0] < '3') return reason("手机号第 2 位应为 3 到 9");
  return {};
}

Text edit_box_problem(std::string_view box, const Text& text, const DateTime& today) {
  if (Text blank = blank_problem(text); !blank.empty()) return blank;
  if (ends_with(box, "_身份证")) return id_card_problem(text, today);
  if (ends_with(box, "手机号")) return phone_problem(text);
  return {};
}

DateTime local_today() {
  const std::time_t now = std::time(nullptr);
  // Only the GUI thread asks, so the C library's shared result is safe here.
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) return make_datetime(9999, 12, 31, 0, 0, 0);
  return make_datetime(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, 0, 0, 0);
}

std::vector<Text> duplicate_problems(const std::vector<HeldPerson>& groups) {
  std::vector<Text> reasons(groups.size());
  for (std::size_t a = 0; a < groups.size(); ++a) {
    std::string others;
    for (std::size_t b = 0; b < groups.size(); ++b) {
      const HeldPerson &x = groups[a], &y = groups[b];
      if (a == b || !same_person(x.name, x.id, x.phone, y.name, y.id, y.phone)) continue;
      others += (others.empty() ? "" : "、") + group_title(static_cast<int>(b) + 1);
    }
    if (!others.empty()) reasons[a] = reason("与" + others + "重复");
  }
  return reasons;
}

std::string_view duplicate_mark_field(const HeldPerson& person) {
  return person.id.empty() ? kFieldKeys[0] : kFieldKeys[1];
}

namespace {

bool is_record_box(std::string_view box) {
  for (int g = 1; g <= kGroupCount; ++g)
    for (std::string_view key : kFieldKeys)
      if (box == edit_box_name(g, key)) return true;
  return false;
}

}  // namespace

void check_edit_box(Window& window, std::string_view box) {
  const DateTime today = local_today();
  if (!is_record_box(box)) {
    window.mark_edit_box(box, edit_box_problem(box, window.edit_text(box), today));
    return;
  }
  // A record box: a change may make or end a duplicate in any group, so
  // every group's marks are worked out again. A box whose sentence stays
  // the same is not told again (a screen reader would say it each time).
  std::vector<HeldPerson> groups;
  for (int g = 1; g <= kGroupCount; ++g)
    groups.push_back({window.edit_text(edit_box_name(g, kFieldKeys[0])), window.edit_text(edit_box_name(g, kFieldKeys[1])),
                      window.edit_text(edit_box_name(g, kFieldKeys[2]))});
  const std::vector<Text> duplicates = duplicate_problems(groups);
  for (int g = 1; g <= kGroupCount; ++g) {
    const HeldPerson& held = groups[static_cast<std::size_t>(g - 1)];
    const std::string_view marked_field = duplicate_mark_field(held);
    for (std::string_view key : kFieldKeys) {
      const std::string name = edit_box_name(g, key);
      const Text& text = key == kFieldKeys[0] ? held.name : key == kFieldKeys[1] ? held.id : held.phone;
      Text problem = edit_box_problem(name, text, today);
      const Text& duplicate = duplicates[static_cast<std::size_t>(g - 1)];
      if (key == marked_field && !duplicate.empty()) {
        if (!problem.empty()) problem += reason("；");
        problem += duplicate;
      }
      // Only this box and the boxes that can carry a duplicate's mark.
      if (name == box || key != kFieldKeys[2]) window.mark_edit_box(name, problem);
    }
  }
}
