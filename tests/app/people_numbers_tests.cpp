// Numbers as people write them beside names: each kind, each grouping that
// is a real one, and groups that must not be glued into a false number.
#include <gtest/gtest.h>

#include <string>

#include "people/numbers.h"
#include "text/codepage.h"

namespace {

std::string u(reader::View s) { return text_to_utf8(reader::encode(s)); }

const char* name(reader::NumberKind k) {
  using K = reader::NumberKind;
  switch (k) {
    case K::id: return "id";
    case K::phone: return "phone";
    case K::id_lost: return "id_lost";
    case K::landline: return "landline";
    case K::bank_card: return "card";
    case K::date: return "date";
    case K::time: return "time";
    case K::postcode: return "postcode";
    case K::count: return "count";
    case K::other: return "other";
  }
  return "?";
}

// "kind filled [written]" for each number of the line, parted by " | ".
std::string numbers_of(const std::string& line) {
  const reader::Str s = reader::decode(utf8_to_text(line));
  std::string out;
  for (const reader::Number& n : reader::find_numbers(s)) {
    if (!out.empty()) out += " | ";
    out += std::string(name(n.kind)) + " " + u(n.filled) + " [" + u(reader::View(s).substr(n.begin, n.end - n.begin)) + "]";
  }
  return out;
}

TEST(PeopleNumbers, EachKindAndGrouping) {
  const struct {
    const char* line;
    const char* numbers;
  } cases[] = {
      // Mobiles: whole, 3-4-4 with blanks (one or two), dashes, dots, a country code.
      {"13995183027", "phone 13995183027 [13995183027]"},
      {"139 9518 3027", "phone 13995183027 [139 9518 3027]"},
      {"138  0013  8000", "phone 13800138000 [138  0013  8000]"},
      {"138-0013-8000", "phone 13800138000 [138-0013-8000]"},
      {"186.1111.2222", "phone 18611112222 [186.1111.2222]"},
      {"+86 138 0013 8000", "phone 13800138000 [+86 138 0013 8000]"},
      {"0086-139-0000-1234", "phone 13900001234 [0086-139-0000-1234]"},
      {"8613701234567", "phone 13701234567 [8613701234567]"},
      {"１３７００１３７０００", "phone 13700137000 [１３７００１３７０００]"},
      // A mobile with 12 after the 1 is none.
      {"12800138000", "other 12800138000 [12800138000]"},
      // IDs: whole, 6-8-4 with a small x, 6-4-4-4, 6-4-2-2-4, 3-3-4-4-4, the old 15 digits.
      {"110101198003072514", "id 110101198003072514 [110101198003072514]"},
      {"110105 19491231 002x", "id 11010519491231002X [110105 19491231 002x]"},
      {"310112 1995 0319 5714", "id 310112199503195714 [310112 1995 0319 5714]"},
      {"110101 1990 01 01 1237", "id 110101199001011237 [110101 1990 01 01 1237]"},
      {"440 304 1990 0101 1233", "id 440304199001011233 [440 304 1990 0101 1233]"},
      {"110101800307251", "id 110101800307251 [110101800307251]"},
      // A wrong check digit is still an ID (the box marks it); a Macao residence permit's region.
      {"110101198003072515", "id 110101198003072515 [110101198003072515]"},
      {"820000199105204321", "id 820000199105204321 [820000199105204321]"},
      // Spreadsheets' IDs: scientific form, rounded to 15 digits.
      {"1.10105E+17", "id_lost  [1.10105E+17]"},
      {"110105194912310000", "id_lost  [110105194912310000]"},
      // Bank cards: 4-4-4-4-3, 4-4-4-4, whole; a UnionPay 62… number whose date is no date.
      {"6217 0000 1001 2345 678", "card 6217000010012345678 [6217 0000 1001 2345 678]"},
      {"4111 1111 1111 1111", "card 4111111111111111 [4111 1111 1111 1111]"},
      {"622202123456789012", "card 622202123456789012 [622202123456789012]"},
      // Landlines, dates, times, counts, a postcode.
      {"010-64381234", "landline 01064381234 [010-64381234]"},
      {"0755 8888 6666", "landline 075588886666 [0755 8888 6666]"},
      {"20261218", "date 20261218 [20261218]"},
      {"2026-12-18 09:00", "date 20261218 [2026-12-18] | time 09 [09] | time 00 [00]"},
      {"2枚 20元 45岁", "count 2 [2] | count 20 [20] | count 45 [45]"},
      {"邮编100010", "postcode 100010 [100010]"},
  };
  for (const auto& c : cases) EXPECT_EQ(numbers_of(c.line), c.numbers) << c.line;
}

// Groups after a number are glued on only where the whole is grouped as a
// number is written: never a mobile and whatever group follows it.
TEST(PeopleNumbers, NoFalseNumberFromGluedGroups) {
  const struct {
    const char* line;
    const char* numbers;
  } cases[] = {
      {"13995183027 2026年12月18日 09:00",
       "phone 13995183027 [13995183027] | date 2026 [2026] | date 12 [12] | date 18 [18] | time 09 [09] | time 00 [00]"},
      {"13995183027 1234", "phone 13995183027 [13995183027] | other 1234 [1234]"},
      // The mobile and the group after it would make a valid old ID (region 13, born 1980-01-01).
      {"13710180010 1234", "phone 13710180010 [13710180010] | other 1234 [1234]"},
      {"13995183027 1234567", "phone 13995183027 [13995183027] | other 1234567 [1234567]"},
      {"138 0013 8000 2026", "phone 13800138000 [138 0013 8000] | other 2026 [2026]"},
      {"18777130596/19853206621", "phone 18777130596 [18777130596] | phone 19853206621 [19853206621]"},
      {"110101198003072514 13800138000", "id 110101198003072514 [110101198003072514] | phone 13800138000 [13800138000]"},
      {"6217 0000 1001 2345 678 13800138000",
       "card 6217000010012345678 [6217 0000 1001 2345 678] | phone 13800138000 [13800138000]"},
  };
  for (const auto& c : cases) EXPECT_EQ(numbers_of(c.line), c.numbers) << c.line;
}

}  // namespace
