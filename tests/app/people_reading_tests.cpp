// Reading people as people write them: spreadsheets' rows, CSV files and chat
// messages. Each case is the text and what a careful person reads from it,
// written as the fixtures' .expected files are:
//   person<TAB>name<TAB>id<TAB>phone[<TAB>id_lost]
//   passed<TAB>line<TAB>reason
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "people/people_reading.h"
#include "records/profile.h"
#include "text/codepage.h"

namespace {

// Cases are written in UTF-8, but the reader works on Text. Input therefore goes through t, and
// results come back through u before any comparison or printing.
Text t(std::string_view utf8) { return utf8_to_text(utf8); }
std::string u(const Text& text) { return text_to_utf8(text); }

// Flattens a reading to the lines of an .expected file, so a failed comparison shows readable
// text. Name, ID and phone are written even when empty, so a person with a name alone gives
// "person", tab, the name and two more tabs. Notes on unfilled or rewritten numbers and on joined
// lines are left out, so the tests further down check those directly.
std::vector<std::string> dump(const PeopleReading& r) {
  std::vector<std::string> out;
  for (const Person& p : r.people)
    out.push_back("person\t" + u(p.name) + "\t" + u(p.id) + "\t" + u(p.phone) + (p.id_lost ? "\tid_lost" : ""));
  for (const PassedLine& l : r.passed) out.push_back("passed\t" + std::to_string(l.line) + "\t" + u(pass_reason_text(l.reason)));
  return out;
}

// The people in order, then the lines passed over in order.
std::vector<std::string> expected_lines(const std::string& text) {
  // Kept apart because an expected file may mix the two kinds in the order of its text, while dump
  // writes all people first. Order is thus compared within each kind, but not between them.
  std::vector<std::string> people, passed;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The fixtures are opened in binary, so a file with Windows line ends leaves a carriage return
    // here. It would otherwise become part of the phone or the reason and make equal lines differ.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines and # remarks in an expected file stand for nothing the reader should return.
    if (line.empty() || line[0] == '#') continue;
    (line.starts_with("passed\t") ? passed : people).push_back(line);
  }
  people.insert(people.end(), passed.begin(), passed.end());
  return people;
}

// The last character of each ID is a true check digit, which the reader uses to tell an ID from
// other long numbers. For kId1 the weighted sum of the first 17 digits is 184, and 184 mod 11 is
// 8, which stands for 4, its last digit. An ID made up for a new case needs the same care, unless
// the case is about a wrong one.
const std::string kId1 = "110101198003072514", kId2 = "440304199001011233", kId3 = "320102198506153418";
// kIdX covers the check character X, which stands for a remainder of 2. Cases write it as a small
// x too, and the expected line still has the capital.
const std::string kId4 = "510104197811205521", kIdX = "11010519491231002X";

struct Case {
  // Shown by the trace when the case fails, so it should name the rule the case is there for.
  const char* what;
  std::string text;      // UTF-8
  std::string expected;  // lines as above
};

