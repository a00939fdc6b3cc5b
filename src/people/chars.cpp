#include "people/chars.h"

#include <algorithm>

#include "text/codepage.h"
#include "text/utf8.h"

namespace reader {

// --- Text at the edges ---

Str decode(const Text& text) {
  const std::string utf8 = text_to_utf8(text);
  Str out;
  out.reserve(utf8.size());
  std::string_view s = utf8;
  while (!s.empty()) {
    const std::size_t n = utf8_length(s);
    if (n == 0) {  // cannot happen for text_to_utf8's output; kept safe
      out.push_back(U'\uFFFD');
      s.remove_prefix(1);
      continue;
    }
    const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
    char32_t c = n == 1 ? b(0) : n == 2 ? (b(0) & 0x1F) : n == 3 ? (b(0) & 0x0F) : (b(0) & 0x07);
    for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (b(i) & 0x3F);
    out.push_back(c);
    s.remove_prefix(n);
  }
  return out;
}

Text encode(View s) {
  // Numbers are ASCII, which reads the same in every text of the program.
  if (std::all_of(s.begin(), s.end(), [](char32_t c) { return c < 0x80 && c != 0; }))
    return Text(s.begin(), s.end());
  std::string utf8;
  utf8.reserve(s.size() * 3);
  for (char32_t c : s) append_utf8(utf8, c);
  return utf8_to_text(utf8);
}

// --- Characters ---



// Characters that show nothing: zero-width ones, the byte-order mark, soft
// hyphens.
bool is_invisible(char32_t c) {
  return in(c, 0x200B, 0x200F) || in(c, 0x2060, 0x2064) || c == 0xFEFF || c == 0x00AD ||
         c == 0x180E || c == 0x034F || in(c, 0x202A, 0x202E) || in(c, 0x0000, 0x0008) || in(c, 0x000B, 0x001F) ||
         c == 0x007F;
}

// Blanks of every width; the tab is a cell's border and is not one. What an
// undecodable byte became parts too: it must never join two numbers.
bool is_blank(char32_t c) {
  return c == U' ' || c == 0x00A0 || c == 0x3000 || in(c, 0x2000, 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0xFFFD;
}

// Emoji and pictographs, their joiners and variation selectors, and the
// private-use area some input methods put their faces in.
bool is_emoji(char32_t c) {
  return in(c, 0x1F000, 0x1FAFF) || in(c, 0x2600, 0x27BF) || in(c, 0x2B00, 0x2BFF) || in(c, 0xFE00, 0xFE0F) ||
         c == 0x200D || in(c, 0xE000, 0xF8FF) || in(c, 0x2300, 0x23FF) || in(c, 0x1F1E6, 0x1F1FF) ||
         in(c, 0xE0020, 0xE007F) || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299 || c == 0x2122 ||
         c == 0x00A9 || c == 0x00AE || in(c, 0x2190, 0x21FF) || in(c, 0x25A0, 0x25FF);
}

bool is_cjk(char32_t c) {
  return in(c, 0x3400, 0x4DBF) || in(c, 0x4E00, 0x9FFF) || in(c, 0xF900, 0xFAFF) || in(c, 0x20000, 0x3134F);
}

bool is_latin(char32_t c) {
  return in(c, U'a', U'z') || in(c, U'A', U'Z') || (in(c, 0x00C0, 0x024F) && c != 0x00D7 && c != 0x00F7) ||
         in(c, 0xFF21, 0xFF3A) || in(c, 0xFF41, 0xFF5A);
}

// A letter of a name in any script people here write names in.
bool is_letter(char32_t c) {
  return is_latin(c) || is_cjk(c) || in(c, 0x0370, 0x052F) || in(c, 0x3040, 0x30FF) || in(c, 0xAC00, 0xD7AF) ||
         in(c, 0x0600, 0x06FF) || in(c, 0x0F00, 0x0FFF) || in(c, 0x1800, 0x18AF) || in(c, 0xA000, 0xA4CF);
}

// Marks that join the parts of one name: 阿依古丽·买买提, Jean-Luc, O'Neil.
bool is_name_joiner(char32_t c) {
  return c == 0x00B7 || c == 0x2027 || c == 0x30FB || c == 0x2022 || c == 0xFF0E || c == U'.' || c == U'-' ||
         c == U'\'' || c == 0x2019 || c == 0x2010 || c == 0x2011;
}

// What parts the pieces of a chat line.
bool is_piece_separator(char32_t c) {
  // Han characters, digits and Latin letters, most of a line, part nothing.
  if ((c >= 0x4E00 && c <= 0x9FFF) || in(c, U'0', U'9') || in(c, U'a', U'z') || in(c, U'A', U'Z')) return false;
  static constexpr std::u32string_view marks = U",，、;；:：|｜/／\\。．!！?？\"“”~～…=＝　\t";
  return is_blank(c) || marks.find(c) != View::npos;
}

char32_t closing_bracket(char32_t c) {
  static constexpr std::u32string_view open = U"(（[【〔［<《〈{｛", close = U")）]】〕］>》〉}｝";
  const std::size_t i = open.find(c);
  return i == View::npos ? 0 : close[i];
}

Str trim(View s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (is_blank(s[b]) || s[b] == U'\t' || is_invisible(s[b]))) ++b;
  while (e > b && (is_blank(s[e - 1]) || s[e - 1] == U'\t' || is_invisible(s[e - 1]))) --e;
  return Str(s.substr(b, e - b));
}

// Punctuation a chat leaves around a name.
Str trim_punctuation(View s) {
  const auto edge = [](char32_t c) {
    return !is_letter(c) && !is_digit(c) && c != 0x00B7 && c != 0x2027 && c != 0x30FB;
  };
  std::size_t b = 0, e = s.size();
  while (b < e && edge(s[b])) ++b;
  while (e > b && edge(s[e - 1])) --e;
  return Str(s.substr(b, e - b));
}

bool has_letter(View s) { return std::any_of(s.begin(), s.end(), is_letter); }
bool has_digit(View s) { return std::any_of(s.begin(), s.end(), is_digit); }
bool all_cjk(View s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_cjk); }
bool all_latin_words(View s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char32_t c) { return is_latin(c) || is_name_joiner(c) || c == U' '; });
}

