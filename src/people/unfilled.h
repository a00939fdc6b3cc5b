// Nothing silent: every number of 7 digits or more on a person's lines ends
// in one of the boxes or in that person's note, with what it was taken for.
#pragma once

#include <vector>

#include "people/chars.h"
#include "people/draft.h"

namespace reader {

// `seen` holds lines whose numbers were already found (in order of their number).
void note_unfilled_numbers(std::vector<Draft>& people, View text, std::vector<SeenLine>&& seen = {});

}  // namespace reader