TEST(ReadPeople, WhatPeoplePaste) {
  // Each case lists every passed line as well as every person. In the bank card case both numbers
  // have 18 digits, so length cannot decide: the card's weighted sum is 405, remainder 9, which
  // needs a 3 at the end, but it ends in 2. In the last case a whole number ending in zeros counts
  // as lost just as 1.10105E+17 does, because a spreadsheet keeps only 15 digits of an 18-digit
  // number.
  const Case cases[] = {
      {"a sheet with a title, a header of columns we do not fill, an empty row and a total",
       "2025年纪念币预约名单\t\t\t\t\t\t\n序号\t姓名\t性别\t身份证号码\t手机号码\t关系\t备注\n"
       "1\t张三\t男\t" + kId1 + "\t138-0013-8001\t本人\t\n2\t李秀英\t女\t" + kId2 + "\t139 1234 5678\t母亲\t已预约\n"
       "3\t王五\t男\t1.10105E+17\t+86 138 0013 8000\t父亲\t住址不详\n\t\t\t\t\t\t\n合计 3人\t\t\t\t\t\t\n",
       "person\t张三\t" + kId1 + "\t13800138001\nperson\t李秀英\t" + kId2 + "\t13912345678\n"
       "person\t王五\t\t13800138000\tid_lost\n"
       "passed\t1\t标题\npassed\t2\t表头\npassed\t6\t空行\npassed\t7\t合计"},
      {"another header's words and order, a column of addresses and one of yes/no",
       "客户姓名\t住址\t证件号码\t是否已预约\t联系电话\n张三\t北京市东城区\t" + kId1 + "\t是\t13800138000\n",
       "person\t张三\t" + kId1 + "\t13800138000\npassed\t1\t表头"},
      {"no header: columns by what they hold; a column of 男/女 is not a name column",
       "1\t男\t张三\t" + kId1 + "\t13800138000\n2\t女\t李四\t" + kId2 + "\t13900139000\n",
       "person\t张三\t" + kId1 + "\t13800138000\nperson\t李四\t" + kId2 + "\t13900139000"},
      {"CSV with quotes, a doubled quote, a cell with a line break, a spreadsheet's text mark",
       "\xEF\xBB\xBF\"姓名\",\"身份证\",\"手机\"\r\n\"张三\n(妈妈)\",\"'" + kId1 + "\",\"13800138000\"\r\n"
       "李四,'" + kId2 + ",\"139-0013-9000\"\r\n",
       "person\t张三\t" + kId1 + "\t13800138000\nperson\t李四\t" + kId2 + "\t13900139000\npassed\t1\t表头"},
      {"a family's message: greeting, numbering of every kind, a phone on the next line, a sign-off",
       "妈，名单我整理好了，明天9点开抢：\n1. 张三 " + kId1 + " 138-0013-8000\n2、李秀英（妈妈），" + kId2 +
           "，+86 139 1234 5678\n一、王五 " + kId3 + " 13700137000\n第4位：赵六 " + kId4 + "\n手机 186 1111 2222\n"
           "记得提前登录[抱拳]\n李四 14:32\n收到\n",
       "person\t张三\t" + kId1 + "\t13800138000\nperson\t李秀英\t" + kId2 + "\t13912345678\nperson\t王五\t" + kId3 +
           "\t13700137000\nperson\t赵六\t" + kId4 + "\t18611112222\n"
           "passed\t1\t没有姓名或号码\npassed\t7\t没有姓名或号码\npassed\t8\t没有姓名或号码\npassed\t9\t没有姓名或号码"},
      {"labelled people over three lines each, a blank line between them",
       "姓名：张三\n身份证：110105 19491231 002x\n电话：138 0013 8000\n\n姓名：阿依古丽 买买提\n身份证号码：" + kId2 +
           "\n手机号码：13912345678\n",
       "person\t张三\t" + kIdX + "\t13800138000\nperson\t阿依古丽 买买提\t" + kId2 + "\t13912345678\npassed\t4\t空行"},
      {"a name on its own line, its numbers on the next",
       "张三\n" + kId1 + " 13800138000\n李四\n" + kId2 + "\n13900139000\n",
       "person\t张三\t" + kId1 + "\t13800138000\nperson\t李四\t" + kId2 + "\t13900139000"},
      {"two people on one line, parted by ；or by nothing but their fields",
       "张三 " + kId1 + " 13800138000；李四 " + kId2 + " 13912345678\n王五 " + kId3 + " 13700137000 赵六 " + kId4 +
           " 18611112222\n",
       "person\t张三\t" + kId1 + "\t13800138000\nperson\t李四\t" + kId2 + "\t13912345678\nperson\t王五\t" + kId3 +
           "\t13700137000\nperson\t赵六\t" + kId4 + "\t18611112222"},
      {"noise around the name: @mention, relation before a colon, emoji, brackets, invisible characters",
       "@李四 张三 " + kId1 + " 13800138000\n妈妈：李秀英 " + kId2 + " 13900139000\n王五😊 " + kId3 +
           " 13700137000\n✅赵六(爸爸) " + kId4 + " 18611112222\n孙\u200b七\u00a0" + kIdX + " 13800138001\n",
       "person\t张三\t" + kId1 + "\t13800138000\nperson\t李秀英\t" + kId2 + "\t13900139000\nperson\t王五\t" + kId3 +
           "\t13700137000\nperson\t赵六\t" + kId4 + "\t18611112222\nperson\t孙七\t" + kIdX + "\t13800138001"},
      {"numbers as people write them: country codes, brackets, full-width digits, dots",
       "张三 (+86)138-0013-8000 " + kId1 + "\n李四 008613900139000\n王五 １３７００１３７０００\n赵六 186.1111.2222\n",
       "person\t张三\t" + kId1 + "\t13800138000\nperson\t李四\t\t13900139000\nperson\t王五\t\t13700137000\n"
       "person\t赵六\t\t18611112222"},
      {"an undecodable character (a code page without U+00A0 or U+200B gives one) hides inside a name and parts numbers",
       "孙\uFFFD七 " + kId1 + "\uFFFD13800138000\n",
       "person\t孙七\t" + kId1 + "\t13800138000"},
      {"a bank card before the ID: the number with the right check digit is the ID",
       "张三 622202123456789012 " + kId1 + " 13800138000\n",
       "person\t张三\t" + kId1 + "\t13800138000"},
      {"a name of two parts stays whole beside its numbers", "John Smith " + kId1 + " 13800138000\n",
       "person\tJohn Smith\t" + kId1 + "\t13800138000"},
      {"no number anywhere: a list of names, one person a line",
       "张三\n李四\n阿依古丽·买买提\n", "person\t张三\t\t\nperson\t李四\t\t\nperson\t阿依古丽·买买提\t\t"},
      {"a wrong number is kept as read in the form forms take, for the checks to mark",
       "姓名\t身份证\t手机\n张三\t11010119800307251\t2380013800\n李四\t110101198003072515\t1380013800o\n",
       "person\t张三\t11010119800307251\t2380013800\nperson\t李四\t110101198003072515\t\npassed\t1\t表头"},
      {"IDs a spreadsheet turned into numbers", "张三\t1.10105E+17\t13800138000\n李四\t110105194912310000\t13900139000\n1.10101E+17\n",
       "person\t张三\t\t13800138000\tid_lost\nperson\t李四\t\t13900139000\tid_lost\npassed\t3\t身份证号已被表格程序改成数字"},
  };
  for (const Case& c : cases) {
    // Puts the case's description on any failure in this pass of the loop, since the cases share
    // one EXPECT line.
    SCOPED_TRACE(c.what);
    // The whole lists are compared, so a person too many or a line passed over without being
    // expected fails as surely as a wrong field. EXPECT lets the remaining cases run after a
    // failure.
    EXPECT_EQ(dump(read_people(t(c.text))), expected_lines(c.expected));
  }
}

