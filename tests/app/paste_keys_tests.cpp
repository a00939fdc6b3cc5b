// The global paste keys' rules on the in-memory window: who the current
// person is, which field a key takes, what is greyed, when nothing is pasted.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/events.h"
#include "app/paste_keys.h"
#include "clock/clock.h"
#include "support/memory_window.h"
#include "text/codepage.h"
#include "window/record_groups.h"

namespace {

using test_support::MemoryWindow;

struct KeyCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> filled;  // edit box → text (UTF-8)
  std::vector<std::string> greyed;                          // copy buttons greyed before
  const char* key;  // 姓名, 身份证, 手机号; "" for Ctrl+Alt+0
  bool clipboard_fails = false;
  bool paste_waiting = false;
  std::optional<std::string> pasted;  // the one text typed, if any
  std::vector<std::string> greyed_now;  // buttons the key greyed
  int current_after = 0;
};

const std::vector<KeyCase> kKeyCases = {
    {"first group's name", {{"编辑框1_姓名", "张𠮷三"}, {"编辑框1_身份证", "110"}}, {}, "姓名",
     false, false, "张𠮷三", {"按钮1_姓名"}, 1},
    {"empty group skipped; the person stays marked while buttons are left",
     {{"编辑框2_姓名", "李四"}}, {}, "姓名", false, false, "李四", {"按钮2_姓名"}, 2},
    {"a person whose filled fields are used stays marked: the next one's field is not taken",
     {{"编辑框1_姓名", "张三"}, {"编辑框2_身份证", "220"}}, {"按钮1_姓名"}, "身份证", false, false,
     std::nullopt, {}, 1},
    {"used field of the current person: nothing",
     {{"编辑框1_姓名", "张三"}, {"编辑框1_身份证", "110"}}, {"按钮1_姓名"}, "姓名", false, false,
     std::nullopt, {}, 1},
    {"empty field of the current person: nothing, the next person not taken",
     {{"编辑框1_姓名", "张三"}, {"编辑框2_手机号", "139"}}, {}, "手机号", false, false,
     std::nullopt, {}, 1},
    {"nobody left", {{"编辑框3_姓名", "王五"}}, {"按钮3_姓名", "按钮3_身份证", "按钮3_手机号"}, "姓名",
     false, false, std::nullopt, {}, 0},
    {"the last group", {{"编辑框25_手机号", "13900000025"}}, {}, "手机号", false, false,
     "13900000025", {"按钮25_手机号"}, 25},
    {"clipboard that cannot be had: button usable, nothing typed",
     {{"编辑框1_姓名", "张三"}}, {}, "姓名", true, false, std::nullopt, {}, 1},
    {"the last paste still waits: key not taken", {{"编辑框1_姓名", "张三"}}, {}, "姓名", false,
     true, std::nullopt, {}, 1},
    {"Ctrl+Alt+0 greys what is left and moves on",
     {{"编辑框1_姓名", "张三"}, {"编辑框1_身份证", "110"}, {"编辑框4_姓名", "赵六"}},
     {"按钮1_姓名"}, "", false, false, std::nullopt, {"按钮1_身份证", "按钮1_手机号"}, 4},
    {"Ctrl+Alt+0 with nobody left", {}, {}, "", false, false, std::nullopt, {}, 0},
};

TEST(PasteKeys, CurrentPersonRules) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.what);
    MemoryWindow w;
    for (const auto& [box, text] : c.filled) w.edits[box] = utf8_to_text(text);
    for (const std::string& button : c.greyed) w.disabled[button] = true;
    w.clipboard = "before";
    w.clipboard_fails = c.clipboard_fails;
    w.paste_still_waiting = c.paste_waiting;
    const auto before = w.disabled;

    PasteKeys keys;
    if (*c.key == '\0')
      keys.next_person(w);
    else
      keys.paste_field(w, c.key);

    if (c.pasted) {
      ASSERT_EQ(w.pasted.size(), 1u);
      EXPECT_EQ(text_to_utf8(w.pasted[0]), *c.pasted);
      EXPECT_EQ(text_to_utf8(w.clipboard), *c.pasted);  // the clipboard keeps it
    } else {
      EXPECT_TRUE(w.pasted.empty());
      EXPECT_EQ(w.clipboard, "before");
    }
    // A key that neither pastes nor moves on says so with a beep.
    const bool did = c.pasted || !c.greyed_now.empty();
    EXPECT_EQ(w.beeps, did ? 0 : 1);
    auto expected = before;
    for (const std::string& button : c.greyed_now) expected[button] = true;
    EXPECT_EQ(w.disabled, expected);
    EXPECT_EQ(current_group(w), c.current_after);
  }
}

