// Soft checks of what the edit boxes hold: a mistyped ID card or phone
// number, or a blank pasted along at either end, shows as a mark on its box
// days before a bank's form would refuse it. A mark never changes the text
// and never stops a copy. Each check gives the reason as one short Chinese
// sentence (GBK Text), or the empty Text when it finds nothing.
#pragma once

#include <string_view>
#include <vector>

#include "text/text.h"
#include "window/people_preview.h"
#include "window/window.h"

// A blank (space or the full-width space) at the start or the end.
Text blank_problem(const Text& text);
// A mainland ID card number of 18 characters (GB 11643): digits, the last
// one a digit or "X", its check digit (ISO 7064 MOD 11-2) right, and a
// birth date that exists, from 1900 up to today. No region table: region
// codes change, and a stale table would mark real numbers.
Text id_card_problem(const Text& id, const DateTime& today);
// A mainland mobile number: 11 digits, "1" first, 3 to 9 second.
Text phone_problem(const Text& phone);

// What is wrong with the text of the edit box of that name: ID card boxes
// (…_身份证) and phone boxes (…手机号) get their own check after the one for
// blanks, every other box the check for blanks only. Empty text is fine.
Text edit_box_problem(std::string_view box, const Text& text, const DateTime& today);

// The computer's own calendar date (the time fields are 0).
DateTime local_today();

// The same person in two record groups (see same_person()): for each group
// of groups (index 0 for 第一组) the reason "与第九组重复" naming every other
// group that holds the person, or the empty Text.
std::vector<Text> duplicate_problems(const std::vector<HeldPerson>& groups);
// The box of a group that carries its duplicate mark: the ID box, or for a
// person without an ID (matched by name and phone) the name box.
std::string_view duplicate_mark_field(const HeldPerson& person);

// Event handler of an edit box whose text changed: marks it with the
// problem its text has, or clears its mark. A record box's change also
// marks, or clears, duplicates across the 25 groups.
void check_edit_box(Window& window, std::string_view box);
