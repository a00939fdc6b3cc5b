// How the 25 record groups and their controls are named. The window's layout
// and the record file (whose section names are the group titles) share it.
#pragma once

#include <string>
#include <string_view>

inline constexpr int kGroupCount = 25;
inline constexpr int kGroupsPerPage = 5;
inline constexpr std::string_view kFieldKeys[3] = {"姓名", "身份证", "手机号"};

std::string chinese_numeral(int n);  // 1..99: 一 … 二十五
std::string group_title(int group);  // 第七组
// A group box's caption; "▶ 第七组" while it holds the current person.
std::string group_box_title(int group, bool current);
std::string group_box_name(int group);
std::string edit_box_name(int group, std::string_view field_key);
std::string copy_button_name(int group, std::string_view field_key);
std::string restore_button_name(int group);
