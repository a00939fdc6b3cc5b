// Characters as the reader sees them: the text decoded into code points once
// at the door, and the classes of characters people write names and numbers
// with (full-width digits, blanks of every width, emoji, brackets).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace reader {

using Str = std::u32string;
using View = std::u32string_view;

Str decode(const Text& text);
Text encode(View s);
// What an undecodable byte became: inside a name it goes, elsewhere a blank.
Str undecodable_placed(Str s);

inline bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }
inline bool is_digit(char32_t c) { return in(c, U'0', U'9') || in(c, U'０', U'９'); }
inline char32_t ascii_digit(char32_t c) { return in(c, U'０', U'９') ? c - U'０' + U'0' : c; }
inline bool is_x(char32_t c) { return c == U'X' || c == U'x' || c == U'Ｘ' || c == U'ｘ'; }

// Neither invisible, an emoji nor a blank other than the space: printable
// ASCII and the common Han block.
inline bool plain_char(char32_t c) { return (c > U' ' && c < 0x7F) || (c >= 0x4E00 && c <= 0x9FFF); }
bool is_invisible(char32_t c);
bool is_blank(char32_t c);
bool is_emoji(char32_t c);
bool is_cjk(char32_t c);
bool is_latin(char32_t c);
bool is_letter(char32_t c);
bool is_name_joiner(char32_t c);
bool is_piece_separator(char32_t c);
char32_t closing_bracket(char32_t c);

Str trim(View s);
Str trim_punctuation(View s);
Str lower_ascii(View s);
bool has_letter(View s);
bool has_digit(View s);
bool all_cjk(View s);
bool all_latin_words(View s);

struct Line {
  View text;
  int number = 0;  // counted from 1
  int last = 0;    // the last line it takes, when a number was broken over two
};
std::vector<Line> lines_of(View text);
bool blank_line(View s);
// Invisible characters and emoji gone, every blank a space.
Str clean_line(View s);

}  // namespace reader
