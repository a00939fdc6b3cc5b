// Reading people from pasted text and filling the groups, on the in-memory window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/events.h"
#include "app/people.h"
#include "support/memory_window.h"
#include "text/codepage.h"
#include "text/gb18030.h"
#include "window/record_groups.h"

namespace {

using test_support::MemoryWindow;

Text t(std::string_view utf8) { return utf8_to_text(utf8); }
std::string u(const Text& text) { return text_to_utf8(text); }

const std::string kId1 = "110101198003072514", kId2 = "440304199001011233", kId3 = "320102198506153418";

// Groups 1..25 filled with a marker name, to see what a fill replaced.
void fill_all(MemoryWindow& w, int first, int last) {
  for (int g = first; g <= last; ++g) w.set_edit_text(edit_box_name(g, "姓名"), t("旧" + std::to_string(g)));
}

std::string lines(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "张" + chinese_numeral(i + 1) + " 138001380" + (i < 10 ? "0" : "") + std::to_string(i) + "\n";
  return out;
}

// The rows the dialog showed, as "第三组|张三|note" strings, for the ticks given.
std::vector<std::string> shown(const PeoplePreview& p, const std::vector<bool>& ticked = {}) {
  std::vector<std::string> out;
  const std::vector<PreviewRow> rows = preview_rows(p, ticked);
  for (std::size_t i = 0; i < rows.size(); ++i)
    out.push_back(u(rows[i].group) + "|" + u(p.people[i].name) + "|" + u(rows[i].note) + (rows[i].beyond_last ? "|greyed" : ""));
  return out;
}

TEST(FillPeople, FromThirdGroupThirtyLinesFillTwentyThreeAndShowSevenGreyed) {
  MemoryWindow w;
  EventTable events = main_window_events();
  ASSERT_TRUE(events.paste(w, "编辑框3_手机号", t(lines(30))));
  ASSERT_EQ(w.previews.size(), 1u);  // shown even though no group held text
  const std::vector<std::string> rows = shown(w.previews[0]);
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0], "第三组|张一|");
  EXPECT_EQ(rows[22], "第二十五组|张二十三|");
  EXPECT_EQ(rows[23], "|张二十四|超出第二十五组|greyed");
  EXPECT_EQ(w.edit_text("编辑框2_姓名"), "");
  EXPECT_EQ(u(w.edit_text("编辑框3_姓名")), "张一");
  EXPECT_EQ(u(w.edit_text("编辑框3_手机号")), "13800138000");
  EXPECT_EQ(u(w.edit_text("编辑框25_姓名")), "张二十三");
  EXPECT_TRUE(w.messages.empty());  // the dialog was the message
  EXPECT_TRUE(w.questions.empty());
}