// Sequences of keys as a user presses them while filling forms: a person is
// finished by its last field or by Ctrl+Alt+0, and the next one starts only
// with a name or after Ctrl+Alt+0.
struct SequenceCase {
  const char* what;
  bool first_has_phone;
  const char* keys;  // digits as pressed
  std::vector<std::string> pasted;
  int beeps;
  int marked_after;
  std::vector<std::string> greyed_after;  // every copy button greyed at the end
  bool own_in_front = false;
  bool paste_fails = false;
};

const std::vector<SequenceCase> kSequences = {
    {"a person without a phone: the 3 beeps, the next person is untouched", false, "123", {"张三", "ID1"},
     1, 1, {"按钮1_姓名", "按钮1_身份证"}},
    {"without a phone, then 0: the next person is marked", false, "1230", {"张三", "ID1"}, 1, 2,
     {"按钮1_姓名", "按钮1_身份证", "按钮1_手机号"}},
    {"a confirmation box right after the ID: the second 2 beeps", true, "122", {"张三", "ID1"}, 1, 1,
     {"按钮1_姓名", "按钮1_身份证"}},
    {"a complete person marks the next one", true, "123", {"张三", "ID1", "PH1"}, 0, 2,
     {"按钮1_姓名", "按钮1_身份证", "按钮1_手机号"}},
    {"1 2 3 0: the 0 changes nothing", true, "1230", {"张三", "ID1", "PH1"}, 0, 2,
     {"按钮1_姓名", "按钮1_身份证", "按钮1_手机号"}},
    {"1 2 3 0 1: the next person's name", true, "12301", {"张三", "ID1", "PH1", "李四"}, 0, 2,
     {"按钮1_姓名", "按钮1_身份证", "按钮1_手机号", "按钮2_姓名"}},
    {"1 2 3 1: the next person's name", true, "1231", {"张三", "ID1", "PH1", "李四"}, 0, 2,
     {"按钮1_姓名", "按钮1_身份证", "按钮1_手机号", "按钮2_姓名"}},
    {"1 2 3 2: a confirmation box of the finished form, nothing of the next person used", true, "1232",
     {"张三", "ID1", "PH1"}, 1, 2, {"按钮1_姓名", "按钮1_身份证", "按钮1_手机号"}},
    {"1 2 3 0 0: the second 0 skips the next person on purpose", true, "12300", {"张三", "ID1", "PH1"}, 0,
     3, {"按钮1_姓名", "按钮1_身份证", "按钮1_手机号", "按钮2_姓名", "按钮2_身份证", "按钮2_手机号"}},
    {"1 2 3 1 2 3: the next person whole", true, "123123", {"张三", "ID1", "PH1", "李四", "ID2", "PH2"}, 0,
     3, {"按钮1_姓名", "按钮1_身份证", "按钮1_手机号", "按钮2_姓名", "按钮2_身份证", "按钮2_手机号"}},
    {"0 on a person nothing was pasted from skips it", true, "01", {"李四"}, 0, 2,
     {"按钮1_姓名", "按钮1_身份证", "按钮1_手机号", "按钮2_姓名"}},
    {"0 on the last person, then nobody is left", true, "0001", {}, 1, 0,
     {"按钮1_姓名", "按钮1_身份证", "按钮1_手机号", "按钮2_姓名", "按钮2_身份证", "按钮2_手机号",
      "按钮3_姓名", "按钮3_身份证", "按钮3_手机号"}},
    {"our own window in front: nothing copied, pasted or greyed", true, "120", {}, 3, 1, {}, true},
    {"a paste that could not be typed is not counted", true, "12", {}, 2, 1, {}, false, true},
};

TEST(PasteKeys, SequencesFinishOnePersonAndStartTheNextOnlyWithANameOrZero) {
  for (const SequenceCase& c : kSequences) {
    SCOPED_TRACE(std::string(c.what) + " (" + c.keys + ")");
    MemoryWindow w;
    const char* people[3][3] = {{"张三", "ID1", c.first_has_phone ? "PH1" : ""},
                                {"李四", "ID2", "PH2"},
                                {"王五", "ID3", "PH3"}};
    for (int n = 1; n <= 3; ++n)
      for (int f = 0; f < 3; ++f)
        w.edits[edit_box_name(n, kFieldKeys[f])] = utf8_to_text(people[n - 1][f]);
    w.own_in_front = c.own_in_front;
    w.paste_fails = c.paste_fails;
    w.clipboard = "before";
    PasteKeys keys;
    for (const char* k = c.keys; *k != '\0'; ++k) {
      if (*k == '0')
        keys.next_person(w);
      else
        keys.paste_field(w, kFieldKeys[*k - '1']);
    }
    std::vector<std::string> pasted;
    for (const Text& t : w.pasted) pasted.push_back(text_to_utf8(t));
    EXPECT_EQ(pasted, c.pasted);
    EXPECT_EQ(w.beeps, c.beeps);
    EXPECT_EQ(current_group(w), c.marked_after);
    std::vector<std::string> greyed;
    for (const auto& [button, off] : w.disabled)
      if (off) greyed.push_back(button);
    std::vector<std::string> expected = c.greyed_after;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(greyed, expected);
    // What was pasted last stays on the clipboard for a plain Ctrl+V.
    if (!c.pasted.empty()) {
      EXPECT_EQ(text_to_utf8(w.clipboard), c.pasted.back());
    }
    if (c.own_in_front) {
      EXPECT_EQ(w.clipboard, "before");
    }
  }
}

