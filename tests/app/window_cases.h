// Cases that every main window must pass, whichever toolkit draws it: the Qt
// window tests and the Win32 window tests read the same tables. Texts are UTF-8.
#pragma once

namespace window_cases {

// Each setter writes its source box into the phone boxes of groups first..last.
struct Fill {
  const char* button;
  const char* source;
  int first, last;
};
inline constexpr Fill kFills[] = {
    {"按钮_第一页设置", "编辑框_第一页手机号", 1, 5},
    {"按钮_第二页设置", "编辑框_第二页手机号", 6, 10},
    {"按钮_第三页设置", "编辑框_第三页手机号", 11, 15},
    {"按钮_第四页设置", "编辑框_第四页手机号", 16, 20},
    {"按钮_第五页设置", "编辑框_第五页手机号", 21, 25},
    {"按钮_全部页设置", "编辑框_全部手机号", 1, 25},
};

// Typed into an empty box: the limit of 11 or 18 holds, a name has none.
struct Typing {
  const char* box;
  const char* typed;
  const char* result;
};
inline constexpr Typing kTyping[] = {
    {"编辑框1_手机号", "1380013800099", "13800138000"},
    {"编辑框1_身份证", "11010119900307001199", "110101199003070011"},
    {"编辑框1_姓名", "Zhang San Feng the Thirtieth.!", "Zhang San Feng the Thirtieth.!"},
};

// Pasted at cursor into a box holding before: the first line only, and no
// more than the limit leaves room for. (Several lines into a record box are
// people: kPeopleTable.)
struct Paste {
  const char* box;
  const char* clipboard;
  const char* before;
  int cursor;
  const char* after;
};
inline constexpr Paste kPastes[] = {
    {"编辑框2_姓名", "王五\r\n", "", 0, "王五"},
    {"编辑框_全部手机号", "13800138000\r\n13900139000\r\n", "", 0, "13800138000"},
    {"编辑框2_手机号", "13800138000\n", "", 0, "13800138000"},
    {"编辑框2_身份证", "\r\n110101", "ab", 1, "ab"},
    {"编辑框_全部手机号", "X\rY", "ab", 1, "aXb"},
    {"编辑框1_手机号", "139123456789999", "", 0, "13912345678"},
    {"编辑框1_手机号", "3456789000000", "129", 2, "12345678909"},
};

// Text the program writes is never cut, whatever the limit.
inline constexpr const char* kLongPhone = "138001380001234";

// A record file in GBK whose group 3 holds a 15-digit old ID card number:
// [第三组] and 身份证=110105491231002.
inline constexpr const char kOldIdRecords[] =
    "[\xB5\xDA\xC8\xFD\xD7\xE9]\r\n"
    "\xC9\xED\xB7\xDD\xD6\xA4=110105491231002\r\n";

// A record file with one person in 第三组 and 第七组 (the same ID).
inline constexpr const char kDuplicateRecords[] =
    "[\xB5\xDA\xC8\xFD\xD7\xE9]\r\n"
    "\xC9\xED\xB7\xDD\xD6\xA4=110101198003072514\r\n"
    "[\xB5\xDA\xC6\xDF\xD7\xE9]\r\n"
    "\xC9\xED\xB7\xDD\xD6\xA4=110101198003072514\r\n";

// Rows copied from a spreadsheet, header and all, pasted into 编辑框2_姓名:
// they fill groups 2 to 4; group 3 holds text before. The last ID ends in a
// lowercase x, which goes into its box as the capital X forms take, unmarked.
inline constexpr const char kPeopleTable[] =
    "姓名\t身份证号\t手机号\r\n"
    "张三\t110101198003072514\t13800138000\r\n"
    "阿依古丽·买买提\t440304199001011233\t13900139000\r\n"
    "𠮷田\t11010519491231002x\t13700137000\r\n";
struct Row {
  const char* name;
  const char* id;
  const char* phone;
};
inline constexpr Row kPeopleRows[] = {
    {"张三", "110101198003072514", "13800138000"},
    {"阿依古丽·买买提", "440304199001011233", "13900139000"},
    {"𠮷田", "11010519491231002X", "13700137000"},
};
inline constexpr const char kRewrittenIdMark[] = "";
// Numbers every group's boxes must show whole, and a name too long for its box.
inline constexpr const char* kWholeIdCardNumber = "11010519491231002X";
inline constexpr const char* kWholePhoneNumber = "13800138000";
inline constexpr const char* kLongName = "热合曼·阿不都";

}  // namespace window_cases