TEST(FillPeople, TheDialogDecides) {
  const std::string table = "张三\t" + kId1 + "\t13800138000\n李四\t\t13900139000\n王五\t" + kId3 + "\t13700137000\n";
  const struct {
    const char* what;
    std::optional<PreviewChoice> choice;
    std::vector<std::string> names;  // groups 2..7 afterwards
    std::string id3;
  } cases[] = {
      {"取消 changes nothing", std::nullopt, {"旧2", "", "旧4", "旧5", "旧6", ""}, kId2},
      {"填入 replaces the groups", PreviewChoice{{true, true, true}, false}, {"张三", "李四", "王五", "旧5", "旧6", ""}, ""},
      {"an unticked row moves the later ones up", PreviewChoice{{true, false, true}, false},
       {"张三", "王五", "旧4", "旧5", "旧6", ""}, kId3},
      {"the clear tick empties the groups after the block", PreviewChoice{{true, true, true}, true},
       {"张三", "李四", "王五", "", "", ""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryWindow w;
    fill_all(w, 2, 2);
    fill_all(w, 4, 6);
    w.set_edit_text("编辑框3_身份证", t(kId2));
    w.preview_choices.push_back(c.choice);
    EventTable events = main_window_events();
    EXPECT_TRUE(events.paste(w, "编辑框2_姓名", t(table)));
    ASSERT_EQ(w.previews.size(), 1u);
    const PeoplePreview& p = w.previews[0];
    EXPECT_EQ(shown(p), (std::vector<std::string>{"第二组|张三|将替换：旧2", "第三组|李四|将替换：" + kId2,
                                                   "第四组|王五|将替换：旧4"}));
    EXPECT_EQ(shown(p, {true, false, true})[2], "第三组|王五|将替换：" + kId2);
    EXPECT_EQ(u(clear_later_caption(p, {true, true, true})), "同时清空第五组到第二十五组");
    for (int g = 2; g <= 7; ++g) EXPECT_EQ(u(w.edit_text(edit_box_name(g, "姓名"))), c.names[g - 2]) << g;
    EXPECT_EQ(u(w.edit_text("编辑框3_身份证")), c.id3);
    EXPECT_TRUE(w.questions.empty());
    EXPECT_TRUE(w.messages.empty());
  }
}

// The clear tick is offered whenever a group after the block holds
// something: right after it, far after it, 第二十五组 alone.
TEST(FillPeople, TheClearTickCoversEveryLaterGroup) {
  const struct {
    int first, people, held;  // the block, and the one later group that holds someone
    const char* caption;
  } cases[] = {
      {1, 2, 3, "同时清空第三组到第二十五组"},
      {1, 2, 25, "同时清空第三组到第二十五组"},
      {20, 5, 25, "同时清空第二十五组"},
      {21, 5, 24, ""},  // inside the block: replaced, not cleared
      {3, 2, 1, ""},    // before the block
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    MemoryWindow w;
    w.set_edit_text(edit_box_name(c.held, "手机号"), t("13600136000"));
    const PeoplePreview p =
        make_people_preview(w, c.first, read_people(t(lines(c.people))), DateTime{2026, 12, 17, 0, 0, 0});
    EXPECT_EQ(u(clear_later_caption(p, {})), c.caption);
  }
}

TEST(FillPeople, TheClearTickIsOfferedOnlyWhenALaterGroupHoldsSomething) {
  MemoryWindow w;
  w.set_edit_text("编辑框25_手机号", t("13800138000"));
  const PeopleReading r = read_people(t("张三 13800138000\n李四 13900139000"));
  const PeoplePreview p = make_people_preview(w, 1, r, DateTime{2026, 12, 17, 0, 0, 0});
  EXPECT_EQ(clear_from_group(p, {}), 3);
  EXPECT_EQ(u(clear_later_caption(p, {false, true})), "同时清空第二组到第二十五组");
  w.set_edit_text("编辑框25_手机号", {});
  EXPECT_EQ(clear_from_group(make_people_preview(w, 1, r, DateTime{2026, 12, 17, 0, 0, 0}), {}), 0);
}

TEST(FillPeople, ASingleCellOrAnotherBoxIsLeftToTheBox) {
  MemoryWindow w;
  fill_all(w, 1, 1);
  EventTable events = main_window_events();
  EXPECT_FALSE(events.paste(w, "编辑框1_姓名", t("张三\r\n")));
  EXPECT_FALSE(events.paste(w, "编辑框_全部手机号", t("张三 13800138000\n李四 13900139000")));
  EXPECT_TRUE(w.questions.empty());
  EXPECT_TRUE(w.messages.empty());
  EXPECT_EQ(u(w.edit_text("编辑框1_姓名")), "旧1");
}

TEST(FillPeople, LostIdsChecksAndPassedLinesAreShown) {
  MemoryWindow w;
  EventTable events = main_window_events();
  ASSERT_TRUE(events.paste(w, "编辑框1_姓名", t("张三\t1.10105E+17\t13800138000\n???\n李四 110101198003072515 13900139000")));
  ASSERT_EQ(w.previews.size(), 1u);
  const PeoplePreview& p = w.previews[0];
  ASSERT_EQ(p.people.size(), 2u);
  EXPECT_NE(u(preview_rows(p, {})[0].note).find("身份证号已被表格程序改成数字"), std::string::npos);
  EXPECT_NE(u(preview_rows(p, {})[1].note).find("校验位"), std::string::npos) << u(preview_rows(p, {})[1].note);
  ASSERT_EQ(p.passed_lines.size(), 1u);
  EXPECT_EQ(u(p.passed_lines[0]), "第2行「???」：没有姓名或号码");
  EXPECT_EQ(u(w.edit_text("编辑框1_手机号")), "13800138000");
  EXPECT_EQ(w.edit_text("编辑框1_身份证"), "");
  EXPECT_EQ(u(w.edit_text("编辑框2_姓名")), "李四");
  EXPECT_TRUE(w.messages.empty());
}

// A person without a name, or without an ID and a phone, is shown with a
// note and starts unticked; numbers that went into no box are noted.
TEST(FillPeople, UnsurePeopleStartUntickedAndEveryNumberIsNoted) {
  MemoryWindow w;
  const PeopleReading r = read_people(t("唐宇飞 " + kId1 + " 18777130596/19853206621\n"
                                        "13900139000 6217000010012345678\n\n张三\n李四\n"));
  const PeoplePreview p = make_people_preview(w, 1, r, DateTime{2026, 12, 17, 0, 0, 0});
  ASSERT_EQ(p.people.size(), 2u);
  const auto notes = [&](std::size_t i) {
    std::string out;
    for (const Text& n : p.people[i].notes) out += u(n) + "|";
    return out;
  };
  EXPECT_TRUE(p.people[0].start_ticked);
  EXPECT_EQ(notes(0), "备用手机：19853206621|");
  EXPECT_FALSE(p.people[1].start_ticked);
  EXPECT_EQ(notes(1), "未填入：6217000010012345678（银行卡）|没有读到姓名|");
  const PeoplePreview names = make_people_preview(w, 1, read_people(t("张三\n李四\n")), DateTime{2026, 12, 17, 0, 0, 0});
  ASSERT_EQ(names.people.size(), 2u);
  EXPECT_FALSE(names.people[0].start_ticked);
  EXPECT_EQ(u(names.people[0].notes.back()), "没有读到身份证号和手机号");
}

class DropFile : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lanqilu-people-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::filesystem::path dir_;
};

TEST_F(DropFile, EncodingsOfTheRecordFileAreRead) {
  const std::string utf8 = "张三," + kId1 + ",13800138000\r\n𠮷田,,13900139000\r\n";
  std::string utf16le = "\xFF\xFE";
  for (char16_t c : std::u16string(u"王五\t") + std::u16string(kId3.begin(), kId3.end()) + u"\r\n") {
    utf16le += static_cast<char>(c & 0xFF);
    utf16le += static_cast<char>(c >> 8);
  }
  const struct {
    const char* file;
    std::string bytes;
    std::string first_name;
  } cases[] = {
      {"gbk.txt", t(utf8), "张三"},
      {"utf8.CSV", utf8, "张三"},
      {"utf8-mark.csv", "\xEF\xBB\xBF" + utf8, "张三"},
      {"utf16.tsv", utf16le, "王五"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    MemoryWindow w;
    EventTable events = main_window_events();
    events.drop(w, write(c.file, c.bytes), 4);
    EXPECT_EQ(u(w.edit_text("编辑框4_姓名")), c.first_name);
    EXPECT_TRUE(w.messages.empty());
  }
  MemoryWindow w;
  drop_people_file(w, write("list.txt", utf8), 0);  // not over a group: from 第一组
  EXPECT_EQ(u(w.edit_text("编辑框2_姓名")), "𠮷田");
}

TEST_F(DropFile, AWorkbookOrAHugeFileIsRefusedWithWhatToDo) {
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"people.xlsx", "PK\x03\x04"},
                                    {"big.txt", std::string(kMaxPeopleFileBytes + 1, 'a')}}) {
    MemoryWindow w;
    drop_people_file(w, write(name, bytes), 1);
    ASSERT_EQ(w.messages.size(), 1u) << name;
    EXPECT_NE(u(w.messages[0].text).find("请在表格程序中选中这些行，复制后粘贴到姓名框"), std::string::npos);
    EXPECT_EQ(w.edit_text("编辑框1_姓名"), "");
  }
}

