// People from a table: a spreadsheet's rows (tabs) or a CSV file's, a header
// naming the columns or the columns told by what they hold.
#pragma once

#include <optional>
#include <vector>

#include "people/chars.h"
#include "people/draft.h"

namespace reader {

struct Row {
  std::vector<Str> cells;
  int first_line = 0, last_line = 0;
  Str text;  // the row as written, its lines joined
};

std::vector<Row> rows_of(View text, char32_t delimiter);
DraftReading read_table(const std::vector<Row>& rows);
// A sheet's form with its fields one under another ("姓名<TAB>胡军" /
// "身份证<TAB>…"): read as labelled lines, not as a table.
bool vertical_form(const std::vector<Line>& lines);
// Which delimiter makes the text a table, if any.
std::optional<char32_t> table_delimiter(View text);

}  // namespace reader
