#include "people/tables.h"

#include <algorithm>
#include <map>
#include <optional>

#include "people/messages.h"
#include "people/names.h"
#include "people/numbers.h"
#include "people/words.h"

namespace reader {

// Cells parted by the delimiter; a cell that starts with a quote runs to
// the quote that closes it, doubled quotes inside, line breaks inside
// included. A quote that never closes is taken as written.
std::vector<Row> rows_of(View text, char32_t delimiter) {
  std::vector<Row> rows;
  std::size_t i = 0;
  int line = 1;
  while (i < text.size()) {
    Row row;
    row.first_line = line;
    const std::size_t row_begin = i;
    Str cell;
    bool end_of_row = false;
    while (!end_of_row) {
      if (i < text.size() && text[i] == U'"') {
        // Find the closing quote before deciding this is a quoted cell.
        std::size_t j = i + 1;
        Str quoted;
        int breaks = 0;
        bool closed = false;
        while (j < text.size()) {
          if (text[j] == U'"') {
            if (j + 1 < text.size() && text[j + 1] == U'"') {
              quoted.push_back(U'"');
              j += 2;
              continue;
            }
            closed = true;
            break;
          }
          if (text[j] == U'\n' || (text[j] == U'\r' && (j + 1 >= text.size() || text[j + 1] != U'\n'))) ++breaks;
          quoted.push_back(text[j]);
          ++j;
        }
        const std::size_t after = j + 1;
        const bool ends_cell = closed && (after >= text.size() || text[after] == delimiter || text[after] == U'\r' ||
                                          text[after] == U'\n');
        if (ends_cell) {
          cell = std::move(quoted);
          line += breaks;
          i = after;
        }
      }
      while (i < text.size() && text[i] != delimiter && text[i] != U'\r' && text[i] != U'\n') cell.push_back(text[i++]);
      row.cells.push_back(std::move(cell));
      cell.clear();
      if (i < text.size() && text[i] == delimiter) {
        ++i;
        continue;
      }
      end_of_row = true;
    }
    row.last_line = line;
    row.text = Str(text.substr(row_begin, i - row_begin));
    if (i < text.size()) {
      i += text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n' ? 2 : 1;
      ++line;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool blank_row(const Row& r) {
  return std::all_of(r.cells.begin(), r.cells.end(), [](const Str& c) { return blank_line(c); });
}

// A number cell: the number it holds, as a form takes it.
struct CellNumber {
  NumberKind kind = NumberKind::other;
  Str filled;
  Str written;
};

CellNumber number_of_cell(View raw, Field field) {
  Str cell = trim(clean_line(raw));
  if (!cell.empty() && (cell.front() == U'\'' || cell.front() == U'`' || cell.front() == U'‘')) cell.erase(0, 1);
  cell = trim(cell);
  if (cell.empty()) return {};
  const std::vector<Number> numbers = find_numbers(cell);
  const NumberKind wanted = field == Field::id ? NumberKind::id : NumberKind::phone;
  for (const Number& n : numbers)
    if (n.kind == wanted) return {n.kind, n.filled, Str(View(cell).substr(n.begin, n.end - n.begin))};
  for (const Number& n : numbers)
    if (n.kind == NumberKind::id_lost && field == Field::id) return {n.kind, {}, cell};
  // A landline is no mobile: the phone box stays empty and the note tells it.
  for (const Number& n : numbers)
    if (n.kind == NumberKind::landline && field == Field::phone) return {};
  // A mistyped number is kept as read, in the form a form takes, and the
  // number checks mark it; a cell with only words ("无", "待补") is no number.
  const Str digits = plain_digits(cell);
  if (std::count_if(digits.begin(), digits.end(), [](char32_t c) { return in(c, U'0', U'9'); }) >= 5 &&
      std::all_of(cell.begin(), cell.end(), [](char32_t c) {
        return is_digit(c) || is_x(c) || is_blank(c) || View(U"-.－—–‐．+＋()（）").find(c) != View::npos;
      })) {
    return {NumberKind::other, for_field(digits, field == Field::id), cell};
  }
  return {};
}

struct Columns {
  int name = -1, id = -1, phone = -1;
};

// Without a header, a column is what most of its cells are.
Columns columns_by_content(const std::vector<Row>& rows, std::size_t first, const std::vector<bool>& excluded) {
  std::size_t width = 0;
  for (std::size_t r = first; r < rows.size(); ++r) width = std::max(width, rows[r].cells.size());
  std::vector<int> ids(width), phones(width), names(width), filled(width);
  for (std::size_t r = first; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].cells.size(); ++c) {
      const Str cell = trim(clean_line(rows[r].cells[c]));
      if (cell.empty()) continue;
      ++filled[c];
      const CellNumber id = number_of_cell(cell, Field::id);
      if (id.kind == NumberKind::id || id.kind == NumberKind::id_lost) ++ids[c];
      if (number_of_cell(cell, Field::phone).kind == NumberKind::phone) ++phones[c];
      if (name_like(trim_punctuation(without_label_prefix(without_numbering(without_noise(cell)))))) ++names[c];
    }
  }
  Columns out;
  const auto best = [&](const std::vector<int>& score, std::initializer_list<int> taken) {
    int at = -1;
    for (std::size_t c = 0; c < width; ++c) {
      if (c < excluded.size() && excluded[c]) continue;
      if (std::find(taken.begin(), taken.end(), static_cast<int>(c)) != taken.end()) continue;
      if (score[c] > 0 && (at < 0 || score[c] > score[static_cast<std::size_t>(at)])) at = static_cast<int>(c);
    }
    return at;
  };
  out.id = best(ids, {});
  out.phone = best(phones, {out.id});
  out.name = best(names, {out.id, out.phone});
  return out;
}

struct Header {
  std::size_t row = 0;
  Columns columns;
  std::vector<bool> other;  // columns named as no field of ours
};

// A row of column headers: a field word at least, mostly words of headers,
// no number. `numbers` tells whether the row holds an ID or a phone.
std::optional<Header> header_of_row(const Row& row, std::size_t index, bool& numbers) {
  int fields = 0, known = 0, filled = 0;
  numbers = false;
  Header h;
  h.row = index;
  h.other.assign(row.cells.size(), false);
  int phone_rank = -1, landline = -1;
  // A row holding an ID or a phone is data: its words need no reading.
  for (const Str& raw : row.cells) {
    if (!has_digit(raw)) continue;
    for (const Number& n : find_numbers(clean_line(raw)))
      if (is_person_number(n.kind)) {
        numbers = true;
        return std::nullopt;
      }
  }
  for (std::size_t c = 0; c < row.cells.size(); ++c) {
    const Str cell = trim(clean_line(row.cells[c]));
    if (cell.empty()) continue;
    ++filled;
    const Field f = field_of_word(cell);
    // The phone column: a mobile's (手机, Mobile) before a phone of either
    // kind (电话, Tel); a landline's (固定电话, 座机) only when there is no other.
    if (f == Field::phone || f == Field::landline) {
      ++fields;
      ++known;
      h.other[c] = true;
      const int rank = f == Field::landline ? 0 : phone_word_rank(cell);
      if (f == Field::landline && landline < 0) landline = static_cast<int>(c);
      if (f == Field::phone && rank > phone_rank) {
        phone_rank = rank;
        h.columns.phone = static_cast<int>(c);
      }
      continue;
    }
    int* column = f == Field::name ? &h.columns.name : f == Field::id ? &h.columns.id : nullptr;
    if (column != nullptr) {
      ++fields;
      ++known;
      if (*column < 0) *column = static_cast<int>(c);
      else h.other[c] = true;  // a second phone column: ignored
    } else {
      if (is_other_column_word(trim_punctuation(cell))) ++known;
      h.other[c] = true;
    }
  }
  if (h.columns.phone < 0) h.columns.phone = landline;
  if (h.columns.phone >= 0) h.other[static_cast<std::size_t>(h.columns.phone)] = false;
  if (!numbers && fields >= 1 && known * 2 >= filled && (fields >= 2 || filled <= 3)) return h;
  return std::nullopt;
}

std::optional<Header> find_header(const std::vector<Row>& rows) {
  for (std::size_t r = 0; r < rows.size() && r < 20; ++r) {
    bool numbers = false;
    if (std::optional<Header> h = header_of_row(rows[r], r, numbers)) return h;
    // A row with a number is data: no header comes after it.
    if (numbers) return std::nullopt;
  }
  return std::nullopt;
}

DraftReading read_table(const std::vector<Row>& rows) {
  DraftReading out;
  const std::optional<Header> header = find_header(rows);
  std::size_t first = 0;
  Columns cols;
  if (header) {
    first = header->row + 1;
    cols = header->columns;
    if (cols.name < 0) {  // no name column named: the one whose cells are names
      std::vector<bool> excluded = header->other;
      for (std::size_t c = 0; c < excluded.size(); ++c) {
        const Str cell = trim(clean_line(rows[header->row].cells[c]));
        excluded[c] = (!cell.empty() && is_other_column_word(trim_punctuation(cell))) ||
                      static_cast<int>(c) == cols.id || static_cast<int>(c) == cols.phone;
      }
      cols.name = columns_by_content(rows, first, excluded).name;
    }
    for (std::size_t r = 0; r < header->row; ++r)
      out.passed.push_back({rows[r].first_line, encode(rows[r].text), blank_row(rows[r]) ? PassReason::blank : PassReason::title});
    out.passed.push_back({rows[header->row].first_line, encode(rows[header->row].text), PassReason::header});
  } else {
    cols = columns_by_content(rows, 0, {});
  }
  const auto cell = [](const Row& r, int c) -> View {
    return c >= 0 && static_cast<std::size_t>(c) < r.cells.size() ? View(r.cells[static_cast<std::size_t>(c)]) : View();
  };
  std::vector<std::pair<Draft, std::size_t>> found;  // and the row index
  found.reserve(rows.size());
  std::vector<std::pair<std::size_t, PassReason>> passed_rows;
  for (std::size_t r = first; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (blank_row(row)) {
      passed_rows.push_back({r, PassReason::blank});
      continue;
    }
    {
      std::size_t c = 0;
      while (c < row.cells.size() && blank_line(row.cells[c])) ++c;
      if (c < row.cells.size() && starts_example(without_numbering(clean_line(row.cells[c])))) {
        passed_rows.push_back({r, PassReason::example});
        continue;
      }
    }
    // A line without a cell border among a table's rows (pasted from a
    // message beside them) is read as a message's line.
    if (row.cells.size() == 1 && row.first_line == row.last_line) {
      const LineTokens tokens = tokens_of_line(row.cells[0]);
      std::vector<Draft> chat = people_of_line(tokens, row.first_line);
      std::erase_if(chat, [](const Draft& d) { return !d.has_number(); });
      if (chat.empty()) {
        const bool lost = std::any_of(tokens.tokens.begin(), tokens.tokens.end(), [](const Token& t) {
          return t.kind == Token::number && t.number_kind == NumberKind::id_lost;
        });
        const bool total = starts_total(trim(clean_line(row.cells[0])));
        passed_rows.push_back({r, total ? PassReason::total : lost ? PassReason::id_lost : PassReason::nothing});
      }
      for (Draft& d : chat) found.push_back({std::move(d), r});
      continue;
    }
    bool total = false;
    for (const Str& c : row.cells) total = total || starts_total(trim(clean_line(c)));
    if (total) {
      passed_rows.push_back({r, PassReason::total});
      continue;
    }
    bool numbers = false;
    if (header && header_of_row(row, r, numbers)) {
      passed_rows.push_back({r, PassReason::header});
      continue;
    }
    Draft d;
    d.first_line = row.first_line;
    d.last_line = row.last_line;
    d.name = name_of_cell(cell(row, cols.name));
    const CellNumber id = number_of_cell(cell(row, cols.id), Field::id);
    if (id.kind == NumberKind::id_lost) d.id_lost = true;
    else if (!id.filled.empty()) {
      d.id = id.filled;
      note_rewrite(d, id.written, id.filled);
    }
    const CellNumber phone = number_of_cell(cell(row, cols.phone), Field::phone);
    if (!phone.filled.empty()) {
      d.phone = phone.filled;
      note_rewrite(d, phone.written, phone.filled);
    }
    if (d.name.empty() && d.id.empty() && d.phone.empty()) {
      bool lost = d.id_lost;
      for (const Str& c : row.cells) lost = lost || number_of_cell(c, Field::id).kind == NumberKind::id_lost;
      passed_rows.push_back({r, lost ? PassReason::id_lost : PassReason::nothing});
      continue;
    }
    found.push_back({std::move(d), r});
  }
  // Without a header, rows of text only before the first person are titles.
  if (!header && !found.empty()) {
    const std::size_t first_person = std::find_if(found.begin(), found.end(), [](const auto& f) { return f.first.has_number(); }) == found.end()
                                         ? rows.size()
                                         : std::find_if(found.begin(), found.end(), [](const auto& f) { return f.first.has_number(); })->second;
    const bool any_number = first_person < rows.size();
    if (any_number) {
      std::erase_if(found, [&](const auto& f) {
        if (f.second < first_person && !f.first.has_number()) {
          passed_rows.push_back({f.second, rows[f.second].cells.size() > 1 ? PassReason::title : PassReason::nothing});
          return true;
        }
        return false;
      });
    }
  }
  for (const auto& [r, reason] : passed_rows) out.passed.push_back({rows[r].first_line, encode(rows[r].text), reason});
  std::sort(out.passed.begin(), out.passed.end(), [](const PassedLine& a, const PassedLine& b) { return a.line < b.line; });
  out.people.reserve(found.size());
  for (auto& [d, r] : found) out.people.push_back(std::move(d));
  return out;
}

// A form copied from a sheet whose fields stand one under another
// ("姓名<TAB>胡军" / "身份证<TAB>…" / "手机<TAB>…"): each row a label and its
// value. It is read as labelled lines, not as a table.
bool vertical_form(const std::vector<Line>& lines) {
  std::size_t filled = 0;
  for (const Line& l : lines) filled += blank_line(l.text) ? 0 : 1;
  std::size_t rows = 0, labelled = 0, names = 0;
  for (const Line& l : lines) {
    if (blank_line(l.text)) continue;
    ++rows;
    if ((rows - 1 - labelled) * 10 > filled * 3) return false;  // too many rows of no label already
    std::vector<Str> cells;
    View rest = l.text;
    for (;;) {
      const std::size_t tab = rest.find(U'\t');
      const Str cell = trim(clean_line(rest.substr(0, tab)));
      if (!cell.empty()) cells.push_back(cell);
      if (tab == View::npos) break;
      rest.remove_prefix(tab + 1);
    }
    // A label and its value, or several pairs on a row ("姓名 | 籍海燕 |
    // 性别 | 女"); a label of a field we do not fill (备注) counts as a label.
    if (cells.size() % 2 != 0) continue;
    bool pairs = true;
    for (std::size_t c = 0; c < cells.size() && pairs; c += 2) {
      const Field f = field_of_word(cells[c]);
      pairs = (f != Field::none || is_other_column_word(trim_punctuation(cells[c]))) &&
              field_of_word(cells[c + 1]) == Field::none && !is_other_column_word(trim_punctuation(cells[c + 1]));
      if (f == Field::name) ++names;
    }
    if (pairs) ++labelled;
  }
  return names >= 1 && labelled * 10 >= rows * 7;
}

// Which delimiter makes the text a table: tabs from a spreadsheet, or a
// CSV's commas or semicolons on most lines, the same count on each.
std::optional<char32_t> table_delimiter(View text) {
  const std::vector<Line> lines = lines_of(text);
  std::size_t filled = 0, tabs = 0;
  for (const Line& l : lines) {
    if (blank_line(l.text)) continue;
    ++filled;
    if (l.text.find(U'\t') != View::npos) ++tabs;
  }
  if (filled == 0) return std::nullopt;
  if (tabs > 0 && tabs * 2 >= filled && !vertical_form(lines)) return U'\t';
  for (char32_t d : {U',', U';'}) {
    if (text.find(d) == View::npos) continue;
    const std::vector<Row> rows = rows_of(text, d);
    std::vector<std::size_t> counts;
    for (const Row& r : rows)
      if (!blank_row(r)) counts.push_back(r.cells.size());
    if (counts.size() < 2 && !(counts.size() == 1 && counts[0] >= 3)) continue;
    std::map<std::size_t, std::size_t> rows_with;  // cells → rows
    for (std::size_t c : counts) ++rows_with[c];
    std::size_t most = 0, most_count = 0;
    for (const auto& [c, n] : rows_with)
      if (n > most_count || (n == most_count && c > most)) most = c, most_count = n;
    if (most >= 2 && most_count * 10 >= counts.size() * 7) return d;
  }
  return std::nullopt;
}


}  // namespace reader