std::vector<Line> lines_of(View text) {
  std::vector<Line> out;
  // Sized once: a long paste's vector grown by doubling frees big blocks
  // again and again, and each such free makes the allocator tidy its bins.
  out.reserve(static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char32_t c) { return c == U'\n' || c == U'\r'; })) + 1);
  int number = 1;
  while (!text.empty()) {
    std::size_t end = 0;  // a plain loop: find_first_of looks up each character in the set
    while (end < text.size() && text[end] != U'\r' && text[end] != U'\n') ++end;
    if (end == text.size()) {
      out.push_back({text, number});
      break;
    }
    out.push_back({text.substr(0, end), number++});
    const std::size_t next = end + (text[end] == U'\r' && end + 1 < text.size() && text[end + 1] == U'\n' ? 2 : 1);
    text.remove_prefix(next);
  }
  return out;
}

bool blank_line(View s) {
  return std::all_of(s.begin(), s.end(), [](char32_t c) { return is_blank(c) || c == U'\t' || is_invisible(c); });
}

Str clean_line(View s) {
  Str out(s.size(), U' ');
  std::size_t n = 0;
  for (char32_t c : s) {
    // Printable ASCII and the common Han block, most of any paste, need no look.
    if (plain_char(c)) {
      out[n++] = c;
      continue;
    }
    if (is_invisible(c) || is_emoji(c)) continue;
    out[n++] = is_blank(c) ? U' ' : c;
  }
  out.resize(n);
  return out;
}
// What an undecodable byte became (or, under a code page that lacks it, a
// zero-width or no-break space): between letters it hides inside a name,
// anywhere else it parts what is around it.
Str undecodable_placed(Str s) {
  Str out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 0xFFFD) {
      out.push_back(s[i]);
      continue;
    }
    const bool inside_name = !out.empty() && is_letter(out.back()) && i + 1 < s.size() && is_letter(s[i + 1]);
    if (!inside_name) out.push_back(U' ');
  }
  return out;
}

Str lower_ascii(View s) {
  Str out(s);
  for (char32_t& c : out)
    if (in(c, U'A', U'Z')) c = c - U'A' + U'a';
    else if (in(c, U'Ａ', U'Ｚ')) c = c - U'Ａ' + U'a';
    else if (in(c, U'ａ', U'ｚ')) c = c - U'ａ' + U'a';
  return out;
}

}  // namespace reader
