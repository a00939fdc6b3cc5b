// The soft checks of ID card numbers, phone numbers and blanks, and their
// binding to every edit box. All numbers here are made up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/events.h"
#include "app/layout.h"
#include "app/number_checks.h"
#include "support/memory_window.h"
#include "text/codepage.h"

namespace {

std::string utf8(const Text& t) { return text_to_utf8(t); }
Text g(std::string_view utf8_text) { return utf8_to_text(utf8_text); }

const DateTime kToday = make_datetime(2024, 3, 5, 0, 0, 0);

// "" for a number that passes.
struct Case {
  const char* number;
  const char* reason;
};

TEST(IdCardCheck, TableOfCases) {
  const Case cases[] = {
      {"11010519491231002X", ""},  // ends in X
      {"110101199003070011", ""},  // ends in a digit
      {"440304200002291236", ""},  // 29 February 2000 exists
      {"110101190002290011", "出生日期不存在"},  // 1900 was no leap year
      {"110101199002300015", "出生日期不存在"},
      {"110101199013010019", "出生日期不存在"},
      {"110101189912310017", "出生日期早于 1900 年"},
      {"110101202403050014", ""},                   // born today
      {"110101202403060013", "出生日期晚于今天"},  // born tomorrow
      {"11010519491231002x", "身份证号末位应为大写 X"},
      {"11010519491231003x", "校验位不符，按前 17 位应为 8"},  // a lowercase x that is wrong anyway
      {"110101199003070012", "校验位不符，按前 17 位应为 1"},
      {"101101199003070011", "校验位不符，按前 17 位应为 0"},  // first two swapped
      {"110101199003700011", "出生日期不存在"},               // day's digits swapped
      {"11010519491231002", "身份证号应为 18 位"},
      {"11010519491231002X1", "身份证号应为 18 位"},
      {"110105491231002", "这是 15 位的旧身份证号，应换成 18 位"},
      {"1101051949123100", "身份证号应为 18 位"},
      {"110101 99003070011", "身份证号中间有空格"},
      {"110101　99003070011", "身份证号中间有空格"},  // the full-width blank
      {"１１０１０５１９４９１２３１００２X", "身份证号含全角字符，应改用半角"},
      {"11010519491231002Ｘ", "身份证号含全角字符，应改用半角"},
      {"1101051949123100AX", "身份证号前 17 位应全是数字"},
      {"11010519491231002Y", "身份证号末位应为数字或 X"},
      {"张三", "身份证号应为 18 位"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(utf8(id_card_problem(g(c.number), kToday)), c.reason);
  }
}

TEST(IdCardCheck, EverySingleCharacterChangeAndEveryNeighbourSwapIsCaught) {
  for (const std::string valid : {"11010519491231002X", "440304200002291236", "32058319850615412X"}) {
    ASSERT_EQ(id_card_problem(valid, kToday), "") << valid;
    for (std::size_t i = 0; i < valid.size(); ++i) {
      const std::string others = i == 17 ? "0123456789X" : "0123456789";
      for (char c : others) {
        if (c == valid[i]) continue;
        std::string changed = valid;
        changed[i] = c;
        EXPECT_NE(id_card_problem(changed, kToday), "") << changed;
      }
      if (i + 1 < 17 && valid[i] != valid[i + 1]) {
        std::string swapped = valid;
        std::swap(swapped[i], swapped[i + 1]);
        EXPECT_NE(id_card_problem(swapped, kToday), "") << swapped;
      }
    }
  }
}

// The first 17 characters completed by their right check digit, so that only
// the birth date can be what is wrong.
std::string with_check_digit(const std::string& first17) {
  static constexpr int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (std::size_t i = 0; i < 17; ++i) sum += (first17[i] - '0') * weights[i];
  return first17 + "10X98765432"[sum % 11];
}

TEST(IdCardCheck, ImpossibleBirthDatesAreMarkedEvenWithARightCheckDigit) {
  const struct {
    const char* birth;  // YYYYMMDD
    const char* reason;
  } cases[] = {
      {"19900007", "出生日期不存在"},  // month 00
      {"19901307", "出生日期不存在"},  // month 13
      {"19900300", "出生日期不存在"},  // day 00
      {"19900132", "出生日期不存在"},  // day 32
      {"19900431", "出生日期不存在"},  // 31 April
      {"19010229", "出生日期不存在"},  // 29 February of a common year
      {"21000229", "出生日期不存在"},  // a century that is no leap year
      {"20000229", ""},                // a century that is one
      {"19900131", ""},
      {"19901231", ""},
  };
  for (const auto& c : cases) {
    const std::string id = with_check_digit(std::string("110101") + c.birth + "001");
    SCOPED_TRACE(id);
    EXPECT_EQ(utf8(id_card_problem(g(id), kToday)), c.reason);
  }
}

TEST(IdCardCheck, ABirthDateAfterTheComputersTodayIsMarked) {
  const auto date = [](const DateTime& d) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d", d.year, d.month, d.day);
    return std::string(digits);
  };
  const DateTime today = local_today();
  const DateTime tomorrow = datetime_add_hours(today, 24);
  EXPECT_EQ(utf8(edit_box_problem("编辑框1_身份证", "110101" + date(tomorrow) + "0011", local_today())),
            "出生日期晚于今天");
  // Born today: no date problem, so only the check digit can be wrong.
  const std::string born_today = utf8(edit_box_problem("编辑框1_身份证", "110101" + date(today) + "0011", today));
  EXPECT_TRUE(born_today.empty() || born_today.rfind("校验位不符", 0) == 0) << born_today;
}

TEST(PhoneCheck, TableOfCases) {
  const Case cases[] = {
      {"13800138000", ""},
      {"19912345678", ""},
      {"13912345678", ""},
      {"", ""},
      {"1380013800", "手机号应为 11 位数字"},
      {"138001380001", "手机号应为 11 位数字"},
      {"138001380001234", "手机号应为 11 位数字"},
      {"23800138000", "手机号应以 1 开头"},
      {"12800138000", "手机号第 2 位应为 3 到 9"},
      {"10800138000", "手机号第 2 位应为 3 到 9"},
      {"1380013800a", "手机号应为 11 位数字"},
      {"138-0013-8000", "手机号应为 11 位数字"},
      {"138 0013 8000", "手机号中间有空格"},
      {"１３８００１３８０００", "手机号含全角字符，应改用半角"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(utf8(phone_problem(g(c.number))), c.reason);
  }
}

TEST(BlankCheck, ABlankAtEitherEndIsMarkedInEveryBox) {
  struct BoxCase {
    const char* box;
    const char* text;
    const char* reason;
  };
  const char* blank = "开头或末尾有空格";
  const BoxCase cases[] = {
      {"编辑框1_姓名", " 张三", blank},
      {"编辑框1_姓名", "张三 ", blank},
      {"编辑框1_姓名", "　张三", blank},
      {"编辑框1_姓名", "张三　", blank},
      {"编辑框1_姓名", "啊　", blank},  // 啊 ends in the byte A1: the blank is still found
      {"编辑框1_姓名", " ", blank},
      {"编辑框1_姓名", "张　三", ""},   // inside a name it belongs there
      {"编辑框1_姓名", "\t张三\r\n", ""},  // tab, CR and LF are not blanks
      {"编辑框1_姓名", "Zhang San", ""},
      {"编辑框1_身份证", "11010519491231002X ", blank},
      {"编辑框25_身份证", " 11010519491231002X", blank},
      {"编辑框7_手机号", "13800138000 ", blank},
      {"编辑框_全部手机号", "　13800138000", blank},
      {"编辑框_第三页手机号", "13800138000", ""},
      {"编辑框_第三页手机号", "1380013800", "手机号应为 11 位数字"},
      {"编辑框9_身份证", "110105491231002", "这是 15 位的旧身份证号，应换成 18 位"},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " <- [" + c.text + "]");
    EXPECT_EQ(utf8(edit_box_problem(c.box, g(c.text), kToday)), c.reason);
  }
  // From a hand-edited file: a lead byte with no character after it, then a
  // blank, which the box shows as a blank.
  EXPECT_EQ(utf8(edit_box_problem("编辑框1_姓名", "ab\xA9 ", kToday)), blank);
}

// Every one of the 81 edit boxes answers a change of its text with its check;
// the window shows the mark and takes it away again.
TEST(EditBoxEvents, EveryEditBoxIsCheckedWhenItsTextChanges) {
  const EventTable events = main_window_events();
  test_support::MemoryWindow w;
  int boxes = 0;
  for (const ControlDef& c : main_window_layout().controls) {
    if (c.kind != ControlKind::edit_box) continue;
    SCOPED_TRACE(c.name);
    ++boxes;
    const auto* handler = find_handler(events, c.name);
    ASSERT_NE(handler, nullptr);
    w.set_edit_text(c.name, g("Ａ "));
    (*handler)(w);
    EXPECT_EQ(utf8(w.marks[c.name]), "开头或末尾有空格");
    w.set_edit_text(c.name, "");
    (*handler)(w);
    EXPECT_EQ(w.marks.count(c.name), 0u);
  }
  EXPECT_EQ(boxes, 81);
  // A marked box still copies whole.
  w.set_edit_text("编辑框4_身份证", "11010519491231002x");
  (*find_handler(events, "编辑框4_身份证"))(w);
  EXPECT_EQ(utf8(w.marks["编辑框4_身份证"]), "身份证号末位应为大写 X");
  (*find_handler(events, "按钮4_身份证"))(w);
  EXPECT_EQ(w.clipboard, "11010519491231002x");
  EXPECT_EQ(w.edits["编辑框4_身份证"], "11010519491231002x");
}

}  // namespace