// kIdMacao begins with 8200 instead of a mainland region and ends in X, and the reader must still
// put it in the ID field when its label names a residence permit.
const std::string kId5 = "650102198506123418", kId6 = "320102197708085674", kIdMacao = "82000019910520432X";

// Pastes that came out wrong before people were read from their fields, and
// the breaks a review made in single lines of the reader that no test caught.
TEST(ReadPeople, FieldsInAnyShape) {
  // Several cases fix which of two numbers wins. The first mobile fills the phone, and one after a
  // slash, 备用 or 或者 does not replace it; a later line starting with 更正 does, so 13987256140 gives
  // way to 13800138000. A landline leaves the phone empty even when it is the only number in the
  // phone column. An example line is passed over although it holds a name, an ID and a phone. Two
  // known words out of four are enough to make a row a header.
  const Case cases[] = {
      {"an honorific after the name", "周玉珍阿姨 " + kId1 + " 13800138000\n张三先生 " + kId2 + " 13900139000\n",
       "person\t周玉珍\t" + kId1 + "\t13800138000\nperson\t张三\t" + kId2 + "\t13900139000"},
      {"a two-character name padded with a full-width blank", "王　芳 " + kId1 + " 13800138000\n",
       "person\t王芳\t" + kId1 + "\t13800138000"},
      {"labelled lines with the phone first", "手机：13912345678\n姓名：王建国\n身份证：" + kId1 + "\n",
       "person\t王建国\t" + kId1 + "\t13912345678"},
      {"a second mobile after a slash is the person's spare, not a person",
       "唐宇飞 " + kId1 + " 18777130596/19853206621\n李四 " + kId2 + " 13900139000\n",
       "person\t唐宇飞\t" + kId1 + "\t18777130596\nperson\t李四\t" + kId2 + "\t13900139000"},
      {"a date and a time after the phone are not glued onto it",
       "彭军 " + kId1 + " 13995183027 2026年12月18日 09:00\n彭军 13995183027 2026年12月18日\n",
       "person\t彭军\t" + kId1 + "\t13995183027\nperson\t彭军\t\t13995183027"},
      {"a spaced bank card on a line without an ID is no ID", "张三 6217 0000 1001 2345 678 13800138000\n",
       "person\t张三\t\t13800138000"},
      {"a landline column before the mobile column", "姓名\t固定电话\t手机号码\t身份证号\n张三\t010-64381234\t13800138000\t" + kId1 + "\n",
       "person\t张三\t" + kId1 + "\t13800138000\npassed\t1\t表头"},
      {"labelled fields on one line with the name between the numbers",
       "身份证号：" + kId1 + " 姓名：王刚 手机号：13800138000\n身份证号：" + kId2 + " 姓名：刘丽 手机号：13900139000\n",
       "person\t王刚\t" + kId1 + "\t13800138000\nperson\t刘丽\t" + kId2 + "\t13900139000"},
      {"同上 alone after an ID is the phone above", "张三 " + kId1 + " 13800138000\n李四 " + kId2 + " 同上\n",
       "person\t张三\t" + kId1 + "\t13800138000\nperson\t李四\t" + kId2 + "\t13800138000"},
      {"a landline in the only phone column fills no phone", "\"姓名\",\"身份证\",\"电话\"\n\"张三\",\"" + kId1 + "\",\"010-88886666\"\n",
       "person\t张三\t" + kId1 + "\t\npassed\t1\t表头"},
      {"labelled fields parted by ；", "持证人：张三；证件号：" + kId1 + "；手机：13800138000\n",
       "person\t张三\t" + kId1 + "\t13800138000"},
      {"a residence permit's label", "姓名：何慧仪\n居住证号码：" + kIdMacao + "\n联系电话：13800138000\n",
       "person\t何慧仪\t" + kIdMacao + "\t13800138000"},
      {"a 接龙 template's example line", "#接龙 纪念币预约\n例：张三 110101199001011237 13800000000\n1. 李四 " + kId2 + " 13900139000\n",
       "person\t李四\t" + kId2 + "\t13900139000\npassed\t1\t没有姓名或号码\npassed\t2\t示例行"},
      {"a vertical form copied from a sheet", "姓名\t胡军\n身份证\t" + kId1 + "\n手机\t13800138000\n",
       "person\t胡军\t" + kId1 + "\t13800138000"},
      {"English headers: ID No. and Mobile beside Tel", "Name\tID No.\tTel\tMobile\n张三\t" + kId1 + "\t010-64381234\t13800138000\n",
       "person\t张三\t" + kId1 + "\t13800138000\npassed\t1\t表头"},
      {"English header ID Card No.", "Name\tID Card No.\tPhone\n张三\t" + kId1 + "\t13800138000\n",
       "person\t张三\t" + kId1 + "\t13800138000\npassed\t1\t表头"},
      {"a name joined with a full-width full stop", "古丽娜孜．吐尔逊 " + kId5 + " 13800138000\n",
       "person\t古丽娜孜．吐尔逊\t" + kId5 + "\t13800138000"},
      {"a relation before a dash, of two characters or one", "岳母-刘桂兰 " + kId1 + " 13800138000\n妈—王秀英 " + kId2 +
           " 13900139000\n",
       "person\t刘桂兰\t" + kId1 + "\t13800138000\nperson\t王秀英\t" + kId2 + "\t13900139000"},
      {"names written after their numbers", kId1 + " 13800138000 张三 " + kId2 + " 13900139000 李四\n",
       "person\t张三\t" + kId1 + "\t13800138000\nperson\t李四\t" + kId2 + "\t13900139000"},
      {"names on the line after their numbers", kId1 + " 13800138000\n张三\n" + kId2 + " 13900139000\n李四\n",
       "person\t张三\t" + kId1 + "\t13800138000\nperson\t李四\t" + kId2 + "\t13900139000"},
      {"a spare mobile after its label", "王小明(小明) " + kId1 + " 电话13800138000 备用电话：13900139000\n李四 " + kId2 +
           " 13900139001 备用13700137000\n",
       "person\t王小明\t" + kId1 + "\t13800138000\nperson\t李四\t" + kId2 + "\t13900139001"},
      {"three-character relations glued to the name",
       "媳妇儿陈晓 " + kId1 + " 13800138000\n小女儿李娜 " + kId2 + " 13900139000\n我老公刘强 " + kId3 + " 13700137000\n",
       "person\t陈晓\t" + kId1 + "\t13800138000\nperson\t李娜\t" + kId2 + "\t13900139000\nperson\t刘强\t" + kId3 +
           "\t13700137000"},
      {"a phone grouped with two blanks", "张三 " + kId1 + " 138  0013  8000\n",
       "person\t张三\t" + kId1 + "\t13800138000"},
      {"a header with exactly half its words known is a header",
       "姓名\t身份证号\t预约支行名\t预约日\n张三\t" + kId1 + "\t工商银行朝阳支行\t1月6日\n",
       "person\t张三\t" + kId1 + "\t\npassed\t1\t表头"},
      {"how a person is called before the full name, 我 before a relation",
       "孙女士 孙雅琴 " + kId1 + " 13800138000\n钱奶奶 钱桂英 " + kId2 + "\n我婆婆黄春梅 " + kId3 + " 13700137000\n",
       "person\t孙雅琴\t" + kId1 + "\t13800138000\nperson\t钱桂英\t" + kId2 + "\t\nperson\t黄春梅\t" + kId3 +
           "\t13700137000"},
      {"或者 and papers of no box are no names", "张三 " + kId1 + " 13800138000或者13900139000\n李四 " + kId2 +
           " 台胞证01234567 手机13700137000\n",
       "person\t张三\t" + kId1 + "\t13800138000\nperson\t李四\t" + kId2 + "\t13700137000"},
      {"labels joined to their values by a dash, a correction by name without 的",
       "名字-鲁小龙\n电话-13987256140\n证件号-" + kId1 + "\n更正：鲁小龙手机是 13800138000\n",
       "person\t鲁小龙\t" + kId1 + "\t13800138000"},
      {"a typed header padded with full-width blanks", "姓　名　　身份证号码　　手机号\n李　娜　　" + kId1 + "　　13800138000\n",
       "person\t李娜\t" + kId1 + "\t13800138000\npassed\t1\t表头"},
      {"a form with two label/value pairs a row, a lost ID under its label in a vertical form",
       "姓名\t张三\t性别\t男\n身份证号\t" + kId1 + "\t手机\t13800138000\n\t\t\t\n姓名\t李四\t性别\t女\n"
       "身份证号\t4.40304E+17\t手机\t13900139000\n",
       "person\t张三\t" + kId1 + "\t13800138000\nperson\t李四\t\t13900139000\tid_lost\npassed\t3\t空行"},
      {"a header cell in two languages", "姓名 Name\t身份证号码 ID Card No.\t手机号码 Mobile Phone\n张三\t" + kId1 +
           "\t13800138000\n",
       "person\t张三\t" + kId1 + "\t13800138000\npassed\t1\t表头"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dump(read_people(t(c.text))), expected_lines(c.expected));
  }
}

