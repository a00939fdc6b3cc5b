/*
 * Builds the Chinese group titles and the control names from a group number; names use plain
 * digits, titles use numerals.
 */
#include "window/record_groups.h"

std::string chinese_numeral(int n) {
  static constexpr const char* digits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  // Outside 1..99 the number stays in digits, which also keeps the table index in range.
  if (n <= 0 || n >= 100) return std::to_string(n);
  const int tens = n / 10, ones = n % 10;
  std::string s;
  // The tens digit is left out below 20, and a zero adds nothing: 11 is 十一, 20 is 二十.
  if (tens > 1) s += digits[tens];
  if (tens >= 1) s += "十";
  s += digits[ones];
  return s;
}

std::string group_title(int group) { return "第" + chinese_numeral(group) + "组"; }
std::string group_box_title(int group, bool current) { return (current ? "\u25B6 " : "") + group_title(group); }
std::string group_box_name(int group) { return "分组框" + std::to_string(group); }
std::string edit_box_name(int group, std::string_view key) {
  return "编辑框" + std::to_string(group) + "_" + std::string(key);
}
std::string copy_button_name(int group, std::string_view key) {
  return "按钮" + std::to_string(group) + "_" + std::string(key);
}
std::string restore_button_name(int group) { return "按钮" + std::to_string(group) + "_恢复"; }
