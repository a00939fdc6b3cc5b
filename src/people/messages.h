// People from the lines of a message: fields near each other make one
// person, over one line or several.
#pragma once

#include <vector>

#include "people/chars.h"
#include "people/draft.h"
#include "people/message_lines.h"

namespace reader {

std::vector<Draft> people_of_line(const LineTokens& line, int number, Field pending_label = Field::none,
                                  int last_line = 0);
DraftReading read_chat(const std::vector<Line>& lines);

}  // namespace reader