// Every number of 7 digits or more on a person's lines is in a box or in
// that person's notes, with what it was taken for.
TEST(ReadPeople, NoNumberIsLostWithoutANote) {
  // Writes each leftover number as its digits with the kind in brackets, preceded by "spare " for
  // a second mobile. Every entry ends in a blank, which the expected strings below must repeat; a
  // person with nothing left over gives an empty string.
  const auto unfilled = [](const Person& p) {
    std::string out;
    for (const UnfilledNumber& n : p.unfilled) out += (n.spare_mobile ? "spare " : "") + u(n.digits) + "(" + u(n.kind) + ") ";
    return out;
  };
  // One paste mixes free lines, a table with its own header and a free line after it. The reader
  // has to take up the columns at the header and drop them again for 王五, whose line has no tabs.
  const PeopleReading r = read_people(
      t("唐宇飞 " + kId1 + " 18777130596/19853206621\n张三 6217 0000 1001 2345 678 13800138000\n"
        "姓名\t电话\t身份证\n李四\t010-64381234\t" + kId2 + "\n王五 " + kId3 + " 13700137000 QQ 1234567\n"));
  // ASSERT and not EXPECT, because the lines below index four people and would read past the end
  // of a shorter list.
  ASSERT_EQ(r.people.size(), 4u);
  EXPECT_EQ(unfilled(r.people[0]), "spare 19853206621(手机号) ");
  // The blanks between the groups are dropped from the note: 4+4+4+4+3 digits come out as one
  // number of 19.
  EXPECT_EQ(unfilled(r.people[1]), "6217000010012345678(银行卡) ");
  // Without its dash this landline has 11 digits, as many as a mobile, so length alone cannot tell
  // the two apart.
  EXPECT_EQ(unfilled(r.people[2]), "01064381234(固定电话) ");
  // Seven digits is the shortest number that has to be noted. No more exact kind is given for it,
  // so it gets the general word 号码.
  EXPECT_EQ(unfilled(r.people[3]), "1234567(号码) ");
}

