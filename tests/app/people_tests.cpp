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

struct Expected {
  std::string name, id, phone;
};

struct ReadCase {
  const char* what;
  std::string text;  // UTF-8
  std::vector<Expected> people;
  int nothing_to_fill = 0;
  int ids_lost = 0;
};

std::vector<Expected> as_utf8(const std::vector<Person>& people) {
  std::vector<Expected> out;
  for (const Person& p : people) out.push_back({u(p.name), u(p.id), u(p.phone)});
  return out;
}

bool operator==(const Expected& a, const Expected& b) { return a.name == b.name && a.id == b.id && a.phone == b.phone; }
void PrintTo(const Expected& e, std::ostream* os) { *os << "{" << e.name << " | " << e.id << " | " << e.phone << "}"; }

const std::string kId1 = "110101198003072514", kId2 = "440304199001011233", kId3 = "320102198506153418";

TEST(ReadPeople, LinesFromSpreadsheetsAndMessages) {
  const ReadCase cases[] = {
      {"spreadsheet rows with a header, CR LF",
       "姓名\t身份证号\t手机号\r\n张三\t" + kId1 + "\t13800138000\r\n李四\t" + kId2 + "\t13900139000\r\n",
       {{"张三", kId1, "13800138000"}, {"李四", kId2, "13900139000"}}},
      {"another column order, a 序号 column, LF, no end on the last line",
       "序号\t手机号码\t姓名\t证件号码\n1\t13800138000\t张三\t" + kId1 + "\n2\t13900139000\t李四\t" + kId2,
       {{"张三", kId1, "13800138000"}, {"李四", kId2, "13900139000"}}},
      {"chat lines: blanks, commas, full-width commas, numbering",
       "1. 张三 " + kId1 + " 13800138000\n2、李四," + kId2 + ",13900139000\n③王五，" + kId3 + "，13700137000\n",
       {{"张三", kId1, "13800138000"}, {"李四", kId2, "13900139000"}, {"王五", kId3, "13700137000"}}},
      {"labels with colons, a lone CR between lines",
       "姓名：张三 身份证：" + kId1 + " 电话：13800138000\r姓名:李四,手机号:13900139000",
       {{"张三", kId1, "13800138000"}, {"李四", "", "13900139000"}}},
      {"a name with ·, 𠮷, a full-width blank, a lowercase x kept",
       "阿依古丽·买买提　" + kId1 + "\t\n𠮷田 11010519491231002x 13800138000",
       {{"阿依古丽·买买提", kId1, ""}, {"𠮷田", "11010519491231002x", "13800138000"}}},
      {"numbers run together with the name, no separator",
       "张三" + kId1 + "　13800138000李四", {{"张三", kId1, "13800138000"}}},
      {"only a phone; a 15-digit old number; full-width digits kept",
       "13800138000\n张三 110105491231002\n李四 １３８００１３８０００",
       {{"", "", "13800138000"}, {"张三", "110105491231002", ""}, {"李四", "", "１３８００１３８０００"}}},
      {"a run with a digit beside it is no number", "张三 1380013800012", {{"张三", "", ""}}},
      {"blank lines and header lines are passed over, lines with nothing counted",
       "\r\n姓名 电话\r\n   \r\n张三 13800138000\r\n123\r\n---\r\n", {{"张三", "", "13800138000"}}, 2},
      {"a spreadsheet's scientific form and zeroed last digits: the ID is lost",
       "张三\t1.10105E+17\t13800138000\n李四\t110105194912310000\t13900139000\n1.10101E+17\n",
       {{"张三", "", "13800138000"}, {"李四", "", "13900139000"}}, 0, 3},
      {"18 digits ending in 000 whose check digit is right are a real number",
       "王五 110101194912311000", {{"王五", "110101194912311000", ""}}},
      {"CSV with quotes", "\"张三\",\"" + kId1 + "\",\"13800138000\"\r\n", {{"张三", kId1, "13800138000"}}},
      {"numbering in brackets; \"1.\" before a number in scientific form is not numbering",
       "(1) 张三 13800138000\n1.10105E+17 李四", {{"张三", "", "13800138000"}, {"李四", "", ""}}, 0, 1},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PeopleReading r = read_people(t(c.text));
    EXPECT_EQ(as_utf8(r.people), c.people);
    int nothing = 0, lost = 0;
    for (const PassedLine& l : r.passed) nothing += l.reason == PassReason::nothing ? 1 : 0;
    for (const PassedLine& l : r.passed) lost += l.reason == PassReason::id_lost ? 1 : 0;
    for (const Person& p : r.people) lost += p.id_lost ? 1 : 0;
    EXPECT_EQ(nothing, c.nothing_to_fill);
    EXPECT_EQ(lost, c.ids_lost);
  }
}

TEST(ReadPeople, WhatAPasteIntoARecordBoxTakesForPeople) {
  const struct {
    std::string text;
    bool people;
  } cases[] = {
      {"张三\r\n", false},  // a single spreadsheet cell
      {"张三", false},
      {kId1, false},
      {kId1 + "\r\n", false},
      {"电话：13800138000", false},  // one field only: the box's own paste
      {"   \r\n\r\n", false},
      {"张三 13800138000", true},
      {kId1 + " 13800138000", true},
      {"张三\t李四", true},  // a row of cells
      {"张三\n李四", true},
      {"张三\r\n\r\n李四\r\n", true},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_people(t(c.text)), c.people) << c.text;
}

// Groups 1..25 filled with a marker name, to see what a fill replaced.
void fill_all(MemoryWindow& w, int first, int last) {
  for (int g = first; g <= last; ++g) w.set_edit_text(edit_box_name(g, "姓名"), t("旧" + std::to_string(g)));
}

std::string lines(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "人" + std::to_string(i + 1) + " 138001380" + (i < 10 ? "0" : "") + std::to_string(i) + "\n";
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
  EXPECT_EQ(rows[0], "第三组|人1|");
  EXPECT_EQ(rows[22], "第二十五组|人23|");
  EXPECT_EQ(rows[23], "|人24|超出第二十五组|greyed");
  EXPECT_EQ(w.edit_text("编辑框2_姓名"), "");
  EXPECT_EQ(u(w.edit_text("编辑框3_姓名")), "人1");
  EXPECT_EQ(u(w.edit_text("编辑框3_手机号")), "13800138000");
  EXPECT_EQ(u(w.edit_text("编辑框25_姓名")), "人23");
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