// The keys through the event table, as the window delivers them, with the
// buttons a user clicks in between.
TEST(PasteKeys, EventTableWalksThePeopleAndTheMarkAndPageFollow) {
  MemoryWindow w;
  w.taken_digits = "2";
  const EventTable table = main_window_events();
  auto fire = [&](const std::string& event) {
    const auto* handler = find_handler(table, event);
    ASSERT_NE(handler, nullptr) << event;
    (*handler)(w);
  };

  fire("");
  ASSERT_EQ(w.registered.size(), 4u);
  std::string digits;
  for (const GlobalKey& k : w.registered) digits += k.digit;
  EXPECT_EQ(digits, "1230");
  EXPECT_EQ(text_to_utf8(w.labels["标签_全局键"]),
            "全局键 Ctrl+Alt+1 姓名 2 身份证 3 手机号 0 下一组\nCtrl+Alt+2 已被其他程序占用");
  EXPECT_EQ(w.marked_group, 0);  // start loads the (missing) record file: nobody yet

  // Typed in by hand after the start.
  for (int n : {1, 2, 6}) {
    const std::string g = std::to_string(n);
    w.edits["编辑框" + g + "_姓名"] = utf8_to_text("人" + g);
    w.edits["编辑框" + g + "_身份证"] = "ID" + g;
    w.edits["编辑框" + g + "_手机号"] = "PH" + g;
  }
  fire("热键_姓名");
  fire("热键_身份证");
  fire("热键_手机号");
  ASSERT_EQ(w.pasted.size(), 3u);
  EXPECT_EQ(w.pasted[2], "PH1");
  EXPECT_EQ(w.marked_group, 2);
  fire("热键_姓名");
  EXPECT_EQ(text_to_utf8(w.pasted.back()), "人2");
  EXPECT_EQ(w.page_in_front, 0);

  fire("热键_下一组");  // group 2 done: group 6, on the second page
  EXPECT_EQ(w.marked_group, 6);
  EXPECT_EQ(w.page_in_front, 1);

  // 恢复 makes a used group eligible again; a 复制 click moves the mark too.
  fire("按钮1_恢复");
  EXPECT_EQ(w.marked_group, 1);
  EXPECT_EQ(w.page_in_front, 0);
  fire("按钮1_姓名");
  fire("按钮1_身份证");
  fire("按钮1_手机号");
  EXPECT_EQ(w.marked_group, 6);
  fire("热键_下一组");
  EXPECT_EQ(w.marked_group, 0);
  const int beeps = w.beeps;
  fire("热键_姓名");
  EXPECT_EQ(w.beeps, beeps + 1);
  EXPECT_EQ(w.pasted.size(), 4u);

  // Typing that makes someone current marks them, but never turns the page
  // away from the box being typed in.
  const int page = w.page_in_front;
  w.edits["编辑框16_姓名"] = utf8_to_text("人16");
  fire("编辑框16_姓名");
  EXPECT_EQ(w.marked_group, 16);
  EXPECT_EQ(w.page_in_front, page);
}

// The clock's timers change no box and no button: the mark has nothing to
// follow on them, and reading every box back at the turn of the second would
// hold up the second's painting.
TEST(PasteKeys, TheClocksTimersReadNoBox) {
  MemoryWindow w;
  const EventTable table = main_window_events();
  find_handler(table, "")->operator()(w);
  w.edits["编辑框3_姓名"] = utf8_to_text("人3");
  for (const std::string_view timer : {kClockTimer, kSecondTimer}) {
    const int reads = w.edit_reads;
    find_handler(table, std::string(timer))->operator()(w);
    EXPECT_EQ(w.edit_reads, reads) << timer;
  }
}

TEST(PasteKeys, NoteSaysWhatTheKeysCanDo) {
  using Reach = GlobalKeysResult::Reach;
  const std::string first = "全局键 Ctrl+Alt+1 姓名 2 身份证 3 手机号 0 下一组\n";
  const struct {
    GlobalKeysResult result;
    std::string second_line;
  } cases[] = {
      {{Reach::everywhere, {}}, "在其他程序中按下，即粘贴当前一组"},
      {{Reach::everywhere, {'3', '0'}}, "Ctrl+Alt+3、0 已被其他程序占用"},
      {{Reach::nowhere, {}}, "Wayland 会话中不能使用全局键"},
      {{Reach::x11_programs_only, {}}, "Wayland 会话：全局键只在 X11 程序中有效"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_to_utf8(paste_keys_note(c.result)), first + c.second_line);
}

}  // namespace
