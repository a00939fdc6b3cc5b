// Numbers as people write them, found in a line and classified by what they
// are rather than by where they stand.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "people/chars.h"

namespace reader {

// What a run of digits is. id: 18 characters with a real region code and
// birth date (its check digit may be wrong: kept, and the box's check marks
// it), or the old 15-digit form; phone: a mobile; id_lost: an ID a
// spreadsheet turned into a number; the rest are numbers of no box.
enum class NumberKind { id, phone, id_lost, landline, bank_card, date, time, postcode, count, other };

// An ID, a mobile or a lost ID: what goes into a person's boxes.
inline bool is_person_number(NumberKind k) { return k == NumberKind::id || k == NumberKind::phone || k == NumberKind::id_lost; }
// What a kind is called in a note: "未填入：6217…（银行卡）".
Str kind_name(NumberKind k);
// What digits alone are, ASCII digits and X.
NumberKind classify(View digits);
bool id_date_and_region_right(View digits);  // 18 or 15 ASCII digits
bool luhn_right(View digits);

bool id_check_digit_right(View digits);  // 18 characters, ASCII
bool all_ascii_digits(View s);
// An ID, a mobile (a country code before it gone) or a lost ID, as filled.
std::optional<std::pair<NumberKind, Str>> shape(View digits);

struct Number {
  std::size_t begin = 0, end = 0;  // in the line
  NumberKind kind = NumberKind::other;
  Str filled;                       // ASCII digits and X
};

// Every number of a line. Groups of digits parted by a blank, a dash or a
// dot are one number only where they are grouped as that kind of number is
// written (3-4-4 a mobile, 6-8-4 an ID, 4-4-4-4-3 a card …).
std::vector<Number> find_numbers(View line);
// Digits and X as a form takes them.
Str plain_digits(View written);
// A mistyped number kept for its field: an X only as an ID's last character.
Str for_field(Str digits, bool id);
// A number of no shape that is plainly a mistyped one: 10 or 12 digits
// starting with 1 for a phone, 17 digits with a province's code for an ID.
bool mistyped_phone(View d);
bool mistyped_id(View d);

}  // namespace reader