namespace {

// The same person in two groups is marked in both, with the other group
// named, and the marks go when the duplicate does. An ID is matched by
// itself; a person without one by name and phone; a phone alone (the phone
// setters put one into every group) is nobody.
TEST(DuplicateMarks, TheSamePersonInTwoGroupsIsMarkedInBoth) {
  const EventTable events = main_window_events();
  test_support::MemoryWindow w;
  const auto type = [&](std::string_view box, std::string_view text) {
    w.set_edit_text(box, utf8_to_text(text));
    (*find_handler(events, std::string(box)))(w);
  };
  type("编辑框9_姓名", "张浩然");
  type("编辑框9_身份证", "110101198003072514");
  type("编辑框10_身份证", "110101198003072514");
  EXPECT_EQ(utf8(w.marks["编辑框9_身份证"]), "与第十组重复");
  EXPECT_EQ(utf8(w.marks["编辑框10_身份证"]), "与第九组重复");
  // A third holder is named too; a wrong check digit comes first.
  type("编辑框2_身份证", "110101198003072514");
  EXPECT_EQ(utf8(w.marks["编辑框10_身份证"]), "与第二组、第九组重复");
  type("编辑框2_身份证", "");
  type("编辑框10_身份证", "110101198003072515");
  EXPECT_EQ(utf8(w.marks["编辑框10_身份证"]), "校验位不符，按前 17 位应为 4");
  EXPECT_EQ(w.marks.count("编辑框9_身份证"), 0u);
  // Without IDs: the same name and phone, marked on the name boxes.
  type("编辑框10_身份证", "");
  type("编辑框9_身份证", "");
  type("编辑框9_手机号", "13800138000");
  type("编辑框10_姓名", "张浩然");
  EXPECT_EQ(w.marks.count("编辑框9_姓名"), 0u);  // another phone: maybe another 张浩然
  type("编辑框10_手机号", "13800138000");
  EXPECT_EQ(utf8(w.marks["编辑框9_姓名"]), "与第十组重复");
  EXPECT_EQ(utf8(w.marks["编辑框10_姓名"]), "与第九组重复");
  // One phone set into every group makes no duplicate of its own.
  w.set_edit_text("编辑框_全部手机号", "13800138000");
  (*find_handler(events, "按钮_全部页设置"))(w);
  type("编辑框10_姓名", "");
  EXPECT_TRUE(w.marks.empty()) << w.marks.begin()->first;
}

}  // namespace