// Checks what dump leaves out: the lines a person was read from, and each number whose filled form
// differs from the written one.
TEST(ReadPeople, RewrittenNumbersAndJoinedLinesAreTold) {
  const PeopleReading r = read_people(t("4.赵六 " + kId4 + "\n手机 186 1111 2222\n张三 11010519491231002x 13800138000\n"));
  ASSERT_EQ(r.people.size(), 2u);
  EXPECT_TRUE(r.people[0].joined());
  // Both ends count from 1 and are inclusive, so a person read from a single line has the same
  // first and last line.
  EXPECT_EQ(r.people[0].first_line, 1);
  EXPECT_EQ(r.people[0].last_line, 2);
  // Only the phone is listed. The ID was written exactly as it is filled, and such a number gets
  // no entry.
  ASSERT_EQ(r.people[0].rewritten.size(), 1u);
  EXPECT_EQ(u(r.people[0].rewritten[0].written), "186 1111 2222");
  EXPECT_EQ(u(r.people[0].rewritten[0].filled), "18611112222");
  EXPECT_FALSE(r.people[1].joined());
  ASSERT_EQ(r.people[1].rewritten.size(), 1u);
  // A small x filled as a capital X is enough to count as rewritten, while the plain phone beside
  // it adds nothing.
  EXPECT_EQ(u(r.people[1].rewritten[0].written), "11010519491231002x");
  // A country code's plus stays in the number as written.
  const PeopleReading plus = read_people(t("王五 " + kId3 + " +86 137 0013 7000\n"));
  // Guards the indexing below, as does the size check that follows it.
  ASSERT_EQ(plus.people.size(), 1u);
  ASSERT_EQ(plus.people[0].rewritten.size(), 1u);
  EXPECT_EQ(u(plus.people[0].rewritten[0].written), "+86 137 0013 7000");
}