TEST(Gb18030Walk, CharactersAsTheWindowShowsThem) {
  // A, 张 (D5 C5), 𠮷 (four bytes), a lead byte before a blank, a lone 0x80.
  const std::string s = "A\xD5\xC5\x95\x32\x82\x36\x81 \x80";
  const std::vector<std::string_view> c = gb18030_characters(s);
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[1], "\xD5\xC5");
  EXPECT_EQ(c[2], "\x95\x32\x82\x36");
  EXPECT_EQ(c[3], "\x81");
  EXPECT_EQ(gb18030_length("\x81"), 0u);
  EXPECT_EQ(gb18030_length("\x80" "A"), 0u);
}

// Only someone else is replaced: a group holding the row's own name (or,
// for a row without a name, its number) gets no "将替换".
TEST(PreviewRows, TheSamePersonPastedAgainReplacesNoOne) {
  PeoplePreview p;
  p.first_group = 1;
  p.people = {{t("张三"), t(kId1), {}, {}}, {{}, t(kId2), {}, {}}, {t("王五"), {}, {}, {}}};
  p.groups_now = {t("张三"), t(kId2), t("张三")};
  p.groups_now.resize(kGroupCount);
  const std::vector<PreviewRow> rows = preview_rows(p, {});
  EXPECT_EQ(u(rows[0].note), "");
  EXPECT_EQ(u(rows[1].note), "");
  EXPECT_EQ(u(rows[2].note), "将替换：张三");
}

}  // namespace

