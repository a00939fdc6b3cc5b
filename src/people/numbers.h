// Numbers as people write them, found in a line and classified by what they
// are rather than by where they stand.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "people/chars.h"

namespace reader {

enum class NumberKind { id, phone, id_lost, other };

bool id_check_digit_right(View digits);  // 18 characters, ASCII
bool all_ascii_digits(View s);
std::optional<std::pair<NumberKind, Str>> shape(View digits);

struct Number {
  std::size_t begin = 0, end = 0;  // in the line
  NumberKind kind = NumberKind::other;
  Str filled;                       // ASCII digits and X
};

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
