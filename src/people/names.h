// Names as names: what is left of a piece of text once numbering, labels,
// relations, honorifics, bracketed notes and emoji have gone, and whether
// that can be a person's name.
#pragma once

#include "people/chars.h"

namespace reader {

Str without_noise(View piece);
Str without_numbering(View s);
Str without_label_prefix(Str piece);
Str without_relation_prefix(Str w);
Str without_honorific(Str w);
bool name_like(View w);
bool form_of_address(View w);
// A name from a piece of a chat line, or empty.
Str name_of_piece(View piece);
// A name cell of a table: whatever it holds, less what is not the name.
Str name_of_cell(View cell);

}  // namespace reader