namespace {

// Ten people, each with an ID, as "姓名\t身份证\t手机号" lines.
std::string ten_with_ids() {
  std::string out;
  for (int i = 1; i <= 10; ++i)
    out += "人员" + chinese_numeral(i) + "\t1101011980030700" + (i < 10 ? "0" : "") + std::to_string(i) + "\t139001390" +
           (i < 10 ? "0" : "") + std::to_string(i) + "\n";
  return out;
}

// Who each group 1..12 holds afterwards, by name ("" for an empty group).
std::vector<std::string> names(const MemoryWindow& w, int last = 12) {
  std::vector<std::string> out;
  for (int g = 1; g <= last; ++g) out.push_back(u(w.edit_text(edit_box_name(g, "姓名"))));
  return out;
}

// After a fill from the dialog a person is in one group only: a group
// outside the filled block that holds a person of this paste is named in the
// dialog and emptied, unless the user turns that tick off.
TEST(FillPeople, EachPersonIsInOneGroupAfterAFill) {
  const struct {
    const char* what;
    std::string list;
    int second_paste_group;
    std::vector<bool> ticked;  // of the second paste
    bool clear_duplicates;
    const char* caption;
    std::vector<std::string> after;  // groups 1..12
  } cases[] = {
      {"ten, then the same ten again", ten_with_ids(), 1, {}, true, "",
       {"人员一", "人员二", "人员三", "人员四", "人员五", "人员六", "人员七", "人员八", "人员九", "人员十", "", ""}},
      // 人员十 moves up to 第九组 and leaves 第十组
      {"ten, then the same ten with the third unticked", ten_with_ids(), 1,
       {true, true, false, true, true, true, true, true, true, true}, true, "同时清空第十组（人员十，本次填入第九组）",
       {"人员一", "人员二", "人员四", "人员五", "人员六", "人员七", "人员八", "人员九", "人员十", "", "", ""}},
      {"the same, the tick turned off", ten_with_ids(), 1,
       {true, true, false, true, true, true, true, true, true, true}, false, "同时清空第十组（人员十，本次填入第九组）",
       {"人员一", "人员二", "人员四", "人员五", "人员六", "人员七", "人员八", "人员九", "人员十", "人员十", "", ""}},
      {"a list without IDs pasted over itself shifted by one", lines(10), 2, {}, true,
       "同时清空第一组（张一，本次填入第二组）",
       {"", "张一", "张二", "张三", "张四", "张五", "张六", "张七", "张八", "张九", "张十", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryWindow w;
    EventTable events = main_window_events();
    ASSERT_TRUE(events.paste(w, "编辑框1_姓名", t(c.list)));
    std::vector<bool> ticks = c.ticked.empty() ? std::vector<bool>(10, true) : c.ticked;
    PreviewChoice choice{ticks, false, c.clear_duplicates};
    w.preview_choices.push_back(choice);
    ASSERT_TRUE(events.paste(w, edit_box_name(c.second_paste_group, "姓名"), t(c.list)));
    ASSERT_EQ(w.previews.size(), 2u);
    EXPECT_EQ(u(clear_duplicates_caption(w.previews[1], ticks)), c.caption);
    EXPECT_EQ(names(w), c.after);
  }
}

// A field the person lacks empties its box: an old phone must not stay
// with a new person.
TEST(FillPeople, AFieldThePersonLacksEmptiesItsBox) {
  MemoryWindow w;
  w.set_edit_text("编辑框1_姓名", t("旧人"));
  w.set_edit_text("编辑框1_身份证", t(kId1));
  w.set_edit_text("编辑框1_手机号", t("13600136000"));
  EventTable events = main_window_events();
  ASSERT_TRUE(events.paste(w, "编辑框1_姓名", t("李四\t" + kId2 + "\n王五\t" + kId3 + "\n")));
  EXPECT_EQ(u(w.edit_text("编辑框1_姓名")), "李四");
  EXPECT_EQ(u(w.edit_text("编辑框1_身份证")), kId2);
  EXPECT_EQ(u(w.edit_text("编辑框1_手机号")), "");
  EXPECT_EQ(u(preview_rows(w.previews[0], {})[0].note), "没有手机号；将替换：旧人");
}

// Notes say what happened, and a passed line of a CSV shows its cells.
TEST(FillPeople, NotesSayWhatHappened) {
  MemoryWindow w;
  const PeoplePreview p = make_people_preview(
      w, 1,
      read_people(t("姓名：张三\n身份证：" + kId1 + "\n手机：13800138000\n李四," + kId2 + ",13900139000\n合计,10人,,,,,\n")),
      DateTime{2026, 12, 17, 0, 0, 0});
  ASSERT_EQ(p.people.size(), 2u);
  EXPECT_EQ(u(preview_rows(p, {})[0].note), "与下两行合并");
  ASSERT_EQ(p.passed_lines.size(), 1u);
  EXPECT_EQ(u(p.passed_lines[0]), "第5行「合计  10人」：合计");
  // 超出第二十五组 is for ticked rows only.
  const PeoplePreview late = make_people_preview(w, 25, read_people(t(lines(2))), DateTime{2026, 12, 17, 0, 0, 0});
  EXPECT_EQ(u(preview_rows(late, {true, true})[1].note), "超出第二十五组");
  EXPECT_EQ(u(preview_rows(late, {true, false})[1].note), "");
}

}  // namespace