// Decides whether a paste is left to the box it lands in or read as a list. One field alone stays
// with the box; two different fields, two cells or two names make a list. A line break at the end
// does not count as a second line, since a spreadsheet adds one even to a single copied cell.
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
      {"138-0013-8000", false},
      {"   \r\n\r\n", false},
      {"张三 13800138000", true},
      {kId1 + " 13800138000", true},
      {"张三\t李四", true},  // a row of cells
      {"张三\n李四", true},
      {"张三\r\n\r\n李四\r\n", true},
  };
  // No trace is set here, so the text itself is added to the failure message.
  for (const auto& c : cases) EXPECT_EQ(looks_like_people(t(c.text)), c.people) << c.text;
}

// The fixtures: real spreadsheet programs' clipboard text kept byte-exact,
// and messages written as families send them, each beside what a careful
// person reads from it.
TEST(ReadPeople, Fixtures) {
  // The macro holds the fixtures' directory and has to be defined when this test is built.
  const std::filesystem::path dir = std::filesystem::path(LANQILU_PEOPLE_FIXTURES);
  // Where the directory is absent the test is reported as skipped, so it neither fails nor looks
  // as if it had passed.
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no fixtures at " << dir;
  // These counts feed only the summary at the end; the comparison of each fixture decides whether
  // the test passes.
  int people = 0, exact = 0, fixtures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::filesystem::path expected_file = entry.path();
    // The walk goes by the .expected files, so a text without one is ignored. The iterator gives
    // no fixed order, and no fixture may depend on another.
    if (expected_file.extension() != ".expected") continue;
    std::filesystem::path text_file;
    // Every extension is tried, and the last one found wins: with both a .txt and a .csv of the
    // same name, the .csv is read.
    for (const char* ext : {".txt", ".csv", ".tsv"}) {
      std::filesystem::path candidate = expected_file;
      candidate.replace_extension(ext);
      if (std::filesystem::exists(candidate)) text_file = candidate;
    }
    // An expected file without its text stops the whole test here, before an empty path is opened.
    ASSERT_FALSE(text_file.empty()) << expected_file;
    SCOPED_TRACE(text_file.filename().string());
    // Binary mode keeps line ends, byte order marks and GBK bytes as they are on disk, which is
    // what the decoding below has to cope with.
    std::ifstream text_in(text_file, std::ios::binary), expected_in(expected_file, std::ios::binary);
    std::stringstream text, expected;
    text << text_in.rdbuf();
    expected << expected_in.rdbuf();
    // Decoded as a dropped file is: UTF-8 from the clipboard, GBK from Calc's save.
    const Text decoded = profile_file_text(text.str());
    // Neither list is const, because names lost in decoding are replaced in both further down.
    std::vector<std::string> got = dump(read_people(decoded));
    std::vector<std::string> want = expected_lines(expected.str());
    // Wine has no code page 54936 (GB18030): a character of the basic plane
    // outside GBK (the "•" of 迪丽努尔•阿不都热合曼) is lost before the reader
    // sees it. Windows keeps it. There, a name holding such a character is
    // left out of the comparison; its numbers are still compared.
    const std::string seen = text_to_utf8(decoded);
    // These three bytes are U+FFFD in UTF-8, the mark left where a character could not be decoded.
    // It must be missing from the file's own bytes, so that a fixture which contains the mark on
    // purpose is still compared in full.
    if (seen.find("\xEF\xBF\xBD") != std::string::npos && text.str().find("\xEF\xBF\xBD") == std::string::npos) {
      std::vector<std::string> lost;
      for (std::size_t i = 0; i < want.size(); ++i) {
        if (!want[i].starts_with("person\t")) continue;
        // Finds the name between the first two tabs. For a line starting with "person", a tab and
        // 张三, a is 7 and b is 13, as each of the two characters takes three bytes.
        const std::size_t a = want[i].find('\t') + 1, b = want[i].find('\t', a);
        const std::string name = want[i].substr(a, b - a);
        bool kept = true;
        for (std::size_t k = 0; k < name.size();) {
          // n grows to the length of one UTF-8 character: bytes of the form 10xxxxxx continue the
          // one before. The "•" is E2 80 A2, so n becomes 3. Cutting between these bytes would
          // search for half a character.
          std::size_t n = 1;
          while (k + n < name.size() && (static_cast<unsigned char>(name[k + n]) & 0xC0) == 0x80) ++n;
          // ASCII characters are taken as kept without a search. Others count as kept when they
          // occur anywhere in the decoded text, not just in this name.
          kept = kept && (n == 1 || seen.find(name.substr(k, n)) != std::string::npos);
          k += n;
        }
        // A name whose characters all came through is still compared exactly, even in a fixture
        // that lost another one.
        if (kept) continue;
        lost.push_back(name);
        // Starts at the tab after the name, so it holds the ID, the phone and any id_lost mark.
        const std::string numbers = want[i].substr(b);
        want[i] = "person\t(lost)" + numbers;
        // The person read is found by the same numbers and given the same placeholder name. The
        // search from position 7 skips "person" and its tab, and so finds the tab that ends the
        // name. If the numbers differ, nothing is replaced and the comparison below fails, as it
        // should.
        for (std::string& g : got)
          if (g.starts_with("person\t") && g.substr(g.find('\t', 7)) == numbers) g = want[i];
      }
      // Printed so that the log shows which names were not compared in this run.
      for (const std::string& name : lost) std::cout << "not in this build's code page (Wine): " << name << "\n";
    }
    ++fixtures;
    for (const std::string& line : want) {
      if (!line.starts_with("person\t")) continue;
      ++people;
      // Counts a person as exact wherever the line stands in the result, after the replacement
      // above. Order and passed lines are left to the comparison below.
      if (std::find(got.begin(), got.end(), line) != got.end()) ++exact;
    }
    EXPECT_EQ(got, want);
  }
  std::cout << "fixtures: " << fixtures << ", people read exactly: " << exact << " of " << people << "\n";
}

}  // namespace
